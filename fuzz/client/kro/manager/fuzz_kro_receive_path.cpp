// Received message arrays through the classroom manager's receive path. Besides
// crashes and sanitizer reports it checks what the path promises its listeners:
// the joined-members list never holds the signed-in user, and the whole text, when
// passed on, is exactly what was received and comes last.

#include "ClassroomMessageReader.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::string kGroup = "7001";
const std::string kSelf = "student_1";

class CheckingSink : public ClassroomMessageSink {
public:
    explicit CheckingSink(const std::string& input) : input_(input) {}

    void TextMessage(const std::string&, const std::string&) override { Finding(); }
    void CustomMessage(const std::string&, const std::string&) override { Finding(); }
    void GroupTextMessage(const std::string&, const std::string&) override { Finding(); }
    void GroupCustomMessage(const std::string&, const std::string&) override { Finding(); }
    void MemberJoin(const std::vector<std::string>& ids) override
    {
        Finding();
        if (std::find(ids.begin(), ids.end(), kSelf) != ids.end())
            std::abort();
    }
    void MemberQuit(const std::vector<std::string>&) override { Finding(); }
    void ClassroomDestroy() override { Finding(); }
    void WholeMessage(const std::string& json) override
    {
        if (whole_ || json != input_)
            std::abort();
        whole_ = true;
    }

private:
    void Finding()
    {
        if (whole_)
            std::abort();
    }

    const std::string& input_;
    bool whole_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FLAGS_minloglevel = google::GLOG_ERROR;  // one warning per input that is not JSON
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckingSink sink(input);
    ClassroomMessageReader(kGroup, kSelf).Read(input, sink);
    return 0;
}
