// The player's chat panel on real widgets without a chat client: the online
// count read from the members' list, the history accepted only while awaited,
// the answers to sends and the link's loss with the hints they show.
#include "AskDlg.h"
#include "ChatReturnBottomBtn.h"
#include "CustomWheelListWidget.h"
#include "ImMessage.h"
#include "OnlineList.h"
#include "PlayerChatPanel.h"
#include "TransparentChatWid.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const std::string kOwnAccount = "stu_own";
const std::string kTeacher = "tea_1";

nim_chatroom::ChatRoomMemberInfo Member(const std::string& account, int online)
{
    nim_chatroom::ChatRoomMemberInfo member;
    member.account = account;
    member.nick = account + "_nick";
    member.onlineState = online;
    return member;
}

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

// The window's chat widgets, as the player lays them out.
struct Scene {
    QWidget window;
    QPlainTextEdit* input = new QPlainTextEdit(&window);
    QLabel* count = new QLabel(&window);
    QWidget* chatTop = new QWidget(&window);
    QWidget* onlineRow = new QWidget(&window);
    QWidget* chatView = new QWidget(&window);
    CustomWheelListWidget* list = new CustomWheelListWidget(chatView);
    OnlineList* online = new OnlineList(&window);
    TransparentChatWid* overlay = new TransparentChatWid(&window);
    ChatReturnBottomBtn* returnBottom = new ChatReturnBottomBtn(chatView);
    std::unique_ptr<PlayerChatPanel> panel;

    Scene()
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(chatTop);
        column->addWidget(onlineRow);
        column->addWidget(chatView, 1);
        column->addWidget(input);
        column->addWidget(count);
        (new QVBoxLayout(chatView))->addWidget(list);
        PlayerChatPanel::Widgets widgets;
        widgets.window = &window;
        widgets.input = input;
        widgets.onlineCount = count;
        widgets.list = list;
        widgets.chatView = chatView;
        widgets.onlineRow = onlineRow;
        widgets.chatTop = chatTop;
        widgets.online = online;
        widgets.overlay = overlay;
        widgets.returnBottom = returnBottom;
        panel = std::make_unique<PlayerChatPanel>(widgets);
        ImInfo im;
        im.account = kOwnAccount;
        im.teacher_account = kTeacher;
        im.chatroomId = "room_1";
        panel->SetRoom(im, "自己");
        window.resize(320, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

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
};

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
    QTest::newRow("a member leaving without a row does not count down")
        << 1 << 0 << Notices{Notice(kMemberLeft, "never_here", {"never_here"}), Notice(kMemberLeft, "m_0", {"m_0"})}
        << QStringLiteral("0");
    QTest::newRow("other notifications change nothing")
        << 2 << 0 << Notices{Notice(kMemberMuted, "m_0", {"m_0"})} << QStringLiteral("2");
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
    QCOMPARE(scene.count->text(), QString::number(online));
    for (const nim_chatroom::ChatRoomNotification& notice : notices)
        scene.panel->OnNotification(notice);
    QCOMPARE(scene.count->text(), shown);
    QCOMPARE(scene.online->OnlineCount(), shown.toInt());
}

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
    QTest::newRow("other failure") << int(nim::code::kTimeout) << QStringLiteral("聊天室发送消息失败, 错误码: 408");
}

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
    QTRY_COMPARE(scene.window.findChildren<AskDlg*>().size(), 1);
}

void TestPlayerChatPanel::lostLinkUnlocksTheInput()
{
    Scene scene;
    scene.input->setEnabled(false);
    scene.panel->OnDisconnect();
    QTRY_COMPARE(scene.Hint(), QStringLiteral("交流区断开,正在重连..."));
    // No send was under way: the input stays as it was.
    QVERIFY(!scene.input->isEnabled());
}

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

QTEST_MAIN(TestPlayerChatPanel)
#include "tst_playerchatpanel.moc"
