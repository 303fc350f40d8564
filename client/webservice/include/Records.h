#pragma once

// The records the shell reads from the school web service and hands to the main
// window, the course lists, the dialogs and the lesson windows. Texts are 8-bit
// UTF-8 as the service sends them; Unix times arrive as decimal digits in texts.
// Every field starts empty, 0 or false.

#include <QByteArray>

#include <string>
#include <vector>

// The kind of a lesson.
enum CourseType {
    CourseTypeLive = 1,          // live broadcast
    CourseTypeRecorded = 2,      // recorded video
    CourseTypeLiveInteract = 3,  // live broadcast with raise-hand
    CourseTypeReplay = 4,        // replay made of segments
    CourseTypeSmallClass = 5,    // interactive small class
};

// One lesson.
struct ScheduleInfo {
    std::string schedule_id;
    std::string title;
    std::string course_name;  // copied from the course
    std::string issue;        // copied from the course
    std::string starTime;     // Unix seconds, decimal digits
    std::string endTime;      // Unix seconds, decimal digits
    std::string course_img;   // copied from the course
    bool is_delete = false;   // copied from the course
    int course_type = 0;      // a CourseType value; 5 for every lesson of a small-class course
    int live_status = 0;
};

// One term of a course.
struct CourseInfo {
    std::string issue_id;
    std::string course_id;  // several terms of one course share it
    std::string course_name;
    std::string issue;       // the term's name
    std::string course_img;  // URL of the cover picture
    bool is_delete = false;
    bool isPrivateClass = false;  // the course is an interactive small class
    int sort = 0;                 // order of the course cards
    std::vector<ScheduleInfo> lessons;
};

// The signed-in user; one per main window.
struct UserInfo {
    std::string uphoto;  // URL of the head picture
    std::string uname;   // display name
    std::string uid;     // the chosen institution's uid (set by the caller)
    std::string jg_name;
    std::string jg_id;          // the chosen institution's jg_id (set by the caller)
    int stamp_server_time = 0;  // the server's current Unix time in seconds
    std::vector<CourseInfo> courseInfo;
};

// One institution the student belongs to; uid is the student's id within it.
struct InstitutionInfo {
    std::string uid;
    std::string jg_name;
    std::string jg_id;
};

// Chat-room credentials of a lesson.
struct ImInfo {
    std::string account;
    std::string token;
    std::string teacher_account;
    std::string chatroomId;
};

// Audio/video credentials of a lesson.
struct QvinInfo {
    std::string userSig;
    std::string userID;
    std::string userName;
    std::string roomID;
    std::string teacheUserID;
    std::string uphoto;
};

// Stream addresses of a live lesson.
struct VideoInfo {
    std::string rtmpPullUrl;
    std::string httpPullUrl;
};

// What a lesson window needs to join.
struct ClassEntryInfo {
    ImInfo imInfo;
    QvinInfo qvinInfo;
    VideoInfo videoInfo;
};

// A replay segment (play URL, duration in seconds, length text) or a recorded video
// (video URL, 1 when the answer had a "flag" else 0, the service's message).
struct VideoItem {
    std::string url;
    int value = 0;
    std::string text;
};

// The replay of a lesson: the answer's "flag" and its segments.
struct ReplyListInfo {
    int flag = 0;
    std::vector<VideoItem> segments;
};

// What the player window is given for a lesson; only the part of the lesson's kind
// is filled.
struct VideoPlayInfo {
    ReplyListInfo replyList;  // kind 4
    VideoItem recorded;       // kind 2
    ClassEntryInfo entry;     // kinds 1 and 3
};

// One handed-in homework picture.
struct HomeWorkInfo {
    std::string file_id;
    std::string file_url;
    std::string extra;  // kept empty; nothing reads it
    std::string uid;
    QByteArray picture;  // the picture's bytes, empty until downloaded
};

// Result of the account sign-in answer.
struct LoginResult {
    bool ok = false;         // the answer's "flag" was not 0
    bool isStudent = false;  // the student flag
    std::vector<InstitutionInfo> institutions;
};

// Result of an institution-list answer (also the sign-in page's answer).
struct InstitutionListResult {
    bool ok = false;  // the student flag: "flag" was not 0
    std::vector<InstitutionInfo> institutions;
};

// Result of the version comparison.
struct VersionInfo {
    std::string clientVersion;
    int isCompulsion = 0;
    int isChangeVersion = 0;
};
