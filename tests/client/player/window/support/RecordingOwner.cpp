/*
 * Installs a process-wide Qt message handler. It records every debug line and each warning about
 * calls by name or slot bindings, then forwards every message to the handler it replaced. Both
 * lists are globals guarded by one mutex; CallProblems and DebugLines return copies, and Reset
 * empties both.
 */
#include "RecordingOwner.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex gMutex;
QStringList gProblems;
QStringList gDebug;
QtMessageHandler gPrevious = nullptr;

// This matches by text on the phrases Qt writes when a call by name or a binding by name fails.
bool IsCallProblem(const QString& message)
{
    return message.contains(QLatin1String("No such method")) ||
           message.contains(QLatin1String("unregistered datatype")) ||
           message.contains(QLatin1String("connectSlotsByName")) ||
           message.startsWith(QLatin1String("QMetaObject::invokeMethod"));
}

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // The lock covers only the lists and is released before forwarding, so the previous
        // handler runs unlocked.
        QMutexLocker lock(&gMutex);
        if (type == QtDebugMsg)
            gDebug << message;
        else if (IsCallProblem(message))
            gProblems << message;
    }
    if (gPrevious)
        gPrevious(type, context, message);
}

}  // namespace

void CallWatch::Install()
{
    // The handler Qt returns is kept so that every message still reaches it, which is Qt Test's
    // own handler when Install runs in initTestCase.
    gPrevious = qInstallMessageHandler(Handler);
}

QStringList CallWatch::CallProblems()
{
    QMutexLocker lock(&gMutex);
    return gProblems;
}

QStringList CallWatch::DebugLines()
{
    QMutexLocker lock(&gMutex);
    return gDebug;
}

void CallWatch::Reset()
{
    QMutexLocker lock(&gMutex);
    gProblems.clear();
    gDebug.clear();
}
