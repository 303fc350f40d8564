/*
 * Wraps one parsed web-service answer and turns its members into the shell's records. The
 * constructor always leaves document_ an object. The anonymous-namespace lookups therefore only
 * have to handle a missing or mistyped member, which they turn into empty text, 0, false or a
 * shared empty object instead of failing. The Parse methods read the top-level "flag" through
 * GetInt to decide what to read, then descend with these lookups. The static list parsers give an
 * empty list for a non-array, and ParseCourseList hands each course's picture and fields to the
 * lessons ParseLessonList makes.
 */
#include "JsonAnswer.h"

#include "GuardedRapidJson.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

using rapidjson::Value;

// Stands in for a missing or mistyped nested object: it has no members.
const Value& EmptyObject()
{
    // A function-local static, so the returned reference stays valid after any document is gone,
    // and every caller gets the same memberless object.
    static const Value empty(rapidjson::kObjectType);
    return empty;
}

const Value* Member(const Value& object, const char* key)
{
    // Lookups on an array, string or number give nullptr, so a list element that is not an object
    // reads as having every member missing.
    if (!object.IsObject())
        return nullptr;
    const auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

std::string TextOf(const Value& value)
{
    // No conversion from other types: a JSON number 5 gives "" here, not "5".
    return value.IsString() ? std::string(value.GetString(), value.GetStringLength()) : std::string();
}

std::string Text(const Value& object, const char* key)
{
    const Value* value = Member(object, key);
    return value ? TextOf(*value) : std::string();
}

int IntOf(const Value& value)
{
    // Only values that fit a 32-bit signed int count; 3.0, 4294967296 or the text "7" all give 0.
    return value.IsInt() ? value.GetInt() : 0;
}

int Int(const Value& object, const char* key)
{
    const Value* value = Member(object, key);
    return value ? IntOf(*value) : 0;
}

bool Bool(const Value& value)
{
    // Only the JSON literal true counts; 1 or the text "true" give false.
    return value.IsTrue();
}

const Value& Object(const Value& object, const char* key)
{
    const Value* value = Member(object, key);
    // A member present with another type, e.g. "data": [], is treated like a missing one.
    return value && value->IsObject() ? *value : EmptyObject();
}

const Value& Any(const Value& object, const char* key)
{
    const Value* value = Member(object, key);
    // Unlike Object, the member comes back with whatever type it has; the list parsers check for
    // an array themselves.
    return value ? *value : EmptyObject();
}

// The atoi rule for numbers the service sends as texts: leading blanks, an optional
// sign, then digits; anything else ends the number, no digits give 0. Out-of-range
// numbers saturate at the 32-bit limits instead of being undefined.
int AtoiRule(const std::string& text)
{
    size_t i = 0;
    // Blank means space or tab through carriage return (\t \n \v \f \r), the isspace set of the C
    // locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 keeps long digit runs from overflowing and still lets
        // "-2147483648" come out as INT_MIN.
        if (magnitude > static_cast<int64_t>(INT_MAX) + 1)
            magnitude = static_cast<int64_t>(INT_MAX) + 1;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    // Worked: "99999999999" caps at 2147483648 and returns INT_MAX; "-99999999999" gives
    // -2147483648; "  -12ab" gives -12; "abc" gives 0.
    if (value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(value);
}

bool HasNullMember(const Value& object)
{
    // A non-object element has no null member and is kept; its fields then read as empty.
    if (!object.IsObject())
        return false;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (it->value.IsNull())
            return true;
    }
    return false;
}

bool KeyIs(const Value& name, const char* key)
{
    const size_t length = std::strlen(key);
    // Compares the whole key by length and bytes, so "sort" does not match "sorted", and a name
    // holding a NUL byte is compared in full.
    return name.GetStringLength() == length && std::memcmp(name.GetString(), key, length) == 0;
}

}  // namespace

JsonAnswer::JsonAnswer(const std::string& body)
{
    // A parse failure, or an answer that is an array or scalar, leaves an empty object, which
    // every lookup below treats as having no members.
    if (common::ReadRapidJson(body, document_, "Web-service answer") != common::JsonRead::Ok || !document_.IsObject())
        document_.SetObject();
}

JsonAnswer::IntValue JsonAnswer::GetInt(const char* key) const
{
    const Value* value = Member(document_, key);
    // A missing member and one of another type, such as "flag": "1", both give {0, false}.
    if (value && value->IsInt())
        return {value->GetInt(), true};
    return {};
}

JsonAnswer::StringValue JsonAnswer::GetString(const char* key) const
{
    const Value* value = Member(document_, key);
    if (value && value->IsString())
        return {TextOf(*value), true};
    return {};
}

LoginResult JsonAnswer::ParseLoginResult() const
{
    LoginResult result;
    // A missing or non-integer "flag" also reads 0 here and yields the all-false result.
    if (GetInt("flag").value == 0)
        return result;
    // This reads "flag" again; since it was already non-zero, list.ok and so isStudent come out
    // true whenever this point is reached.
    const InstitutionListResult list = ParseInstitutionList();
    result.ok = true;
    result.isStudent = list.ok;
    result.institutions = list.institutions;
    return result;
}

InstitutionListResult JsonAnswer::ParseInstitutionList() const
{
    InstitutionListResult result;
    result.ok = GetInt("flag").value != 0;
    if (!result.ok)
        return result;
    const Value* list = Member(document_, "jg_info");
    // With "flag" set but "jg_info" missing or not an array, ok stays true and the list is empty.
    if (!list || !list->IsArray())
        return result;
    for (const Value& element : list->GetArray()) {
        // The whole element is skipped: {"uid": null, "jg_name": "A"} leaves no entry, not one
        // with an empty uid.
        if (HasNullMember(element))
            continue;
        InstitutionInfo info;
        info.uid = Text(element, "uid");
        info.jg_name = Text(element, "jg_name");
        info.jg_id = Text(element, "jg_id");
        result.institutions.push_back(std::move(info));
    }
    return result;
}

UserInfo JsonAnswer::ParseUserInfo() const
{
    UserInfo info;
    info.stamp_server_time = Int(document_, "stamp_server_time");
    info.uphoto = Text(document_, "uphoto");
    info.uname = Text(document_, "uname");
    info.jg_name = Text(document_, "jg_name");
    info.courseInfo = ParseCourseList(Any(document_, "courseInfo"));
    return info;
}

std::vector<CourseInfo> JsonAnswer::ParseCourseList(const rapidjson::Value& courses)
{
    std::vector<CourseInfo> result;
    if (!courses.IsArray())
        return result;
    for (const Value& element : courses.GetArray()) {
        CourseInfo course;
        bool dropped = false;
        // The members are walked in the answer's order: what "issueInfo" copies into
        // its lessons is what was read before it.
        if (element.IsObject()) {
            for (auto it = element.MemberBegin(); it != element.MemberEnd(); ++it) {
                const Value& name = it->name;
                const Value& value = it->value;
                // A null member anywhere drops the whole course, even one after "issueInfo" whose
                // lessons were already built; the break skips its remaining members.
                if (value.IsNull()) {
                    dropped = true;
                    break;
                }
                if (KeyIs(name, "course_name")) {
                    course.course_name = TextOf(value);
                } else if (KeyIs(name, "course_img")) {
                    course.course_img = TextOf(value);
                } else if (KeyIs(name, "course_id")) {
                    course.course_id = TextOf(value);
                } else if (KeyIs(name, "issue_id")) {
                    course.issue_id = TextOf(value);
                } else if (KeyIs(name, "issue")) {
                    course.issue = TextOf(value);
                } else if (KeyIs(name, "is_delete")) {
                    course.is_delete = Bool(value);
                } else if (KeyIs(name, "isPrivateClass")) {
                    course.isPrivateClass = Bool(value);
                } else if (KeyIs(name, "sort")) {
                    course.sort = IntOf(value);
                } else if (KeyIs(name, "issueInfo")) {
                    // Example: {"issueInfo": [...], "isPrivateClass": true} keeps each lesson's
                    // own course_type, because the flag is read only after the lessons were made.
                    std::vector<ScheduleInfo> lessons = ParseLessonList(value, course.course_img);
                    for (ScheduleInfo& lesson : lessons) {
                        lesson.course_name = course.course_name;
                        lesson.issue = course.issue;
                        lesson.is_delete = course.is_delete;
                        // Overrides the course_type parsed from the lesson's own text.
                        if (course.isPrivateClass)
                            lesson.course_type = CourseTypeSmallClass;
                        course.lessons.push_back(std::move(lesson));
                    }
                }
            }
        }
        // An element that is not an object is kept as a course with all fields empty and no
        // lessons.
        if (!dropped)
            result.push_back(std::move(course));
    }
    return result;
}

std::vector<ScheduleInfo> JsonAnswer::ParseLessonList(const rapidjson::Value& lessons, const std::string& courseImg)
{
    std::vector<ScheduleInfo> result;
    if (!lessons.IsArray())
        return result;
    for (const Value& element : lessons.GetArray()) {
        ScheduleInfo lesson;
        lesson.schedule_id = Text(element, "schedule_id");
        lesson.title = Text(element, "title");
        lesson.starTime = Text(element, "starTime");
        lesson.endTime = Text(element, "endTime");
        // course_type comes as a text; a JSON number here reads as "" and so gives 0.
        lesson.course_type = AtoiRule(Text(element, "course_type"));
        lesson.live_status = Int(element, "live_status");
        // Each lesson gets its own copy of the course picture.
        lesson.course_img = courseImg;
        result.push_back(std::move(lesson));
    }
    return result;
}

ImInfo JsonAnswer::ParseImInfo() const
{
    // A missing or non-object level, "data" or "imInfo", gives empty credentials instead of
    // failing.
    const Value& im = Object(Object(document_, "data"), "imInfo");
    ImInfo info;
    info.account = Text(im, "account");
    info.token = Text(im, "token");
    info.teacher_account = Text(im, "teacher_account");
    info.chatroomId = Text(im, "chatroomId");
    return info;
}

QvinInfo JsonAnswer::ParseQvinInfo() const
{
    const Value& qvin = Object(Object(document_, "data"), "qvinInfo");
    QvinInfo info;
    info.userSig = Text(qvin, "userSig");
    info.userID = Text(qvin, "userID");
    info.userName = Text(qvin, "userName");
    info.roomID = Text(qvin, "roomID");
    info.teacheUserID = Text(qvin, "teacheUserID");
    info.uphoto = Text(qvin, "uphoto");
    return info;
}

VideoInfo JsonAnswer::ParseVideoInfo() const
{
    const Value& video = Object(Object(document_, "data"), "videoInfo");
    VideoInfo info;
    info.rtmpPullUrl = Text(video, "rtmpPullUrl");
    info.httpPullUrl = Text(video, "httpPullUrl");
    return info;
}

ClassEntryInfo JsonAnswer::ParseLiveEntry() const
{
    ClassEntryInfo entry;
    entry.imInfo = ParseImInfo();
    // Each part is read on its own from "data", so a missing part leaves only its record empty.
    entry.qvinInfo = ParseQvinInfo();
    entry.videoInfo = ParseVideoInfo();
    return entry;
}

ClassEntryInfo JsonAnswer::ParseSmallClassEntry() const
{
    ClassEntryInfo entry;
    entry.imInfo = ParseImInfo();
    // videoInfo stays default-constructed even when the answer carries one.
    entry.qvinInfo = ParseQvinInfo();
    return entry;
}

VideoItem JsonAnswer::ParseRecordedVideo() const
{
    const IntValue flag = GetInt("flag");
    VideoItem item;
    // value marks only the presence of "flag": "flag": 0 gives 1, while a missing or non-integer
    // flag gives 0.
    item.value = flag.found ? 1 : 0;
    // Any other flag value fills neither url nor text.
    if (flag.value == 1)
        item.url = Text(Object(document_, "chapterInfo"), "video_url");
    else if (flag.value == 2)
        item.text = Text(document_, "msg");
    return item;
}

ReplyListInfo JsonAnswer::ParseReplayList() const
{
    ReplyListInfo list;
    list.flag = GetInt("flag").value;
    // A missing flag reads 0 and so also reads segments; only exactly 2 skips them.
    if (list.flag != 2)
        list.segments = ParseReplaySegments(Any(Object(document_, "data"), "videoInfo"));
    return list;
}

std::vector<VideoItem> JsonAnswer::ParseReplaySegments(const rapidjson::Value& segments)
{
    std::vector<VideoItem> result;
    if (!segments.IsArray())
        return result;
    for (const Value& element : segments.GetArray()) {
        VideoItem item;
        item.url = Text(element, "orig_video_play_url");
        // duration comes as a text, e.g. "125" gives 125; a text with no leading digits gives 0.
        item.value = AtoiRule(Text(element, "duration"));
        item.text = Text(element, "video_long_time");
        result.push_back(std::move(item));
    }
    return result;
}

bool JsonAnswer::ParseLiveStatus() const
{
    if (GetInt("flag").value == 0)
        return false;
    const Value* status = Member(document_, "status");
    if (!status)
        return false;
    // IsInt64 takes every integer in int64 range, negative ones included; IsUint64 then adds those
    // above INT64_MAX. A float such as 1.0 or the text "1" gives false.
    if (status->IsInt64())
        return status->GetInt64() != 0;
    if (status->IsUint64())
        return status->GetUint64() != 0;
    return false;
}

VersionInfo JsonAnswer::ParseVersion() const
{
    VersionInfo version;
    version.clientVersion = Text(document_, "clientVersion");
    version.isCompulsion = Int(document_, "isCompulsion");
    version.isChangeVersion = Int(document_, "isChangeVersion");
    return version;
}
