#pragma once

// Recorders for the Nuvix stand-in's callbacks, shared by its tests.

#include "NuvixApi.h"
#include "InsideCall.h"
#include "StderrCapture.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTest>
#include <QThread>

#include <string>
#include <vector>

namespace nuvixtest {

using testsupport::Call;
using testsupport::InsideCall;

inline bool OnMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

struct Completion {
    int32_t code = 0;
    std::string desc;
    std::string json;
    bool mainThread = false;
    bool insideCall = false;
};

struct CompletionLog {
    std::vector<Completion> entries;

    static void Record(int32_t code, const char* desc, const char* json, void* userData)
    {
        // A null desc or json is stored as an empty string, because a std::string cannot be built
        // from a null pointer.
        static_cast<CompletionLog*>(userData)->entries.push_back(
            Completion{code, desc ? desc : "", json ? json : "", OnMainThread(), InsideCall()});
    }
    int Count() const { return static_cast<int>(entries.size()); }
    // Returns -1 when nothing was recorded, so a comparison against an expected code fails instead
    // of reading an empty vector.
    int32_t LastCode() const { return entries.empty() ? -1 : entries.back().code; }
};

struct MessageLog {
    std::vector<QJsonArray> batches;
    // Starts true and is only ever cleared, so a single call off the main thread leaves it false.
    bool allOnMainThread = true;
    bool anyInsideCall = false;

    static void Record(const char* json, void* userData)
    {
        auto* log = static_cast<MessageLog*>(userData);
        log->allOnMainThread = log->allOnMainThread && OnMainThread();
        log->anyInsideCall = log->anyInsideCall || InsideCall();
        // A batch that is not a JSON array is kept as an empty array, so Count still rises by one
        // for each call.
        log->batches.push_back(QJsonDocument::fromJson(QByteArray(json)).array());
    }
    int Count() const { return static_cast<int>(batches.size()); }
    QJsonObject LastMessage() const
    {
        // Takes the last element of the newest batch, or an empty object when there are no batches
        // or the last one is empty.
        return batches.empty() || batches.back().isEmpty() ? QJsonObject() : batches.back().last().toObject();
    }
};

struct NotifierCount {
    int calls = 0;
    bool mainThread = true;
    static void Record(void* userData)
    {
        auto* count = static_cast<NotifierCount*>(userData);
        ++count->calls;
        count->mainThread = count->mainThread && OnMainThread();
    }
};

using testsupport::StderrCapture;

// One message JSON with a single text element.
inline std::string TextMessage(const std::string& text, const std::string& claimedSender = std::string())
{
    QJsonObject element{{"elem_type", 0}, {"text_elem_content", QString::fromStdString(text)}};
    QJsonObject message{{"message_elem_array", QJsonArray{element}}};
    if (!claimedSender.empty())
        message.insert("message_sender", QString::fromStdString(claimedSender));
    return QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
}

// Lets queued GUI-thread work run for a while (to show that nothing more arrives).
inline void Settle(int ms = 200)
{
    QTest::qWait(ms);
}

}  // namespace nuvixtest
