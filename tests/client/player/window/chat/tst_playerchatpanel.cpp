// The player's chat panel on the window's form without a chat client: the online
// count read from the members' list, the history accepted only while awaited,
// the answers to sends and the link's loss with the hints they show, the
// teacher's custom messages handed on, Enter in the input, and a new lesson.
#include "AskDlg.h"
#include "ChatReturnBottomBtn.h"
#include "CustomWheelListWidget.h"
#include "ImMessage.h"
#include "OnlineList.h"
#include "PlayerChatPanel.h"
#include "TransparentChatWid.h"
#include "VideoPlayerForm.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The student's own account, handed to the panel by Scene's SetRoom. Tests expect a notice naming
// it not to raise the online count, and a custom message from it not to be handed on.
const std::string kOwnAccount = "stu_own";
const std::string kTeacher = "tea_1";

// Makes a member whose nick is the account plus "_nick", so "m_0" gets "m_0_nick". The tests pass
// online as 1 for a member online and 0 for one offline.
nim_chatroom::ChatRoomMemberInfo Member(const std::string& account, int online)
{
    nim_chatroom::ChatRoomMemberInfo member;
    member.account = account;
    member.nick = account + "_nick";
    member.onlineState = online;
    return member;
}

// Makes a notice whose targetNicks follow targetAccounts one for one, in the same order, each nick
// being the account plus "_nick".
nim_chatroom::ChatRoomNotification Notice(int id, const std::string& operatorAccount, std::list<std::string> targets)
{
    nim_chatroom::ChatRoomNotification notice;
    notice.id = id;
    notice.operatorAccount = operatorAccount;
    notice.targetAccounts = targets;
    for (const std::string& target : targets)
        notice.targetNicks.push_back(target + "_nick");
    return notice;
}

// Makes a message of the given type, with the nick built as in Member. Its attachment holds the
// text of a text message or the JSON of a custom one.
nim_chatroom::ChatRoomMessage Message(int type, const std::string& from, const std::string& attachment)
{
    nim_chatroom::ChatRoomMessage message;
    message.type = type;
    message.fromAccount = from;
    message.fromNick = from + "_nick";
    message.attachment = attachment;
    return message;
}

// The window's form with its chat column, as in a live lesson.
struct Scene {
    // The members are destroyed in reverse order of declaration, so panel, declared last, goes
    // first, before the form and window it was built on.
    QWidget window;
    VideoPlayerForm form;
    // These point into widgets of window's tree, which owns them, and they stay valid while window
    // lives.
    QPlainTextEdit* input = nullptr;
    QLabel* count = nullptr;
    CustomWheelListWidget* list = nullptr;
    // Filled only after the panel exists, by a search among window's children, because the list is
    // created with the panel rather than by the form.
    OnlineList* online = nullptr;
    std::unique_ptr<PlayerChatPanel> panel;

    // The order matters: the form is set up on window before its widgets are read and before the
    // panel is built on it. SetRoom comes last. The teacher defaults to kTeacher; one data row
    // passes an empty account for a lesson without a teacher.
    explicit Scene(const std::string& teacher = kTeacher)
    {
        form.SetupUi(&window);
        form.ShowKind(CourseTypeLive);
        input = form.inputEdit;
        count = form.onlineLab;
        list = form.chatListWid;
        panel = std::make_unique<PlayerChatPanel>(form, &window);
        online = window.findChild<OnlineList*>();
        ImInfo im;
        im.account = kOwnAccount;
        im.teacher_account = teacher;
        im.chatroomId = "room_1";
        // Gives the panel the student's account, the teacher's account and the room. The custom
        // message test compares senders against this teacher account.
        panel->SetRoom(im, "自己");
        window.resize(1049, 584);
        window.show();
        // The window is shown and exposed, so visibility checks in the tests mean real visibility.
        // If this check fails, the macro records the failure and returns from the constructor.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Counts the rows of the overlay's list named msgList. The overlay is expected to hold that
    // list, since the result of findChild is used without a check.
    int OverlayRows() const { return panel->Overlay()->findChild<QListWidget*>(QStringLiteral("msgList"))->count(); }

    // Returns the hintMsg text of the first visible AskDlg. If no dialog is visible it returns an
    // empty string, so a closed or hidden hint reads as none.
    QString Hint() const
    {
        for (AskDlg* dialog : window.findChildren<AskDlg*>())
            if (dialog->isVisible())
                return dialog->findChild<QLabel*>(QStringLiteral("hintMsg"))->text();
        return QString();
    }
};

}  // namespace

class TestPlayerChatPanel : public QObject {
    Q_OBJECT
private slots:
    void onlineCountFollowsTheList_data();
    void onlineCountFollowsTheList();
    void historyIsTakenOnlyWhileAwaited();
    void sendAnswersShowTheirHints_data();
    void sendAnswersShowTheirHints();
    void lostLinkUnlocksTheInput();
    void enteringAnewEmptiesTheChat();
    void ownWidgetsAreMadeHidden();
    void customMessagesGoOnFromTheTeacherOnly_data();
    void customMessagesGoOnFromTheTeacherOnly();
    void enterInTheInputSends_data();
    void enterInTheInputSends();
    void newLessonForgetsTheRoomAndEmptiesTheChat();
    void withoutAChatClientNothingIsLeft();
};

// Each row gives the members online and offline, the notices applied in order afterwards, and the
// label expected at the end. For "one enters, two leave": 3 online, plus m_new makes 4, minus m_0
// and m_1, both of which have rows, gives "2".
void TestPlayerChatPanel::onlineCountFollowsTheList_data()
{
    using Notices = QVector<nim_chatroom::ChatRoomNotification>;
    QTest::addColumn<int>("online");
    QTest::addColumn<int>("offline");
    QTest::addColumn<Notices>("notices");
    QTest::addColumn<QString>("shown");

    using namespace nim_chatroom::notification;
    QTest::newRow("members online only") << 3 << 2 << Notices() << QStringLiteral("3");
    QTest::newRow("one enters, two leave")
        << 3 << 0 << Notices{Notice(kMemberEntered, "m_new", {"m_new"}), Notice(kMemberLeft, "m_0", {"m_0", "m_1"})}
        << QStringLiteral("2");
    QTest::newRow("the student's own entry is not counted again")
        << 2 << 0 << Notices{Notice(kMemberEntered, kOwnAccount, {kOwnAccount})} << QStringLiteral("2");
    // never_here has no row, so its leaving keeps the count at 1. Then m_0 leaves, which gives
    // "0".
    QTest::newRow("a member leaving without a row does not count down")
        << 1 << 0 << Notices{Notice(kMemberLeft, "never_here", {"never_here"}), Notice(kMemberLeft, "m_0", {"m_0"})}
        << QStringLiteral("0");
    QTest::newRow("other notifications change nothing")
        << 2 << 0 << Notices{Notice(kMemberMuted, "m_0", {"m_0"})} << QStringLiteral("2");
    // The online list bounds its rows at kMaxRows, but the count does not: kMaxRows+5 members plus
    // one entry must show kMaxRows+6.
    QTest::newRow("members past the list's bound still count")
        << OnlineList::kMaxRows + 5 << 0 << Notices{Notice(kMemberEntered, "m_late", {"m_late"})}
        << QString::number(OnlineList::kMaxRows + 6);
}

void TestPlayerChatPanel::onlineCountFollowsTheList()
{
    QFETCH(int, online);
    QFETCH(int, offline);
    using Notices = QVector<nim_chatroom::ChatRoomNotification>;
    QFETCH(Notices, notices);
    QFETCH(QString, shown);

    Scene scene;
    QVector<nim_chatroom::ChatRoomMemberInfo> members;
    for (int i = 0; i < online; ++i)
        members << Member("m_" + std::to_string(i), 1);
    for (int i = 0; i < offline; ++i)
        members << Member("off_" + std::to_string(i), 0);
    scene.panel->OnMembers(members);
    // Offline members are never counted, so 3 online and 2 offline show "3" before any notice.
    QCOMPARE(scene.count->text(), QString::number(online));
    for (const nim_chatroom::ChatRoomNotification& notice : notices)
        scene.panel->OnNotification(notice);
    QCOMPARE(scene.count->text(), shown);
    // The label and the list's own count must agree after every row's notices.
    QCOMPARE(scene.online->OnlineCount(), shown.toInt());
}

// Without a chat client no history was requested, so OnHistory drops what arrives. No HistoryShown
// signal is emitted and no row is added.
void TestPlayerChatPanel::historyIsTakenOnlyWhileAwaited()
{
    Scene scene;
    QSignalSpy shown(scene.panel.get(), &PlayerChatPanel::HistoryShown);
    nim_chatroom::ChatRoomMessage message;
    message.fromAccount = kTeacher;
    message.fromNick = "老师";
    message.attachment = "上课了";
    // Without a chat client no history was asked for: one arriving is not shown.
    scene.panel->OnHistory({message});
    QCOMPARE(shown.count(), 0);
    QVERIFY(scene.list->findChildren<ImMessage*>().isEmpty());
}

void TestPlayerChatPanel::sendAnswersShowTheirHints_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("hint");
    QTest::newRow("room muted") << int(nim::code::kRoomMuted) << QStringLiteral("聊天室已被禁言");
    QTest::newRow("member muted") << int(nim::code::kMemberMuted) << QStringLiteral("你已被禁言");
    // A failure with no hint of its own shows its numeric code: kTimeout comes out as 408 in the
    // text.
    QTest::newRow("other failure") << int(nim::code::kTimeout) << QStringLiteral("聊天室发送消息失败, 错误码: 408");
}

// The input is disabled first, as it is during a send. Any answer must enable it again, keep the
// text for another try and add no row.
void TestPlayerChatPanel::sendAnswersShowTheirHints()
{
    QFETCH(int, code);
    QFETCH(QString, hint);
    Scene scene;
    scene.input->setEnabled(false);
    scene.input->setPlainText(QStringLiteral("没发出去"));
    scene.panel->OnSendAnswer(code);
    QTRY_COMPARE(scene.Hint(), hint);
    QVERIFY(scene.input->isEnabled());
    QCOMPARE(scene.input->toPlainText(), QStringLiteral("没发出去"));
    QVERIFY(scene.list->findChildren<ImMessage*>().isEmpty());
    // A second hint replaces the first.
    scene.panel->OnSendAnswer(code);
    // Polled, so the earlier dialog may go later than the second appears, but in the end only one
    // AskDlg remains.
    QTRY_COMPARE(scene.window.findChildren<AskDlg*>().size(), 1);
}

void TestPlayerChatPanel::lostLinkUnlocksTheInput()
{
    Scene scene;
    scene.input->setEnabled(false);
    // The loss of the link always shows the reconnect hint, but it enables the input only when a
    // send is under way.
    scene.panel->OnDisconnect();
    QTRY_COMPARE(scene.Hint(), QStringLiteral("交流区断开,正在重连..."));
    // No send was under way: the input stays as it was.
    QVERIFY(!scene.input->isEnabled());
}

// After members and a login, the panel counts as entered. Enter(false) then resets the label to
// "正在获取", empties the list's rows and count, and disables the input. Only ForgetRoom clears the
// entered state.
void TestPlayerChatPanel::enteringAnewEmptiesTheChat()
{
    Scene scene;
    scene.panel->OnMembers({Member("m_0", 1), Member("m_1", 1)});
    scene.panel->OnLoginSuccess();
    QVERIFY(scene.panel->IsEntered());
    // Without a chat client the room is not left by a logout.
    scene.panel->MarkLeft();
    QVERIFY(scene.panel->IsEntered());
    scene.panel->Enter(false);
    QCOMPARE(scene.count->text(), QStringLiteral("正在获取"));
    QVERIFY(scene.online->Rows().isEmpty());
    QCOMPARE(scene.online->OnlineCount(), 0);
    QVERIFY(!scene.input->isEnabled());
    scene.panel->ForgetRoom();
    QVERIFY(!scene.panel->IsEntered());
}

// The panel makes its own widgets hidden under set parents: the online list under chatWid, the
// overlay under videoContentWid, and the return button as a direct child of chatViewWid.
void TestPlayerChatPanel::ownWidgetsAreMadeHidden()
{
    Scene scene;
    QVERIFY(scene.online);
    QCOMPARE(scene.online->parentWidget(), scene.form.chatWid);
    QVERIFY(!scene.online->isVisible());
    QCOMPARE(scene.panel->Overlay()->parentWidget(), scene.form.videoContentWid);
    QVERIFY(!scene.panel->Overlay()->isVisible());
    auto* returnBottom = scene.form.chatViewWid->findChild<ChatReturnBottomBtn*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(returnBottom);
    QVERIFY(!returnBottom->isVisible());

    // The online button's toggle shows the list; a press elsewhere hides it.
    scene.panel->ToggleOnlineList();
    QVERIFY(scene.online->isVisible());
    scene.panel->HideOnlineList();
    QVERIFY(!scene.online->isVisible());
}

// A message is handed on only when it is custom and its sender equals a known teacher account. A
// custom message shows no row; a text message shows one. The row without a teacher also has an
// empty sender and still expects nothing handed on.
void TestPlayerChatPanel::customMessagesGoOnFromTheTeacherOnly_data()
{
    QTest::addColumn<QString>("teacher");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("handedOn");
    QTest::addColumn<int>("shownRows");

    const int custom = nim_chatroom::kMessageCustom;
    const int text = nim_chatroom::kMessageText;
    const QString teacher = QString::fromStdString(kTeacher);
    QTest::newRow("the teacher's custom message") << teacher << custom << teacher << true << 0;
    QTest::newRow("a classmate's custom message") << teacher << custom << QStringLiteral("stu_2") << false << 0;
    QTest::newRow("the student's own custom message")
        << teacher << custom << QString::fromStdString(kOwnAccount) << false << 0;
    QTest::newRow("a lesson without a teacher account has no teacher")
        << QString() << custom << QString() << false << 0;
    QTest::newRow("the teacher's text is shown, not handed on") << teacher << text << teacher << false << 1;
}

void TestPlayerChatPanel::customMessagesGoOnFromTheTeacherOnly()
{
    QFETCH(QString, teacher);
    QFETCH(int, type);
    QFETCH(QString, from);
    QFETCH(bool, handedOn);
    QFETCH(int, shownRows);

    Scene scene(teacher.toStdString());
    std::vector<std::string> handed;
    // The lambda records every attachment the panel hands on, so a count of one also rules out a
    // duplicate emission.
    QObject::connect(scene.panel.get(), &PlayerChatPanel::TeacherMessage,
                     [&handed](const std::string& attachment) { handed.push_back(attachment); });
    const std::string attachment = R"({"action":"accept","studentUid":"u_1"})";
    scene.panel->OnMessage(Message(type, from.toStdString(), attachment));
    // The check waits until the row count matches, which also gives any signal its time before
    // handed is counted.
    QTRY_COMPARE(scene.list->findChildren<ImMessage*>().size(), shownRows);
    QCOMPARE(handed.size(), size_t(handedOn ? 1 : 0));
    if (handedOn)
        QCOMPARE(handed.front(), attachment);
}

void TestPlayerChatPanel::enterInTheInputSends_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("left");

    QTest::newRow("return") << int(Qt::Key_Return) << QStringLiteral("你好");
    QTest::newRow("enter on the keypad") << int(Qt::Key_Enter) << QStringLiteral("你好");
    // A key other than Enter types normally; the cursor was moved to the end, so "a" lands after
    // "你好".
    QTest::newRow("another key types") << int(Qt::Key_A) << QStringLiteral("你好a");
}

void TestPlayerChatPanel::enterInTheInputSends()
{
    QFETCH(int, key);
    QFETCH(QString, left);

    Scene scene;
    scene.input->setEnabled(true);
    scene.input->setPlainText(QStringLiteral("你好"));
    scene.input->moveCursor(QTextCursor::End);
    scene.input->setFocus();
    QTest::keyClick(scene.input, Qt::Key(key), Qt::NoModifier);
    // Enter goes to the send (which, without a chat client, sends nothing) and is
    // no line break in the input.
    QCOMPARE(scene.input->toPlainText(), left);
}

// A text message from the earlier lesson adds a row to the chat list and one to the overlay, and a
// hint is shown. ForgetLesson must then clear all three and leave the room forgotten.
void TestPlayerChatPanel::newLessonForgetsTheRoomAndEmptiesTheChat()
{
    Scene scene;
    scene.panel->OnLoginSuccess();
    scene.panel->OnTextMessage(Message(nim_chatroom::kMessageText, kTeacher, "上一课"));
    QTRY_COMPARE(scene.list->findChildren<ImMessage*>().size(), 1);
    QCOMPARE(scene.OverlayRows(), 1);
    scene.panel->ShowHint(QStringLiteral("上一课的提示"));
    QTRY_COMPARE(scene.Hint(), QStringLiteral("上一课的提示"));

    scene.panel->ForgetLesson();
    QVERIFY(!scene.panel->IsEntered());
    // These checks poll, so the rows and dialogs may be removed later rather than at once.
    QTRY_VERIFY(scene.list->findChildren<ImMessage*>().isEmpty());
    QCOMPARE(scene.OverlayRows(), 0);
    QTRY_VERIFY(scene.window.findChildren<AskDlg*>().isEmpty());
}

// Without a chat client, leaving returns false. Closing if entered and sending a custom message
// change nothing seen, so the panel still counts as entered.
void TestPlayerChatPanel::withoutAChatClientNothingIsLeft()
{
    Scene scene;
    scene.panel->OnLoginSuccess();
    // The window closes the main window itself then.
    QVERIFY(!scene.panel->LeaveAndCloseMainWindow());
    scene.panel->LeaveAndCloseWindowIfEntered();
    scene.panel->SendCustom(R"({"action":"request"})");
    QVERIFY(scene.panel->IsEntered());
}

QTEST_MAIN(TestPlayerChatPanel)
#include "tst_playerchatpanel.moc"
