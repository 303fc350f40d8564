/*
 * Relays the instant-messaging forced-offline event to the target object's onKROForceOffline slot,
 * directly or queued by Qt::AutoConnection, and drops it when there is no target.
 */
#include "ImStatusListener.h"

#include "RelayForward.h"

#include <QMetaObject>

ImStatusListener::ImStatusListener(QObject* target, QObject* parent) : QObject(parent), target_(target)
{
}

void ImStatusListener::onKROForceOffline()
{
    QObject* target = target_.data();
    if (target == nullptr)
        return;
    relay::CheckInvoked(QMetaObject::invokeMethod(target, "onKROForceOffline", Qt::AutoConnection), target,
                        "onKROForceOffline");
}
