#pragma once

// A stand-in for the player window in the widget tests: it has slots with the
// names and argument types the widgets call by name, and records each call as
// "name(arguments)". CallWatch fails a test on the warnings Qt writes when a call
// by name finds no such slot or cannot carry an argument type.

#include "FullType.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <string>

class RecordingOwner : public QObject {
    Q_OBJECT
public:
    QStringList calls;

public slots:
    void on_audioBtn_clicked() { calls << QStringLiteral("on_audioBtn_clicked()"); }
    void on_volumeBtn_clicked() { calls << QStringLiteral("on_volumeBtn_clicked()"); }
    void on_controlVideoPlayBtn_clicked() { calls << QStringLiteral("on_controlVideoPlayBtn_clicked()"); }
    void on_refreshVideoBtn_clicked() { calls << QStringLiteral("on_refreshVideoBtn_clicked()"); }
    void on_tinyclassBtn_clicked() { calls << QStringLiteral("on_tinyclassBtn_clicked()"); }
    void FullFuncByVideoControl(bool is_full, mv::info::FullType type)
    {
        calls << QStringLiteral("FullFuncByVideoControl(%1,%2)").arg(is_full).arg(static_cast<int>(type));
    }
    void RecvBarValueChange(int value) { calls << QStringLiteral("RecvBarValueChange(%1)").arg(value); }
    void RecvReplyListSignal(QPoint pos)
    {
        calls << QStringLiteral("RecvReplyListSignal(%1,%2)").arg(pos.x()).arg(pos.y());
    }
    void RecvFullChatMsg(QString message) { calls << QStringLiteral("RecvFullChatMsg(%1)").arg(message); }
    void CheckFullChatWidStatus(bool is_show) { calls << QStringLiteral("CheckFullChatWidStatus(%1)").arg(is_show); }
    void RecvReplyInfoByReplyWid(QString num, std::string url)
    {
        calls << QStringLiteral("RecvReplyInfoByReplyWid(%1,%2)").arg(num, QString::fromStdString(url));
    }
};

// Collects the messages Qt writes about calls by name and slot bindings, and every
// debug line (some widgets trace to the debug output). Qt Test installs its own
// message handler when the run starts, so Install() belongs in initTestCase();
// the messages still reach Qt Test's handler.
class CallWatch {
public:
    static void Install();

    // Warnings about a missing slot, an unknown argument type or a slot bound by
    // name to nothing.
    static QStringList CallProblems();
    static QStringList DebugLines();
    static void Reset();
};
