#pragma once

// The paths of the school web service, exactly as the client sends them (their
// mixed letter case is the service's own).
namespace school::paths {

inline constexpr const char* kAccountLogin = "/Wap/login/AccountLogin";
inline constexpr const char* kInstitutionList = "/Wap/Index/jgList";
inline constexpr const char* kQrCode = "/Wap/index/getQrcode";
inline constexpr const char* kScheduleList = "/Wap/Index/userScheduleList";
inline constexpr const char* kLiveEntry = "/Wap/direct/direct";
inline constexpr const char* kSmallClassEntry = "/Wap/Direct/privateClassLive";
inline constexpr const char* kRecordedVideo = "/Wap/direct/playRecordeVideo";
inline constexpr const char* kReplayList = "/Wap/direct/playBack";
inline constexpr const char* kLiveStatus = "/index/getZantrelLiveStatus";
inline constexpr const char* kMyHomework = "/Wap/Homework/myHomework";
inline constexpr const char* kDeleteHomework = "/Wap/Homework/delectHomework";
inline constexpr const char* kUploadHomework = "/Wap/Homework/uploadHomework";
inline constexpr const char* kClientVersion = "/Wap/clientVersionComparison";
inline constexpr const char* kSignInPage = "/wap/plLogin";
// The school web site's download page (opened in the user's browser).
inline constexpr const char* kDownloadPage = "/liveTool";
// Pictures and media of the demo school.
inline constexpr const char* kUploads = "/Uploads/";
// The board page folder.
inline constexpr const char* kBoardPages = "/expert_zp/vexa/board/2.2.1/";

}  // namespace school::paths
