// The chat widgets in real windows: chat items beside the video (name, badge,
// time, a bubble that grows with its text), the full-screen overlay of one-line
// bubbles with its return-to-newest button, and the online members' popup.
// Chat-room texts are shown as plain text throughout.
#include "ChatReturnBottomBtn.h"
#include "CustomWheelListWidget.h"
#include "FullImMessage.h"
#include "ImMessage.h"
#include "OnLine.h"
#include "OnlineList.h"
#include "RecordingOwner.h"
#include "TransparentChatWid.h"
#include "WidgetProbe.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

// Registers OnlineMember with the meta-type system so that QVector<OnlineMember> can serve as a
// QTest data column in the online-list test.
Q_DECLARE_METATYPE(OnlineMember)

namespace {

// The tint that only the user's own messages are expected to carry; the chat-item test looks for
// it in the own bubble and expects it to be absent from another member's bubble.
const QColor kTeal(29, 169, 162);
// Rich-text markup with bold, an entity, an image and a link; every widget it is fed to must show
// these characters literally, never rendered.
const QString kMarkup = QStringLiteral("<b>粗体</b> &amp; <img src=\"x.png\"> <a href=\"http://127.0.0.1/\">链接</a>");

// Looks the bubble up by object name; a null result means the widget's structure changed, and the
// tests that dereference it would crash.
QTextEdit* Bubble(ImMessage& item)
{
    return item.findChild<QTextEdit*>(QStringLiteral("msgContent"));
}

// Finds a named QLabel inside any widget; the chat tests use it for the name, time, badge and text
// labels.
QLabel* Label(QWidget& widget, const char* name)
{
    return widget.findChild<QLabel*>(QLatin1String(name));
}

// Turns the wheel over the list by notches (positive: towards the top).
void Wheel(QAbstractScrollArea* list, int notches)
{
    QWidget* viewport = list->viewport();
    const QPoint local = viewport->rect().center();
    QWheelEvent event(local, viewport->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

// The overlay's list is found by its object name and is used through the QListWidget interface.
QListWidget* MsgList(TransparentChatWid& overlay)
{
    return overlay.findChild<CustomWheelListWidget*>(QStringLiteral("msgList"));
}

ChatReturnBottomBtn* ReturnButton(TransparentChatWid& overlay)
{
    // Takes the first return button found under the overlay, so the overlay is expected to hold
    // exactly one.
    return overlay.findChild<ChatReturnBottomBtn*>();
}

// Collects the text of every row in order; it assumes each row's item widget is a FullImMessage,
// otherwise the cast yields null.
QStringList BubbleTexts(TransparentChatWid& overlay)
{
    QStringList texts;
    QListWidget* list = MsgList(overlay);
    for (int i = 0; i < list->count(); ++i)
        texts << qobject_cast<FullImMessage*>(list->itemWidget(list->item(i)))->Text();
    return texts;
}

// Builds one entry per row in the form "name/account", with "*" appended when the badge label is
// not hidden. isHidden is used instead of isVisible so the result is correct even for a list that
// was never shown.
QStringList RowNames(const OnlineList& list)
{
    QStringList names;
    for (OnLine* row : list.Rows())
        names << row->findChild<QLabel*>(QStringLiteral("userName"))->text() + QLatin1Char('/') +
                     QString::fromStdString(row->Account()) +
                     (row->findChild<QLabel*>(QStringLiteral("logo"))->isHidden() ? QString() : QStringLiteral("*"));
    return names;
}

}  // namespace

class TestChatWidgets : public QObject {
    Q_OBJECT
private slots:
    // The call watch is installed once for the run and reset before each test; cleanup then fails
    // any test during which it recorded a problem.
    void initTestCase() { CallWatch::Install(); }
    void init() { CallWatch::Reset(); }
    void cleanup() { QVERIFY(CallWatch::CallProblems().isEmpty()); }

    void chatItem_showsTextsPlainAndGrowsWithText_data();
    void chatItem_showsTextsPlainAndGrowsWithText();
    void chatItem_ownMessageIsTeal();
    void bubble_widthFollowsTextUpTo250_data();
    void bubble_widthFollowsTextUpTo250();
    void overlay_linesAreNameAndTextPlainAndOwnIsHighlighted();
    void overlay_followsNewestUntilScrolledUpAndButtonLeadsBack();
    void overlay_clearFreesItsBubblesAndCloseDeletesIt();
    void onlineList_membersRowsAndBadge_data();
    void onlineList_membersRowsAndBadge();
    void onlineList_removeTakesFirstRowOfAccountOnly();
    void screenshots();
};

void TestChatWidgets::chatItem_showsTextsPlainAndGrowsWithText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("teacher");
    // "taller" is judged against a separate item that holds a single one-character line.
    QTest::addColumn<bool>("taller");  // than a one-line item
    QTest::newRow("short") << QStringLiteral("王老师") << QStringLiteral("同学们好") << true << false;
    QTest::newRow("several lines") << QStringLiteral("学生甲") << QStringLiteral("第一行\n第二行\n第三行\n第四行")
                                   << false << true;
    // 120 copies of one wide character, far more than one bubble line holds, so the text has to
    // wrap.
    QTest::newRow("long, wraps") << QStringLiteral("学生乙") << QString(120, QChar(0x5B57)) << false << true;
    QTest::newRow("emoji") << QStringLiteral("😀同学") << QStringLiteral("好的 👍🏽🎉") << false << false;
    QTest::newRow("markup shown literally") << QStringLiteral("<i>名</i>") << kMarkup << false << true;
    // Empty text is expected to produce a bubble of the same height as a single line.
    QTest::newRow("empty") << QStringLiteral("学生丙") << QString() << false << false;
}

void TestChatWidgets::chatItem_showsTextsPlainAndGrowsWithText()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, teacher);
    QFETCH(bool, taller);
    ImMessage item;
    item.show();
    QVERIFY(QTest::qWaitForWindowExposed(&item));
    QTextEdit* bubble = Bubble(item);
    QVERIFY(bubble->isReadOnly());
    QCOMPARE(bubble->contextMenuPolicy(), Qt::NoContextMenu);
    // Before any message is set, the bubble is expected to be 5 px tall.
    QCOMPARE(bubble->height(), 5);

    // A fixed local time, so the expected "month-day hour:minute" label is known in advance.
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5));
    // The arguments are name, seconds since the epoch (narrowed to int), text, whether the sender
    // is the teacher, and whether the message is the user's own.
    item.SetMessage(name.toStdString(), static_cast<int>(when.toSecsSinceEpoch()), text.toStdString(), teacher, false);
    QCOMPARE(item.Message(), text);
    QCOMPARE(bubble->toPlainText(), text);
    QCOMPARE(Label(item, "userName")->text(), name);
    QCOMPARE(Label(item, "userName")->textFormat(), Qt::PlainText);
    QCOMPARE(Label(item, "timeLab")->text(), QStringLiteral("03-07 09:05"));
    QCOMPARE(!Label(item, "logo")->isHidden(), teacher);
    // The bubble's height is the document height plus the same 5 px it had when empty.
    QCOMPARE(bubble->height(), static_cast<int>(bubble->document()->size().height() + 5));
    // The player sizes the list row by the item's size hint right away: it must
    // already hold the name row, the 17 px gap and the whole bubble.
    QVERIFY(item.sizeHint().height() >= Label(item, "userName")->sizeHint().height() + 17 + bubble->height());

    // Against a one-line item: more lines make a taller bubble.
    ImMessage oneLine;
    oneLine.show();
    QVERIFY(QTest::qWaitForWindowExposed(&oneLine));
    // Time zero is enough here, since only the bubble height of this item is compared.
    oneLine.SetMessage("学生", 0, "一", false, false);
    if (taller)
        QVERIFY(bubble->height() > Bubble(oneLine)->height());
    else
        QCOMPARE(bubble->height(), Bubble(oneLine)->height());
}

void TestChatWidgets::chatItem_ownMessageIsTeal()
{
    ImMessage own;
    ImMessage other;
    // Both items are exposed before their messages are set, so the grabs below capture rendered
    // pixels.
    for (ImMessage* item : {&own, &other}) {
        item->show();
        QVERIFY(QTest::qWaitForWindowExposed(item));
    }
    own.SetMessage("我", 0, "自己的消息", false, true);
    other.SetMessage("别人", 0, "别人的消息", false, false);
    QVERIFY(probe::HasColour(probe::Grab(Bubble(own)), kTeal, QRect(), 4));
    QVERIFY(!probe::HasColour(probe::Grab(Bubble(other)), kTeal, QRect(), 4));
}

void TestChatWidgets::bubble_widthFollowsTextUpTo250_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << QStringLiteral("张三: 好");
    QTest::newRow("emoji") << QStringLiteral("李四: 👍🏽🎉");
    QTest::newRow("markup") << QStringLiteral("王五: ") + kMarkup;
    QTest::newRow("wider than 250") << QStringLiteral("赵六: ") + QString(40, QChar(0x5B57));
}

void TestChatWidgets::bubble_widthFollowsTextUpTo250()
{
    QFETCH(QString, text);
    // Inside another widget, as in the overlay's list (a window would grow to
    // its layout's minimum whatever its maximum says).
    QWidget holder;
    holder.resize(300, 200);
    // The bubble is owned by the holder and is deleted along with it.
    auto* bubblePtr = new FullImMessage(&holder);
    FullImMessage& bubble = *bubblePtr;
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    QLabel* label = Label(bubble, "msgContent");
    // Measured before SetText, this gives the height of the label's initial single line.
    const int oneLineHeight = label->sizeHint().height();
    bubble.SetText(text);
    QCOMPARE(bubble.Text(), text);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    const int textWidth = label->fontMetrics().horizontalAdvance(text);
    // The width is the text's advance plus 23, capped at 250. For example, an advance of 100 gives
    // 123, while an advance of 300 gives 250.
    QCOMPARE(label->width(), qMin(textWidth + 23, 250));
    if (textWidth + 23 > 250)
        QVERIFY(label->heightForWidth(250) > oneLineHeight);  // wraps instead of widening
    // The whole label shows beside its 14 px margin.
    bubble.adjustSize();
    // The label starts 14 px in, and QRect::right is inclusive, so a 123 px label ends at 136.
    QCOMPARE(label->geometry().right(), 14 + label->width() - 1);
    QVERIFY(label->geometry().right() < bubble.width());
}

void TestChatWidgets::overlay_linesAreNameAndTextPlainAndOwnIsHighlighted()
{
    TransparentChatWid overlay;
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    overlay.AddMessage("王老师", "<b>重点</b>", false);
    overlay.AddMessage("我", "收到 👍", true);
    // A name and text containing %1/%2 check that lines are joined without QString::arg
    // substitution.
    overlay.AddMessage("%2", "%1 不被替换", false);
    QCOMPARE(BubbleTexts(overlay), (QStringList{QStringLiteral("王老师: <b>重点</b>"), QStringLiteral("我: 收到 👍"),
                                                QStringLiteral("%2: %1 不被替换")}));
    QListWidget* list = MsgList(overlay);
    auto* other = qobject_cast<FullImMessage*>(list->itemWidget(list->item(0)));
    auto* own = qobject_cast<FullImMessage*>(list->itemWidget(list->item(1)));
    QCOMPARE(Label(*other, "msgContent")->textFormat(), Qt::PlainText);
    const QImage ownImage = probe::Grab(Label(*own, "msgContent"));
    const QImage otherImage = probe::Grab(Label(*other, "msgContent"));
    // rgba(29,169,162,0.5) over nothing: a teal tint only the own line carries.
    const auto tealish = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) > 60 && qGreen(p) > qRed(p) + 40)
                    return true;
            }
        return false;
    };
    QVERIFY(tealish(ownImage));
    QVERIFY(!tealish(otherImage));
}

void TestChatWidgets::overlay_followsNewestUntilScrolledUpAndButtonLeadsBack()
{
    TransparentChatWid overlay;
    // A fixed size with 30 rows guarantees that the list overflows and gets a non-zero scroll
    // range.
    overlay.resize(278, 350);
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    QListWidget* list = MsgList(overlay);
    QScrollBar* bar = list->verticalScrollBar();
    ChatReturnBottomBtn* button = ReturnButton(overlay);
    QVERIFY(button->isHidden());
    QCOMPARE(button->size(), QSize(78, 28));

    for (int i = 0; i < 30; ++i)
        overlay.AddMessage("学生", QStringLiteral("第%1条").arg(i).toStdString(), false);
    // Once for all of them, when the event loop runs.
    QTRY_VERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(button->isHidden());

    // Scrolled up: the button shows in the list's lower right corner and new
    // bubbles leave the list where the student put it.
    Wheel(list, 3);
    QVERIFY(bar->value() < bar->maximum());
    QVERIFY(button->isVisible());
    // Both bottomRight values are inclusive, so adding one puts the button's outer corner exactly
    // at the list's lower-right corner in overlay coordinates.
    QCOMPARE(button->geometry().bottomRight() + QPoint(1, 1), QPoint(list->width(), list->height()) + list->pos());
    const int where = bar->value();
    overlay.AddMessage("学生", "新消息", false);
    // FollowBottom must leave a scrolled-up list alone; the short wait gives any deferred scroll a
    // chance to run before the position is compared.
    overlay.FollowBottom();
    QTest::qWait(50);
    QCOMPARE(bar->value(), where);
    QVERIFY(button->isVisible());
    probe::SaveShot(&overlay, QStringLiteral("transparentchat_scrolledup"));

    // The click lands at the centre of the 78×28 button, and the jump to the bottom is expected to
    // happen synchronously.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(39, 14));
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(button->isHidden());
    overlay.AddMessage("学生", "再一条", false);
    // Following a new message happens through the event loop, hence the retrying compare.
    QTRY_COMPARE(bar->value(), bar->maximum());

    // Scrolled up and told to hide the button, the list follows again.
    Wheel(list, 2);
    QVERIFY(button->isVisible());
    // Once the button is hidden, FollowBottom scrolls to the bottom synchronously even though the
    // list had been scrolled up.
    overlay.HideReturnButton();
    overlay.FollowBottom();
    QCOMPARE(bar->value(), bar->maximum());
    Wheel(list, 2);
    // ScrollToBottom is expected both to reach the maximum and to hide the button.
    overlay.ScrollToBottom();
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(button->isHidden());
}

void TestChatWidgets::overlay_clearFreesItsBubblesAndCloseDeletesIt()
{
    QWidget holder;
    // The QPointer reveals the deletion later on. Although the overlay has a parent, it is
    // expected to be its own window.
    QPointer<TransparentChatWid> overlay = new TransparentChatWid(&holder);
    QVERIFY(overlay->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(overlay->isWindow());
    overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(overlay));
    for (int i = 0; i < 20; ++i)
        overlay->AddMessage("学生", "消息", false);
    QScrollBar* bar = MsgList(*overlay)->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
    Wheel(MsgList(*overlay), 3);
    QVERIFY(ReturnButton(*overlay)->isVisible());
    overlay->Clear();
    QCOMPARE(MsgList(*overlay)->count(), 0);
    QVERIFY(ReturnButton(*overlay)->isHidden());
    // The cleared bubbles go with their rows: an overlay kept across lessons does
    // not pile them up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(overlay->findChildren<FullImMessage*>().isEmpty());

    overlay->AddMessage("学生", "消息", false);
    QCOMPARE(overlay->findChildren<FullImMessage*>().size(), 1);
    // With WA_DeleteOnClose, close queues a deferred delete; after the flush, the QPointer must be
    // null and the holder no longer owns it.
    overlay->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(overlay.isNull());
}

void TestChatWidgets::onlineList_membersRowsAndBadge_data()
{
    QTest::addColumn<QVector<OnlineMember>>("members");
    QTest::addColumn<QStringList>("rows");  // name/account, "*" for the badge
    QTest::newRow("online members in order, teacher marked")
        << QVector<OnlineMember>{{"t1", "王老师", 1}, {"s1", "学生甲", 1}, {"s2", "<b>学生乙</b>", 3}}
        << QStringList{"王老师/t1*", "学生甲/s1", "<b>学生乙</b>/s2"};
    QTest::newRow("offline members get no row")
        << QVector<OnlineMember>{{"s1", "学生甲", 0}, {"t1", "王老师", 1}, {"s2", "学生乙", 0}}
        << QStringList{"王老师/t1*"};
    QTest::newRow("only offline: empty") << QVector<OnlineMember>{{"s1", "学生甲", 0}, {"s2", "学生乙", 0}}
                                         << QStringList();
    QTest::newRow("teacher account compared exactly")
        << QVector<OnlineMember>{{"T1", "大写", 1}, {"t1 ", "带空格", 1}} << QStringList{"大写/T1", "带空格/t1 "};
    QVector<OnlineMember> crowd;
    QStringList firstRows;
    // 30 members beyond capacity; only the first kMaxRows, in their given order, are expected to
    // get rows.
    for (int i = 0; i < OnlineList::kMaxRows + 30; ++i) {
        const std::string account = "s" + std::to_string(i);
        crowd.push_back({account, "学生", 1});
        if (i < OnlineList::kMaxRows)
            firstRows << QStringLiteral("学生/") + QString::fromStdString(account);
    }
    QTest::newRow("more members than the popup holds: the first ones") << crowd << firstRows;
}

void TestChatWidgets::onlineList_membersRowsAndBadge()
{
    QFETCH(QVector<OnlineMember>, members);
    QFETCH(QStringList, rows);
    QWidget holder;
    holder.resize(300, 400);
    auto* list = new OnlineList(&holder);
    holder.show();
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    // A row added before Clear checks that Clear removes earlier rows, so SetMembers starts from
    // an empty popup.
    list->AddMember("old", "上一节课的人", "t1");
    list->Clear();
    QVERIFY(list->Rows().isEmpty());
    list->SetMembers(members, "t1");
    QCOMPARE(RowNames(*list), rows);
    // A member entering a full popup gets no row either.
    list->AddMember("late", "后来的人", "t1");
    // One more row unless the popup is already full. Three rows become 4, an empty popup gets 1,
    // and a full crowd stays at kMaxRows.
    QCOMPARE(list->Rows().size(), qMin(rows.size() + 1, int(OnlineList::kMaxRows)));
    for (OnLine* row : list->Rows())
        QCOMPARE(row->findChild<QLabel*>(QStringLiteral("userName"))->textFormat(), Qt::PlainText);
}

void TestChatWidgets::onlineList_removeTakesFirstRowOfAccountOnly()
{
    OnlineList list;
    list.AddMember("s1", "学生甲", "t1");
    list.AddMember("t1", "王老师", "t1");
    list.AddMember("s1", "学生甲（又进来）", "t1");
    list.AddMember("s2", "学生乙", "t1");
    QCOMPARE(RowNames(list), (QStringList{"学生甲/s1", "王老师/t1*", "学生甲（又进来）/s1", "学生乙/s2"}));
    // A guard on the first s1 row shows that the removed row itself is deleted, through deferred
    // deletion, not merely hidden.
    QPointer<OnLine> first = list.Rows().first();
    list.RemoveMember("s1");
    QCOMPARE(RowNames(list), (QStringList{"王老师/t1*", "学生甲（又进来）/s1", "学生乙/s2"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    // An unknown account, and an account that differs only in case, remove nothing.
    list.RemoveMember("nobody");
    list.RemoveMember("S2");
    QCOMPARE(list.Rows().size(), 3);
    // The second removal takes the re-entered s1 row; the third finds no s1 row and changes
    // nothing.
    list.RemoveMember("s1");
    list.RemoveMember("s1");
    QCOMPARE(RowNames(list), (QStringList{"王老师/t1*", "学生乙/s2"}));
}

void TestChatWidgets::screenshots()
{
    // The chat list beside the video, as the player fills it.
    QWidget chat;
    chat.resize(249, 520);
    auto* column = new QVBoxLayout(&chat);
    column->setContentsMargins(0, 0, 0, 0);
    auto* list = new CustomWheelListWidget(&chat);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(list);
    chat.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chat));
    const int now = static_cast<int>(QDateTime(QDate(2026, 3, 7), QTime(19, 30)).toSecsSinceEpoch());
    struct Line {
        const char* name;
        QString text;
        bool teacher;
        bool own;
    };
    const Line lines[] = {{"王老师", QStringLiteral("同学们好，今天讲分数的加减法"), true, false},
                          {"学生甲", QStringLiteral("老师好 👋"), false, false},
                          {"<b>学生乙</b>", kMarkup, false, false},
                          {"我", QStringLiteral("第一行\n第二行\n第三行"), false, true}};
    for (const Line& line : lines) {
        // Each item gets its message while shown and is then hidden before becoming an item
        // widget. The row's size hint is copied from the item, as the player does.
        auto* item = new ImMessage(list);
        item->show();
        item->SetMessage(line.name, now, line.text.toStdString(), line.teacher, line.own);
        item->hide();
        auto* row = new QListWidgetItem(list);
        row->setSizeHint(item->sizeHint());
        list->setItemWidget(row, item);
    }
    QTest::qWait(50);
    probe::SaveShot(&chat, QStringLiteral("chatlist"));

    // The overlay over a dark video, and the online list.
    QWidget video;
    video.resize(400, 420);
    video.setStyleSheet(QStringLiteral("background-color:rgb(20,40,70);"));
    video.show();
    TransparentChatWid overlay(&video);
    // Clearing the window flags turns the overlay into an ordinary child of the video, so the
    // video's screenshot includes it.
    overlay.setWindowFlags(Qt::Widget);
    overlay.move(10, 10);
    overlay.show();
    overlay.AddMessage("王老师", "看黑板", false);
    overlay.AddMessage("我", "好的，老师 👍", true);
    overlay.AddMessage("学生乙", QString(40, QChar(0x5B57)).toStdString(), false);
    overlay.AddMessage("学生丙", kMarkup.toStdString(), false);
    QVERIFY(QTest::qWaitForWindowExposed(&video));
    QTest::qWait(50);
    probe::SaveShot(&video, QStringLiteral("transparentchat"));

    // Three online members with t1 as the teacher, so the screenshot shows one badged row above
    // two plain ones.
    OnlineList online;
    online.SetMembers({{"t1", "王老师", 1}, {"s1", "学生甲", 1}, {"s2", "学生乙", 1}}, "t1");
    online.show();
    QVERIFY(QTest::qWaitForWindowExposed(&online));
    probe::SaveShot(&online, QStringLiteral("onlinelist"));
}

QTEST_MAIN(TestChatWidgets)
#include "tst_chatwidgets.moc"
