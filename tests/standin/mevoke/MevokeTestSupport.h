/*
 * Records each IVYNCCloudCallback notification as an Event in arrival order, noting whether it
 * came on the application's main thread and whether InsideCall() was true at that moment. Tests
 * then query that list by name for counts, the latest values and threading. Recording needs a
 * QCoreApplication to exist, because Add compares against its thread. AnyMevokeThread checks the
 * process's own thread names for the "mevoke-" prefix.
 */
#pragma once

// A recording IVYNCCloudCallback and helpers shared by the Mevoke stand-in's tests.

#include "IVYNCCloud.h"
#include "InsideCall.h"
#include "ProcessTable.h"
#include "StderrCapture.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <string>
#include <utility>
#include <vector>

namespace mevoketest {

using testsupport::Call;
using testsupport::InsideCall;

// The fields are shared across callbacks: code holds an error or warning code, a reason, or type *
// 10 + state, and flag holds the on/off value of the availability callbacks.
struct Event {
    std::string name;
    int code = 0;
    std::string text;  // message, user id or device id
    bool flag = false;
    std::vector<std::pair<std::string, uint32_t>> volumes;
    uint32_t total = 0;
    bool mainThread = false;
    bool insideCall = false;
};

class Recorder : public IVYNCCloudCallback {
public:
    std::vector<Event> events;

    int Count(const std::string& name) const
    {
        int count = 0;
        for (const Event& event : events)
            count += event.name == name ? 1 : 0;
        return count;
    }
    // The pointer points into events and is invalidated once the vector grows.
    const Event* Last(const std::string& name) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->name == name)
                return &*it;
        }
        return nullptr;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Event& event : events)
            names.push_back(event.name);
        return names;
    }
    // An empty list gives true. Any event delivered off the main thread, or while inside a call,
    // gives false.
    bool AllOnMainThread() const
    {
        for (const Event& event : events) {
            if (!event.mainThread || event.insideCall)
                return false;
        }
        return true;
    }

    void onError(QVMevokeError code, const char* msg, void*) override { Add("onError", code, msg); }
    void onWarning(QVMevokeWarning code, const char* msg, void*) override { Add("onWarning", code, msg); }
    void onEnterRoom(int64_t) override { Add("onEnterRoom"); }
    void onExitRoom(int reason) override { Add("onExitRoom", reason); }
    void onUserEnter(const char* userId) override { Add("onUserEnter", 0, userId); }
    void onUserExit(const char* userId, int reason) override { Add("onUserExit", reason, userId); }
    void onUserVideoAvailable(const char* userId, bool on) override { Add("video", 0, userId, on); }
    void onUserSubStreamAvailable(const char* userId, bool on) override { Add("screen", 0, userId, on); }
    void onUserAudioAvailable(const char* userId, bool on) override { Add("audio", 0, userId, on); }
    // Copies count entries from infos; total is stored separately, as the callback gave it.
    void onUserVoiceVolume(VYNCVolumeInfo* infos, uint32_t count, uint32_t total) override
    {
        Event& event = Add("onUserVoiceVolume");
        for (uint32_t i = 0; i < count; ++i)
            event.volumes.emplace_back(infos[i].userId, infos[i].volume);
        event.total = total;
    }
    void onCameraDidReady() override { Add("onCameraDidReady"); }
    void onMicDidReady() override { Add("onMicDidReady"); }
    void onDeviceChange(const char* id, VYNCDeviceType type, VYNCDeviceState state) override
    {
        // For example, type 1 with state 2 is recorded as code 12.
        Add("onDeviceChange", type * 10 + state, id);
    }

private:
    // A null text is stored as "". The returned reference lets onUserVoiceVolume fill volumes and
    // total into the event it just added.
    Event& Add(const char* name, int code = 0, const char* text = "", bool flag = false)
    {
        events.push_back(Event{name,
                               code,
                               text ? text : "",
                               flag,
                               {},
                               0,
                               QThread::currentThread() == QCoreApplication::instance()->thread(),
                               InsideCall()});
        return events.back();
    }
};

using testsupport::OwnThreadNames;

// True when at least one of this process's threads has a name starting with "mevoke-".
inline bool AnyMevokeThread()
{
    for (const QString& name : OwnThreadNames()) {
        if (name.startsWith(QStringLiteral("mevoke-")))
            return true;
    }
    return false;
}

using testsupport::StderrCapture;

}  // namespace mevoketest
