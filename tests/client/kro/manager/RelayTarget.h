/*
 * Each public slot calls Add with its own event word and its arguments, and Add turns each
 * argument into text through an Arg overload and appends one space-joined line to calls. Add also
 * folds the calling thread into allOnGuiThread, so after a relay test a single flag tells whether
 * every slot ran on the application's thread. Raw C strings go through Text, which prints a null
 * pointer as "<null>". Enum codes are cast to int before reaching Add.
 */
#pragma once

// Stands in for the classroom window: a QObject with the slots the relays invoke
// by name, each writing one line with its arguments and whether it ran on the GUI
// thread.

#include "SlatrixTypes.h"
#include "VYNCTypes.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <string>
#include <vector>

class RelayTarget : public QObject {
    Q_OBJECT

public:
    QStringList calls;
    // Starts true and is only ever cleared, so one call off the application's thread leaves it
    // false for the rest of the object's life.
    bool allOnGuiThread = true;

    static QString Text(const std::string& text) { return QString::fromStdString(text); }
    // A null pointer becomes "<null>" so a relay that passes null shows up in the line rather than
    // being dereferenced.
    static QString Text(const char* text) { return text ? QString::fromUtf8(text) : QStringLiteral("<null>"); }
    // Gives {"u1","u2"} as "[u1,u2]" and an empty list as "[]".
    static QString List(const std::vector<std::string>& ids)
    {
        QStringList list;
        for (const std::string& id : ids)
            list << Text(id);
        return QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']');
    }

public slots:
    void onKROUserVideoAvailable(std::string userId, bool available) { Add("video", Text(userId), available); }
    void onKROUserSubStreamAvailable(std::string userId, bool available) { Add("subStream", Text(userId), available); }
    void onKROUserAudioAvailable(std::string userId, bool available) { Add("audio", Text(userId), available); }
    void onKROMemberJoin(std::vector<std::string> userIds) { Add("memberJoin", List(userIds)); }
    void onKROMemberQuit(std::vector<std::string> userIds) { Add("memberQuit", List(userIds)); }
    void onKROClassroomDestroy() { Add("classroomDestroy"); }
    // Device type and state are written as plain numbers, e.g. "device cam0 1 2".
    void onKRODevice(std::string deviceId, int type, int state) { Add("device", Text(deviceId), type, state); }
    void onKROSendOfflineRecordInfo(int code, std::string desc) { Add("offlineRecord", code, Text(desc)); }

    void onKRORecvTextMessage(std::string from, std::string text) { Add("text", Text(from), Text(text)); }
    void onKRORecvCustomMessage(std::string from, std::string data) { Add("custom", Text(from), Text(data)); }
    void onKRORecvGroupTextMessage(std::string from, std::string text) { Add("groupText", Text(from), Text(text)); }
    void onKRORecvGroupCustomMessage(std::string from, std::string data) { Add("groupCustom", Text(from), Text(data)); }
    void onKRORecvMessage(std::string json) { Add("message", Text(json)); }

    void onKROForceOffline() { Add("forceOffline"); }
    void onKROUserSigExpired() { Add("userSigExpired"); }

    // The enum code is cast to int so that Arg(int) formats it.
    void onError(QVMevokeError code, const char* msg) { Add("avError", int(code), Text(msg)); }
    void onWarning(QVMevokeWarning code, const char* msg) { Add("avWarning", int(code), Text(msg)); }
    void onUserEnter(const char* userId) { Add("userEnter", Text(userId)); }
    void onUserExit(const char* userId, int reason) { Add("userExit", Text(userId), reason); }
    // Reads count entries from volumes, so the pointer must cover at least count elements. Two
    // entries u1 at 30 and u2 at 50 with total 2 give "volume u1=30,u2=50 2". A count of 0 gives
    // an empty middle field, "volume  0", with two spaces.
    void onUserVoiceVolume(VYNCVolumeInfo* volumes, uint32_t count, uint32_t total)
    {
        QStringList entries;
        for (uint32_t i = 0; i < count; ++i)
            entries << QStringLiteral("%1=%2").arg(Text(volumes[i].userId)).arg(volumes[i].volume);
        Add("volume", entries.join(QLatin1Char(',')), total);
    }
    void onCameraDidReady() { Add("cameraReady"); }
    void onMicDidReady() { Add("micReady"); }
    void onScreenCaptureCovered() { Add("captureCovered"); }
    void onScreenCaptureStarted() { Add("captureStarted"); }
    void onScreenCapturePaused(int reason) { Add("capturePaused", reason); }
    void onScreenCaptureResumed(int reason) { Add("captureResumed", reason); }
    void onScreenCaptureStoped(int reason) { Add("captureStoped", reason); }

    void onSLXError(SlatrixErrorCode code, const char* msg) { Add("boardError", int(code), Text(msg)); }
    void onSLXWarning(SlatrixWarningCode code, const char* msg) { Add("boardWarning", int(code), Text(msg)); }
    void onSLXInit() { Add("boardInit"); }
    void onSLXHistroyDataSyncCompleted() { Add("historyCompleted"); }
    void onSLXUndoStatusChanged(bool canUndo) { Add("undo", canUndo); }
    void onSLXRedoStatusChanged(bool canRedo) { Add("redo", canRedo); }
    // The status is passed as int so that it prints as a number.
    void onSLXImageStatusChanged(const char* boardId, const char* url, SlatrixImageStatus status)
    {
        Add("imageStatus", Text(boardId), Text(url), int(status));
    }
    void onSLXSwitchFile(const char* fileId) { Add("switchFile", Text(fileId)); }
    void onSLXSyncData(const char* data) { Add("syncData", Text(data)); }
    void onSLXAddFile(const char* fileId) { Add("addFile", Text(fileId)); }

private:
    // The fold expression appends one Arg per argument in order, e.g. Add("video", QString("u1"),
    // true) gives "video u1 true". Each argument must match an Arg overload: QString, bool, int or
    // uint32_t.
    template <typename... Args>
    void Add(const char* name, const Args&... args)
    {
        // Compares against the thread of the QCoreApplication instance, so one must exist before
        // any slot runs.
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        QStringList parts{QLatin1String(name)};
        ((parts << Arg(args)), ...);
        calls << parts.join(QLatin1Char(' '));
    }
    static QString Arg(const QString& text) { return text; }
    // Booleans print as "true" or "false", not 1 or 0.
    static QString Arg(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString Arg(int number) { return QString::number(number); }
    static QString Arg(uint32_t number) { return QString::number(number); }
};
