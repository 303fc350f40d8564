#pragma once

// Result codes of the classroom protocol, shared by the service and the stand-in
// libraries (which hand them to their callers unchanged).

namespace classroom::codes {

// Instant messaging.
constexpr int kOk = 0;
constexpr int kNetworkFailed = 6002;     // connection failed or lost before the answer
constexpr int kNotInitialised = 6013;    // library call before ZOLInit
constexpr int kNotLoggedIn = 6014;       // needs a signed-in session
constexpr int kInvalidParameter = 6017;  // missing or malformed argument
constexpr int kLoginInProgress = 6023;   // a session exists or is being made
constexpr int kNoPermission = 10007;     // not a member / not the owner
constexpr int kNotGroupMember = 10009;   // quitting a group one is not in
constexpr int kGroupNotFound = 10010;    // no such group (or dismissed)
constexpr int kAlreadyGroupMember = 10013;
constexpr int kInvalidGroupId = 10015;
constexpr int kGroupIdInUse = 10021;
constexpr int kUserSigExpired = 70001;
constexpr int kUserSigInvalid = 70003;
constexpr int kSdkAppIdMismatch = 70013;

// Audio/video.
constexpr int kAvEnterFailed = -3301;
constexpr int kAvEnterInvalidRoom = -3316;
constexpr int kAvEnterAppIdMismatch = -3317;
constexpr int kAvEnterSigExpired = -3318;
constexpr int kAvEnterSigInvalid = -3319;
constexpr int kAvEnterNetworkFailed = -3308;
constexpr int kAvCameraStartFailed = -1301;
constexpr int kAvMicStartFailed = -1302;
constexpr int kAvCameraOccupied = -1316;
constexpr int kAvNotInRoom = -3310;

}  // namespace classroom::codes
