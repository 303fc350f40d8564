#pragma once

#include "Records.h"

#include <rapidjson/document.h>

#include <string>
#include <vector>

// One parsed answer of the school web service, with typed member lookups and the
// parsers that fill the shell's records.
//
// The reading is lenient: a body that is not JSON, or not a JSON object, has no
// members; a missing or mistyped member reads as empty text, 0 or false. Nothing
// here fails or throws; the only log line is the guarded reader's warning for a
// body nested too deep (GuardedRapidJson.h), which then has no members. Lookups work on the top level of the answer object.
// An instance is not shared between threads; its parse operations are const and
// return new records.
class JsonAnswer {
public:
    struct IntValue {
        int value = 0;
        bool found = false;
    };
    struct StringValue {
        std::string value;
        bool found = false;
    };

    // Parses body (UTF-8). Never fails; see the class comment.
    explicit JsonAnswer(const std::string& body);

    JsonAnswer(const JsonAnswer&) = delete;
    JsonAnswer& operator=(const JsonAnswer&) = delete;

    // Found only when the member is a JSON integer that fits 32 bits signed;
    // otherwise {0, false}.
    IntValue GetInt(const char* key) const;
    // Found only when the member is a JSON string; otherwise {"", false}.
    StringValue GetString(const char* key) const;

    // Account sign-in: ok and the student flag when "flag" is not 0, with the list of
    // ParseInstitutionList; otherwise {false, false, no institutions}.
    LoginResult ParseLoginResult() const;
    // Institution list: ok is ("flag" is not 0); only then the "jg_info" elements;
    // an element holding a null member is dropped.
    InstitutionListResult ParseInstitutionList() const;
    // Schedule list: the user without uid and jg_id, with courses and lessons.
    UserInfo ParseUserInfo() const;
    // The parts of a lesson entry ("data"."imInfo" / "qvinInfo" / "videoInfo").
    ImInfo ParseImInfo() const;
    QvinInfo ParseQvinInfo() const;
    VideoInfo ParseVideoInfo() const;
    // Live lesson entry: all three parts.
    ClassEntryInfo ParseLiveEntry() const;
    // Small-class entry: ImInfo and QvinInfo; VideoInfo stays empty.
    ClassEntryInfo ParseSmallClassEntry() const;
    // Recorded video: value 1 when "flag" was found; url for flag 1, text for flag 2.
    VideoItem ParseRecordedVideo() const;
    // Replay: {2, no segments} for flag 2, else {flag, segments of "data"."videoInfo"}.
    ReplyListInfo ParseReplayList() const;
    // Live status: false when "flag" is 0 or missing, else whether "status" is a
    // non-zero integer.
    bool ParseLiveStatus() const;
    // Version comparison.
    VersionInfo ParseVersion() const;

    // The "courseInfo" value of a schedule list: courses in answer order; a course
    // holding a null member is dropped; course members read before "issueInfo"
    // reach its lessons. Not an array: empty list.
    static std::vector<CourseInfo> ParseCourseList(const rapidjson::Value& courses);
    // An "issueInfo" value: lessons in answer order, each with courseImg as its
    // picture. Not an array: empty list.
    static std::vector<ScheduleInfo> ParseLessonList(const rapidjson::Value& lessons, const std::string& courseImg);
    // A "videoInfo" array of replay segments. Not an array: empty list.
    static std::vector<VideoItem> ParseReplaySegments(const rapidjson::Value& segments);

private:
    rapidjson::Document document_;
};
