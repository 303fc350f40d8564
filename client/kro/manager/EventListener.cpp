/*
 * Hands classroom events to a Qt object by calling its slot of the same name through
 * QMetaObject::invokeMethod. Qt::AutoConnection runs the slot directly when it is called on the
 * target's thread and queues it otherwise. The target must have slots with these names and
 * argument types.
 */
#include "EventListener.h"

#include "RelayForward.h"

#include <QMetaObject>

EventListener::EventListener(QObject* target, QObject* parent) : QObject(parent), target_(target)
{
    // Queued invocations carry std::string and std::vector<std::string> arguments, so the types
    // are registered before any event can arrive.
    relay::RegisterMetaTypes();
}

void EventListener::ForwardAvailability(const char* slot, const std::string& userId, bool available)
{
    QObject* target = target_.data();
    // An event that arrives when there is no target is dropped without a call.
    if (target == nullptr)
        return;
    // CheckInvoked receives invokeMethod's result together with the target and slot name. A queued
    // call copies userId and available into the event.
    relay::CheckInvoked(
        QMetaObject::invokeMethod(target, slot, Qt::AutoConnection, Q_ARG(std::string, userId), Q_ARG(bool, available)),
        target, slot);
}

void EventListener::ForwardMembers(const char* slot, const std::vector<std::string>& userIds)
{
    QObject* target = target_.data();
    if (target == nullptr)
        return;
    relay::CheckInvoked(
        QMetaObject::invokeMethod(target, slot, Qt::AutoConnection, Q_ARG(std::vector<std::string>, userIds)), target,
        slot);
}

void EventListener::onKROUserVideoAvailable(const std::string& userId, bool available)
{
    ForwardAvailability("onKROUserVideoAvailable", userId, available);
}

void EventListener::onKROUserSubStreamAvailable(const std::string& userId, bool available)
{
    ForwardAvailability("onKROUserSubStreamAvailable", userId, available);
}

void EventListener::onKROUserAudioAvailable(const std::string& userId, bool available)
{
    ForwardAvailability("onKROUserAudioAvailable", userId, available);
}

void EventListener::onKROMemberJoin(const std::vector<std::string>& userIds)
{
    ForwardMembers("onKROMemberJoin", userIds);
}

void EventListener::onKROMemberQuit(const std::vector<std::string>& userIds)
{
    ForwardMembers("onKROMemberQuit", userIds);
}

void EventListener::onKROClassroomDestroy()
{
    QObject* target = target_.data();
    if (target == nullptr)
        return;
    // The slot takes no arguments.
    relay::CheckInvoked(QMetaObject::invokeMethod(target, "onKROClassroomDestroy", Qt::AutoConnection), target,
                        "onKROClassroomDestroy");
}
