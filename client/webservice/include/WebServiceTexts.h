#pragma once

// The texts that callers of the web-service requests show when a request fails,
// through the main window's message operation or their own AskDlg.

#include <QString>

// Institution switch of the main window: the institution list failed.
inline QString InstitutionListFailedText()
{
    return QStringLiteral("网络情况不好，获取机构列表失败，请检查网络");
}
// Main window: the QR picture failed.
inline QString QrCodeFailedText()
{
    return QStringLiteral("网络情况不好，获取二维码失败，请检查网络");
}
// Institution switch: the schedule list failed.
inline QString UserInfoFailedText()
{
    return QStringLiteral("网络情况不好，获取个人信息失败，请检查网络");
}
// Course list refresh: the schedule list failed.
inline QString RefreshCourseListFailedText()
{
    return QStringLiteral("网络情况不好，刷新课程列表失败，请检查网络");
}
// Entering a live lesson (kinds 1 and 3).
inline QString LiveEntryFailedText()
{
    return QStringLiteral("网络情况不好，获取直播视频信息失败");
}
// Entering a small class (kind 5).
inline QString SmallClassEntryFailedText()
{
    return QStringLiteral("网络情况不好，获取小班课视频信息失败");
}
// Entering a recorded lesson (kind 2).
inline QString RecordedVideoFailedText()
{
    return QStringLiteral("网络情况不好，获取录播视频信息失败");
}
// Entering a replay (kind 4): the request failed.
inline QString ReplayListFailedText()
{
    return QStringLiteral("网络情况不好，获取回放视频信息失败");
}
// Entering a replay (kind 4): the answer holds no segments.
inline QString NoReplayDataText()
{
    return QStringLiteral("当前课程没有回放数据");
}
// Start-up: the version comparison failed; the client then exits.
inline QString VersionCheckFailedText()
{
    return QStringLiteral("网络错误，请检查网络后，重新启动本程序");
}
