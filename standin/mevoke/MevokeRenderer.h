#pragma once

#include "VYNCTypes.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace mevoke {

// Draws generated video frames into the X11 windows of the views, on its own thread
// with its own X connection: a colour made from the stream's name, a moving bar and
// the name. A window that has gone away is skipped (an X error handler keeps the
// process alive). Started with the first view; Stop joins the thread.
class MevokeRenderer {
public:
    MevokeRenderer() = default;
    ~MevokeRenderer() { Stop(); }

    MevokeRenderer(const MevokeRenderer&) = delete;
    MevokeRenderer& operator=(const MevokeRenderer&) = delete;

    // A view identified by key draws the stream called name into window while active;
    // window 0 removes the view.
    void SetView(const std::string& key, VYNCView window, const std::string& name, bool active);
    void SetActive(const std::string& key, bool active);
    void SetRotation(const std::string& key, int rotation);
    void RemoveView(const std::string& key);
    void Stop();

    // The colour (0xRRGGBB) frames of a stream called name are filled with.
    static std::uint32_t ColourOf(const std::string& name);

private:
    struct View {
        VYNCView window = 0;
        std::string name;
        bool active = false;
        int rotation = 0;
        bool broken = false;  // the window went away
    };

    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, View> views_;
    std::thread thread_;
};

}  // namespace mevoke
