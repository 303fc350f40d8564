#pragma once

// Built-in defaults of the outside addresses and identifiers, and the names of the
// environment variables that override them. They point at the school stand-in's
// demo ports on 127.0.0.1. Plain constants with no dependencies, so that the
// client, the whiteboard library and every stand-in read the same values.
#include <cstdint>

namespace settings_defaults {

constexpr char kWebBaseUrlVariable[] = "CLASSVUE_WEB_BASE_URL";
constexpr char kSiteBaseUrlVariable[] = "CLASSVUE_SITE_BASE_URL";
constexpr char kCloudAppIdVariable[] = "CLASSVUE_CLOUD_APP_ID";
constexpr char kClassroomAddressVariable[] = "CLASSVUE_CLASSROOM_ADDRESS";
constexpr char kRecordHostVariable[] = "CLASSVUE_RECORD_HOST";
constexpr char kNtpServerVariable[] = "CLASSVUE_NTP_SERVER";
constexpr char kBoardPageHostVariable[] = "CLASSVUE_BOARD_PAGE_HOST";
constexpr char kCaFileVariable[] = "CLASSVUE_CA_FILE";
constexpr char kVlcArgsVariable[] = "CLASSVUE_VLC_ARGS";
// Secrets of the installation, never built in: no default, never logged.
constexpr char kNimAppKeyVariable[] = "CLASSVUE_NIM_APP_KEY";  // chat-room application key
constexpr char kNimDbKeyVariable[] = "CLASSVUE_NIM_DB_KEY";    // chat-room local database key

constexpr char kLoopbackHost[] = "127.0.0.1";
constexpr std::uint16_t kDemoWebPort = 18080;
constexpr std::uint16_t kDemoClassroomPort = 18090;
constexpr std::uint16_t kDemoRecordPort = 18443;
constexpr std::uint16_t kDemoNtpPort = 18123;
// The school stand-in's live media server (RTMP) in the demo.
constexpr std::uint16_t kDemoRtmpPort = 18935;

constexpr char kWebBaseUrl[] = "http://127.0.0.1:18080";
constexpr char kSiteBaseUrl[] = "http://127.0.0.1:18080";
constexpr char kBoardPageHost[] = "http://127.0.0.1:18080";
constexpr char kClassroomAddress[] = "127.0.0.1:18090";
constexpr char kRecordHost[] = "127.0.0.1:18443";
constexpr char kNtpServer[] = "127.0.0.1:18123";
constexpr std::uint32_t kCloudAppId = 1400000001u;
constexpr char kCloudAppIdText[] = "1400000001";
// Extra libvlc arguments, split like a shell command line; none by default.
constexpr char kVlcArgs[] = "";

}  // namespace settings_defaults
