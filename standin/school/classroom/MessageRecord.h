#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace classroom {

// The latest messages of one user as texts, oldest first, within a bound: at most
// kMaxMessages of them and kMaxBytes of text together (the newest is always kept).
// Older ones are dropped as new ones come.
class MessageRecord {
public:
    static constexpr std::size_t kMaxMessages = 1000;
    static constexpr std::size_t kMaxBytes = 16u * 1024u * 1024u;

    void Add(std::string text);
    std::vector<std::string> Texts() const { return {texts_.begin(), texts_.end()}; }

private:
    std::deque<std::string> texts_;
    std::size_t bytes_ = 0;
};

}  // namespace classroom
