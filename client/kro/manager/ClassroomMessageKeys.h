#pragma once

// Tags of custom elements of the class group that belong to channels other than the
// classroom manager's (the instant-messaging library's own keys are NuvixKeys.h).

namespace classroom_message_keys {

constexpr char kBoardSyncExt[] = "QVWhiteBoardExt";
constexpr char kOfflineRecordExt[] = "QVConferenceExt";

}  // namespace classroom_message_keys
