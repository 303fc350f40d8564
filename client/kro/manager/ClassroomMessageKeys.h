#pragma once

// Keys and values of the instant-messaging library's message JSON that the
// classroom manager reads and writes.

namespace classroom_message_keys {

constexpr char kConvId[] = "message_conv_id";
constexpr char kConvType[] = "message_conv_type";
constexpr char kSender[] = "message_sender";
constexpr char kClientTime[] = "message_client_time";
constexpr char kServerTime[] = "message_server_time";
constexpr char kElemArray[] = "message_elem_array";
constexpr char kElemType[] = "elem_type";
constexpr char kTextContent[] = "text_elem_content";
constexpr char kCustomData[] = "custom_elem_data";
constexpr char kCustomExt[] = "custom_elem_ext";
constexpr char kTipType[] = "group_tips_elem_tip_type";
constexpr char kTipUserArray[] = "group_tips_elem_user_array";
constexpr char kTipOpUser[] = "group_tips_elem_op_user";
constexpr char kReportType[] = "group_report_elem_report_type";
constexpr char kReportGroupId[] = "group_report_elem_group_id";

constexpr int kConvC2C = 1;
constexpr int kConvGroup = 2;
constexpr int kConvSystem = 3;

constexpr int kElemText = 0;
constexpr int kElemCustom = 3;
constexpr int kElemGroupTips = 5;
constexpr int kElemGroupReport = 8;

constexpr int kTipMembersJoined = 1;
constexpr int kTipMemberQuit = 2;
constexpr int kTipMembersRemoved = 3;
constexpr int kReportGroupDissolved = 5;

// Tags of custom elements that belong to other channels of the class group.
constexpr char kBoardSyncExt[] = "QVWhiteBoardExt";
constexpr char kOfflineRecordExt[] = "QVConferenceExt";

}  // namespace classroom_message_keys
