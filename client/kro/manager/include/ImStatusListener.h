#pragma once

// Relay of the instant-messaging status to the classroom window: onKROForceOffline
// reaches the window's slot of the same name; onKROUserSigExpired is not forwarded.

#include "KROListeners.h"

#include <QObject>
#include <QPointer>

class ImStatusListener : public QObject, public KROIMStatusListener {
    Q_OBJECT

public:
    // target: the window whose slot receives the notification (not owned; may be null).
    ImStatusListener(QObject* target, QObject* parent);

    void onKROForceOffline() override;

private:
    QPointer<QObject> target_;
};
