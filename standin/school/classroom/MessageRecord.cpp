/*
 * Appends, then drops the oldest texts until both bounds hold; the newest stays even if it alone
 * exceeds kMaxBytes.
 */
#include "MessageRecord.h"

namespace classroom {

void MessageRecord::Add(std::string text)
{
    bytes_ += text.size();
    texts_.push_back(std::move(text));
    while (texts_.size() > 1 && (texts_.size() > kMaxMessages || bytes_ > kMaxBytes)) {
        bytes_ -= texts_.front().size();
        texts_.pop_front();
    }
}

}  // namespace classroom
