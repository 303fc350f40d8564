/*
 * Records each ClassroomMessageSink callback as one string appended to calls, in arrival order, so
 * a test can compare the whole sequence at once. Message callbacks give "kind from text", member
 * changes give "join [ids]" or "quit [ids]", and destroy gives "destroy". WholeMessage adds only
 * the word "whole" to calls and keeps its JSON in whole, overwriting any earlier one.
 */
#pragma once

// A receive-path sink that writes every finding as one line of text.

#include "ClassroomMessageSink.h"

#include <QString>
#include <QStringList>

class RecordingMessageSink : public ClassroomMessageSink {
public:
    QStringList calls;
    QString whole;  // the text of the last WholeMessage

    // Gives ids {"a","b"} as "[a,b]" and an empty list as "[]".
    static QString Join(const std::vector<std::string>& ids)
    {
        QStringList list;
        for (const std::string& id : ids)
            list << QString::fromStdString(id);
        return QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']');
    }

    void TextMessage(const std::string& from, const std::string& text) override { Add("text", from, text); }
    void CustomMessage(const std::string& from, const std::string& data) override { Add("custom", from, data); }
    void GroupTextMessage(const std::string& from, const std::string& text) override { Add("groupText", from, text); }
    void GroupCustomMessage(const std::string& from, const std::string& data) override
    {
        Add("groupCustom", from, data);
    }
    void MemberJoin(const std::vector<std::string>& ids) override { calls << QStringLiteral("join ") + Join(ids); }
    void MemberQuit(const std::vector<std::string>& ids) override { calls << QStringLiteral("quit ") + Join(ids); }
    void ClassroomDestroy() override { calls << QStringLiteral("destroy"); }
    void WholeMessage(const std::string& json) override
    {
        calls << QStringLiteral("whole");
        whole = QString::fromStdString(json);
    }

private:
    // Joins its three fields with single spaces and no quoting, e.g. ("text", "u1", "hi") gives
    // "text u1 hi".
    void Add(const char* kind, const std::string& from, const std::string& text)
    {
        calls << QStringLiteral("%1 %2 %3")
                     .arg(QLatin1String(kind), QString::fromStdString(from), QString::fromStdString(text));
    }
};
