#pragma once

// Relay of the classroom manager's events to the classroom window: each event the
// window handles is forwarded to the window's slot of the same name with Qt's
// automatic connection (queued with copies when it arrives off the window's
// thread). onKRODevice and onKROSendOfflineRecordInfo are not forwarded.

#include "KROListeners.h"

#include <QObject>
#include <QPointer>

class EventListener : public QObject, public KROEventListener {
    Q_OBJECT

public:
    // target: the window whose slots receive the events (not owned; may be null).
    EventListener(QObject* target, QObject* parent);

    void onKROUserVideoAvailable(const std::string& userId, bool available) override;
    void onKROUserSubStreamAvailable(const std::string& userId, bool available) override;
    void onKROUserAudioAvailable(const std::string& userId, bool available) override;
    void onKROMemberJoin(const std::vector<std::string>& userIds) override;
    void onKROMemberQuit(const std::vector<std::string>& userIds) override;
    void onKROClassroomDestroy() override;

private:
    void ForwardAvailability(const char* slot, const std::string& userId, bool available);
    void ForwardMembers(const char* slot, const std::vector<std::string>& userIds);

    QPointer<QObject> target_;
};
