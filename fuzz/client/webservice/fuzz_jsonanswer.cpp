// One web-service answer body, read by every lookup and record parser of
// JsonAnswer. Besides the sanitizers, it checks what the readers promise for any
// body: a lookup that is not found reads as empty or 0, a failed sign-in carries
// nothing, a replay with flag 2 has no segments.
#include "JsonAnswer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Expect(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const JsonAnswer answer(body);

    for (const char* key : {"flag", "code", "status", "data", "uid", ""}) {
        const JsonAnswer::IntValue number = answer.GetInt(key);
        Expect(number.found || number.value == 0);
        const JsonAnswer::StringValue text = answer.GetString(key);
        Expect(text.found || text.value.empty());
    }

    const LoginResult login = answer.ParseLoginResult();
    Expect(login.ok || (!login.isStudent && login.institutions.empty()));
    const InstitutionListResult institutions = answer.ParseInstitutionList();
    Expect(institutions.ok || institutions.institutions.empty());

    const UserInfo user = answer.ParseUserInfo();
    Expect(user.uid.empty() && user.jg_id.empty());

    answer.ParseImInfo();
    answer.ParseQvinInfo();
    answer.ParseVideoInfo();
    answer.ParseLiveEntry();
    const ClassEntryInfo smallClass = answer.ParseSmallClassEntry();
    Expect(smallClass.videoInfo.rtmpPullUrl.empty() && smallClass.videoInfo.httpPullUrl.empty());

    const VideoItem recorded = answer.ParseRecordedVideo();
    Expect(recorded.value == 0 || recorded.value == 1);
    const ReplyListInfo replay = answer.ParseReplayList();
    Expect(replay.flag != 2 || replay.segments.empty());
    answer.ParseLiveStatus();
    answer.ParseVersion();
    return 0;
}
