// The classroom's chat panel on a real form: the input disabled while a line is
// sent, a sent line as the student's bubble and out of the input, a refused one
// left in it, an empty input sending nothing, and members' lines as bubbles.

#include "ClassroomChat.h"
#include "ClassroomChatPanel.h"
#include "KroImMessage.h"
#include "KroWindowForm.h"
#include "RecordingKroManager.h"

#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// The form with the chat over a recording manager; the chat's answers reach the
// panel as the window hands them on.
struct ChatForm {
    ChatForm() : chat(&manager, QStringLiteral("teacher-7"))
    {
        form.Setup(&window);
        panel = std::make_unique<ClassroomChatPanel>(chat, form);
        QObject::connect(&chat, &ClassroomChat::SendAnswered, panel.get(),
                         [this](int code, const QString&) { panel->Answered(code); });
        window.show();
    }

    bool InputEnabled() const { return form.chatSendMsgEdit->isEnabled() && form.sendMsgBtn->isEnabled(); }
    int Bubbles() const { return form.chatListWidget->count(); }

    QWidget window;
    KroWindowForm form;
    RecordingKroManager manager;
    ClassroomChat chat;
    std::unique_ptr<ClassroomChatPanel> panel;
};

}  // namespace

class TestClassroomChatPanel : public QObject {
    Q_OBJECT
private slots:
    void sendAndAnswer_data();
    void sendAndAnswer();
    void membersLinesAreBubbles();
};

void TestClassroomChatPanel::sendAndAnswer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("inputAfter");
    QTest::addColumn<int>("bubbles");
    QTest::newRow("sent") << "老师好" << 0 << true << "" << 1;
    QTest::newRow("refused") << "hello" << 20003 << true << "hello" << 0;
    QTest::newRow("empty input") << "" << 0 << false << "" << 0;
}

void TestClassroomChatPanel::sendAndAnswer()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(bool, sent);
    QFETCH(QString, inputAfter);
    QFETCH(int, bubbles);
    ChatForm c;
    c.form.chatSendMsgEdit->setPlainText(text);
    c.panel->Send();
    QCOMPARE(c.manager.groupTexts.size(), size_t(sent ? 1 : 0));
    QCOMPARE(c.InputEnabled(), !sent);
    if (sent) {
        QCOMPARE(QString::fromStdString(c.manager.groupTexts.back()), text);
        c.manager.groupTextResults.back()(KRO_MODULE_IM, code, std::string());
        QTRY_VERIFY(c.InputEnabled());
    }
    QCOMPARE(c.form.chatSendMsgEdit->toPlainText(), inputAfter);
    QCOMPARE(c.Bubbles(), bubbles);
    if (bubbles > 0) {
        auto* bubble = qobject_cast<KroImMessage*>(c.form.chatListWidget->itemWidget(c.form.chatListWidget->item(0)));
        QVERIFY(bubble != nullptr);
        QVERIFY(!bubble->size().isEmpty());
    }
}

void TestClassroomChatPanel::membersLinesAreBubbles()
{
    ChatForm c;
    c.chat.SetName(QStringLiteral("student-2"), QStringLiteral("小红"));
    c.chat.Received(QStringLiteral("student-2"), QStringLiteral("大家好"));
    c.chat.Received(QStringLiteral("stranger"), QStringLiteral("not shown"));
    QCOMPARE(c.Bubbles(), 1);
    // A line coming in while the student's own is being sent leaves the input alone.
    c.form.chatSendMsgEdit->setPlainText(QStringLiteral("我的"));
    c.panel->Send();
    c.chat.Received(QStringLiteral("student-2"), QStringLiteral("再见"));
    QCOMPARE(c.Bubbles(), 2);
    QVERIFY(!c.InputEnabled());
    QCOMPARE(c.form.chatSendMsgEdit->toPlainText(), QStringLiteral("我的"));
}

QTEST_MAIN(TestClassroomChatPanel)
#include "tst_classroomchatpanel.moc"
