#pragma once

// Keys and values of the Nuvix instant-messaging library's JSON texts (NuvixApi.h):
// messages and their elements, and the group-creation parameter. Spelled once for
// everything that writes or reads those texts: the classroom manager, the
// whiteboard's sync channel and the classroom service of the school stand-in.

namespace nuvix_keys {

// A message.
constexpr char kConvId[] = "message_conv_id";
constexpr char kConvType[] = "message_conv_type";
constexpr char kSender[] = "message_sender";
constexpr char kClientTime[] = "message_client_time";
constexpr char kServerTime[] = "message_server_time";
constexpr char kElemArray[] = "message_elem_array";

// "message_conv_type" (the values of NuvixApi.h's ZOLConvType).
constexpr int kConvC2C = 1;
constexpr int kConvGroup = 2;
constexpr int kConvSystem = 3;

// An element of "message_elem_array".
constexpr char kElemType[] = "elem_type";
constexpr char kTextContent[] = "text_elem_content";
constexpr char kCustomData[] = "custom_elem_data";
constexpr char kCustomExt[] = "custom_elem_ext";
constexpr char kTipType[] = "group_tips_elem_tip_type";
constexpr char kTipGroupId[] = "group_tips_elem_group_id";
constexpr char kTipOpUser[] = "group_tips_elem_op_user";
constexpr char kTipUserArray[] = "group_tips_elem_user_array";
constexpr char kReportType[] = "group_report_elem_report_type";
constexpr char kReportGroupId[] = "group_report_elem_group_id";
constexpr char kReportOpUser[] = "group_report_elem_op_user";

// "elem_type".
constexpr int kElemText = 0;
constexpr int kElemCustom = 3;
constexpr int kElemGroupTips = 5;
constexpr int kElemGroupReport = 8;

// "group_tips_elem_tip_type".
constexpr int kTipMembersJoined = 1;
constexpr int kTipMemberQuit = 2;
constexpr int kTipMembersRemoved = 3;

// "group_report_elem_report_type".
constexpr int kReportGroupDissolved = 5;

// The group-creation parameter of ZOLGroupCreate and its answer.
constexpr char kCreateGroupId[] = "create_group_param_group_id";
constexpr char kCreateGroupName[] = "create_group_param_group_name";
constexpr char kCreateGroupType[] = "create_group_param_group_type";
constexpr char kCreateGroupMemberArray[] = "create_group_param_group_member_array";
constexpr char kCreateGroupAddOption[] = "create_group_param_add_option";
constexpr char kGroupMemberIdentifier[] = "group_member_info_identifier";
constexpr char kCreateGroupResultId[] = "create_group_result_groupid";

}  // namespace nuvix_keys
