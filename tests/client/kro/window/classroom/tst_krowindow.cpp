// The classroom window in a real window under Xvfb, against the school stand-in's
// classroom service (the test acts as the teacher and as another student) with
// the board page in a real render process: the join road and its failures, the
// close road, forced sign-out, signature expiry, the class ending, every teacher
// control message received and sent, the board tools with board sync, the
// audio/video controls and tiles, the group chat and the homework notices.

#include "BoundedChatList.h"
#include "ClassroomVideoStrip.h"
#include "KROManager.h"
#include "KroWindow.h"
#include "LogRecorder.h"
#include "PBarSliderPlus.h"
#include "SchoolStandin.h"
#include "web/WebPaths.h"
#include "TipDlg.h"
#include "VideoRender.h"
#include "ExternalWindow.h"
#include "HomeWorkListWid.h"
#include "KroImMessage.h"
#include "MaskBackWid.h"
#include "OutsideText.h"
#include "../WindowTestSupport.h"
#include "AvViewFrames.h"
#include "ScreenPixels.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

const std::string kStudent = "student_w1";
const std::string kTeacher = "teacher_w1";
const std::string kOther = "student_w2";
constexpr int32_t kSdkAppId = 1400000001;
constexpr int kJoinWaitMs = testsupport::kWaitLimitMs;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QByteArray Json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The X parent of a window, 0 when it cannot be asked.
uint32_t XParentOf(uint32_t window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    uint32_t parent = 0;
    if (xcb_connection_has_error(connection) == 0) {
        if (xcb_query_tree_reply_t* reply =
                xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr)) {
            parent = reply->parent;
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return parent;
}

// The size of a window as the X server has it.
QSize XSizeOf(uint32_t window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    QSize size;
    if (xcb_connection_has_error(connection) == 0) {
        if (xcb_get_geometry_reply_t* reply =
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr)) {
            size = QSize(reply->width, reply->height);
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return size;
}

// The icon of a button as an image, to compare with a picture of the resources.
QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage PictureImage(const char* name)
{
    return IconImage(QIcon(QStringLiteral(":/kro/Resources/kro/") + QLatin1String(name)));
}

}  // namespace

class TestKroWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void joinShowsBoardAndTeacherTile();
    void joinFailures_data();
    void joinFailures();
    void signInWhileTheLastSignOutIsUnanswered();
    void joinTimeOutFollowsTheJoinWithoutTheOverlay_data();
    void joinTimeOutFollowsTheJoinWithoutTheOverlay();
    void closeRoad_data();
    void closeRoad();
    void forcedSignOutAndSignatureExpiry_data();
    void forcedSignOutAndSignatureExpiry();
    void classroomDestroyedLeaves();
    void teacherControlReceived_data();
    void teacherControlReceived();
    void malformedControlIgnored_data();
    void malformedControlIgnored();
    void getOutCountsDown();
    void cameraRequestAndAnnouncements();
    void boardToolsAndBoardSync();
    void boardEvents_data();
    void boardEvents();
    void chromeDragAndPanels();
    void windowButtonsOfTheChatPanel_data();
    void windowButtonsOfTheChatPanel();
    void microphoneAndSpeaker();
    void tilesPopOutAndQuit();
    void popOutAndRestoreByClicks();
    void audioVideoStormShowsOneReminder_data();
    void audioVideoStormShowsOneReminder();
    void teacherDrawsAgainAfterComingBack_data();
    void teacherDrawsAgainAfterComingBack();
    void cameraWithdrawnWhileStartingStaysOff();
    void classmatesForgedTipsChangeNothing_data();
    void classmatesForgedTipsChangeNothing();
    void chatBothWays();
    void longUserListAndChatFloodStayBounded();
    void hugeMemberNameIsCut();
    void homeworkNotifiesTeacher();
    void screenshots();

private:
    classroom::ClassroomService& service() { return standin_.Classroom(); }
    ClassEntryInfo Entry(const std::string& roomId) const;
    KroWindow* Open(const std::string& roomId = std::string());
    bool Joined() const;
    KroWindow* Join();
    void Teacher(const QJsonObject& payload);
    void As(const std::string& sender, const QJsonObject& payload);
    // Custom data objects that the student sent to the group since `from`.
    std::vector<QJsonObject> SentControls(size_t from = 0) const;
    QJsonObject BoardState() const;
    VideoRender* TileOf(const QString& userId) const;
    QWidget* Child(const char* name) const;
    template <typename T>
    T* Child(const char* name) const
    {
        return window_ ? window_->findChild<T*>(QLatin1String(name)) : nullptr;
    }

    QTemporaryDir data_;
    school::SchoolStandin standin_;
    QPointer<KroWindow> window_;
    int32_t nextClassId_ = 7401;
    std::string groupId_;
};

void TestKroWindow::initTestCase()
{
    QVERIFY(data_.isValid());
    qputenv("XDG_DATA_HOME", data_.path().toUtf8());
    QVERIFY(standin_.Start());
    qputenv("CLASSVUE_WEB_BASE_URL", standin_.BaseUrl().toUtf8());
    qputenv("CLASSVUE_CLASSROOM_ADDRESS", standin_.ClassroomAddress().toUtf8());
    qputenv("CLASSVUE_BOARD_PAGE_HOST", standin_.BaseUrl().toUtf8());
    qputenv("CLASSVUE_RECORD_HOST", standin_.Record().Host().toUtf8());
    qputenv("CLASSVUE_CA_FILE", standin_.Record().CaFile().toUtf8());
    qputenv("CLASSVUE_NTP_SERVER", standin_.Ntp().Server().toUtf8());
    service().SignIn(kTeacher);
    service().SignIn(kOther);
    bool initialised = false;
    GetKROManager()->Init(kSdkAppId, [&](KROModule, int32_t code, const std::string&) { initialised = code == 0; });
    QVERIFY(initialised);
}

void TestKroWindow::cleanupTestCase()
{
    GetKROManager()->Uninit(KROCallback());
    standin_.Stop();
}

void TestKroWindow::init()
{
    groupId_ = std::to_string(nextClassId_++);
    QCOMPARE(service().CreateGroup(kTeacher, groupId_), 0);
    QCOMPARE(service().JoinGroup(kOther, groupId_), 0);
}

void TestKroWindow::cleanup()
{
    service().ReleaseHeld();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->done(0);
    }
    if (window_) {
        window_->close();
        QTRY_VERIFY_WITH_TIMEOUT(window_.isNull(), testsupport::kWaitLimitMs);
    }
    // The window signed out on its way out; the next test signs in afresh.
    QTRY_VERIFY_WITH_TIMEOUT(GetKROManager()->GetBoardController() == nullptr, testsupport::kWaitLimitMs);
    QTest::qWait(200);
}

ClassEntryInfo TestKroWindow::Entry(const std::string& roomId) const
{
    ClassEntryInfo entry;
    entry.qvinInfo.userSig = const_cast<TestKroWindow*>(this)->service().MakeUserSig(kStudent);
    entry.qvinInfo.userID = kStudent;
    entry.qvinInfo.userName = "小明";
    entry.qvinInfo.roomID = roomId.empty() ? groupId_ : roomId;
    entry.qvinInfo.teacheUserID = kTeacher;
    entry.qvinInfo.uphoto = "";
    return entry;
}

KroWindow* TestKroWindow::Open(const std::string& roomId)
{
    // The course name as the web service may send it, with direction controls.
    window_ = new KroWindow(QStringLiteral("uid-1"), QStringLiteral("\u202E二年级数学\u061C"), Entry(roomId),
                            QStringLiteral("1041"), QStringLiteral("18:00"), QStringLiteral("19:00"));
    window_->move(20, 20);
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_))
        return nullptr;
    return window_;
}

bool TestKroWindow::Joined() const
{
    return window_ && GetKROManager()->GetBoardController() != nullptr && TileOf(Q(kStudent)) != nullptr;
}

KroWindow* TestKroWindow::Join()
{
    const size_t sentBefore = service().SentMessages(kStudent).size();
    if (!Open())
        return nullptr;
    window_->EnterClassroom();
    if (!QTest::qWaitFor([this] { return Joined(); }, kJoinWaitMs))
        return nullptr;
    // The announcement has reached the service, so what a test counts next is its own.
    if (!QTest::qWaitFor([&] { return !SentControls(sentBefore).empty(); }, 10000))
        return nullptr;
    // The board's readiness and its history complete the picture.
    QTest::qWait(300);
    return window_;
}

void TestKroWindow::As(const std::string& sender, const QJsonObject& payload)
{
    QCOMPARE(service().SendCustom(sender, 2, groupId_, Json(payload).toStdString()), 0);
}

void TestKroWindow::Teacher(const QJsonObject& payload)
{
    As(kTeacher, payload);
}

std::vector<QJsonObject> TestKroWindow::SentControls(size_t from) const
{
    std::vector<QJsonObject> found;
    const std::vector<std::string> sent = const_cast<TestKroWindow*>(this)->service().SentMessages(kStudent);
    for (size_t i = from; i < sent.size(); ++i) {
        const QJsonObject message = QJsonDocument::fromJson(QByteArray::fromStdString(sent[i])).object();
        for (const QJsonValue& value : message.value("message_elem_array").toArray()) {
            const QJsonObject element = value.toObject();
            if (element.value("elem_type").toInt() != 3 || !element.value("custom_elem_ext").toString().isEmpty())
                continue;
            // Sent as styled text: parsed, never compared as bytes.
            QJsonParseError error{};
            const QJsonDocument data =
                QJsonDocument::fromJson(element.value("custom_elem_data").toString().toUtf8(), &error);
            if (error.error == QJsonParseError::NoError && data.isObject())
                found.push_back(data.object());
        }
    }
    return found;
}

QJsonObject TestKroWindow::BoardState() const
{
    SlatrixController* board = GetKROManager()->GetBoardController();
    if (board == nullptr)
        return QJsonObject();
    const char* text = board->CallExperimentalAPI("test.state()");
    return QJsonDocument::fromJson(QByteArray(text != nullptr ? text : "")).object();
}

VideoRender* TestKroWindow::TileOf(const QString& userId) const
{
    if (!window_)
        return nullptr;
    for (VideoRender* tile : window_->findChildren<VideoRender*>()) {
        if (tile->UserId() == userId)
            return tile;
    }
    return nullptr;
}

QWidget* TestKroWindow::Child(const char* name) const
{
    return Child<QWidget>(name);
}

// ---------------------------------------------------------------- join road

void TestKroWindow::joinShowsBoardAndTeacherTile()
{
    QVERIFY(Open());
    window_->EnterClassroom();
    // The form as the window starts it.
    QCOMPARE(window_->objectName(), QStringLiteral("KroWindow"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("小班课"));
    QVERIFY(window_->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(Child<QLabel>("classTimeLab")->text(), QStringLiteral("18:00-19:00"));
    QCOMPARE(Child<QLabel>("courseTitleLab")->text(), QStringLiteral("二年级数学"));
    QCOMPARE(Child<QPushButton>("leaveBtn")->text(), QStringLiteral("离开教室"));
    auto* mask = window_->findChild<MaskBackWid*>();
    QVERIFY(mask);
    QVERIFY(mask->isVisible());
    QCOMPARE(mask->MaskType(), 5);
    QVERIFY(!Child("pBarSliderPlus")->isEnabled());
    QVERIFY(!Child("penBtn")->isEnabled());
    QVERIFY(Child("cameraBtn")->isEnabled());

    QTRY_VERIFY_WITH_TIMEOUT(Joined(), kJoinWaitMs);
    QTRY_VERIFY(!mask->isVisible());
    QVERIFY(Child("pBarSliderPlus")->isEnabled());

    // The board's window lives inside the board page, at its size.
    SlatrixController* board = GetKROManager()->GetBoardController();
    const uint32_t view = board->GetBoardRenderView();
    QVERIFY(view != 0);
    auto* boardArea = Child("whiteBoardWid");
    QCOMPARE(XParentOf(view), static_cast<uint32_t>(boardArea->winId()));
    QTRY_COMPARE(XSizeOf(view), boardArea->size());

    // The teacher's tile and the student's own.
    VideoRender* teacher = TileOf(Q(kTeacher));
    QVERIFY(teacher);
    QVERIFY(teacher->IsTeacher());
    QCOMPARE(teacher->parentWidget()->size(), QSize(114, 90));
    VideoRender* own = TileOf(Q(kStudent));
    QVERIFY(own);
    QVERIFY(own->IsSelf());
    QVERIFY(!own->VideoActive());
    QVERIFY(service().AvMember(kStudent).inRoom);

    // The teacher hears the student's name.
    QTRY_VERIFY(!SentControls().empty());
    const QJsonObject report = SentControls().front();
    QCOMPARE(report.value("type").toString(), QStringLiteral("report name"));
    QCOMPARE(report.value("user_name").toString(), QStringLiteral("小明"));
    QCOMPARE(report.value("photo").toString(), QString());
    QCOMPARE(report.value("to_user_id").toString(), Q(kTeacher));
    QCOMPARE(report.size(), 4);

    // The board follows the window's size.
    window_->resize(1300, 760);
    QTRY_COMPARE(boardArea->width(), 1300 - 249 - 44);
    QTRY_COMPARE(XSizeOf(view), boardArea->size());
    QVERIFY(windowtest::SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                       QStringLiteral("KroWindow_resized")));
}

void TestKroWindow::joinFailures_data()
{
    QTest::addColumn<QString>("roomId");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("dialogAnswer");  // -1 cancel, 1 confirm; 0 no dialog
    QTest::addColumn<bool>("joinsAfterAll");
    QTest::newRow("room id not a number") << "12a"
                                          << "" << 0 << 0 << false;
    QTest::newRow("room id zero") << "0"
                                  << "" << 0 << 0 << false;
    QTest::newRow("room id above the signed range") << "2147483648"
                                                    << "" << 0 << 0 << false;
    QTest::newRow("teacher absent 10010, later") << ""
                                                 << "group_join" << 10010 << -1 << false;
    QTest::newRow("teacher absent 10015, enter again") << ""
                                                       << "group_join" << 10015 << 1 << true;
    QTest::newRow("other group-join failure") << ""
                                              << "group_join" << 10007 << 0 << false;
    QTest::newRow("room refuses entry") << ""
                                        << "av_enter" << -3308 << 0 << false;
}

void TestKroWindow::joinFailures()
{
    QFETCH(QString, roomId);
    QFETCH(QString, fault);
    QFETCH(int, code);
    QFETCH(int, dialogAnswer);
    QFETCH(bool, joinsAfterAll);
    if (!fault.isEmpty())
        service().FailNext(fault.toStdString(), code);
    testsupport::LogRecorder log;
    QStringList dialogs;
    windowtest::ModalAnswer<TipDlg> answer([&](TipDlg* dialog) {
        dialogs << dialog->findChild<QLabel*>(QStringLiteral("tipTitleLab"))->text();
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("confirmBtn"))->text(), QStringLiteral("重新进入"));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("cancelBtn"))->text(), QStringLiteral("稍后尝试"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(dialogAnswer == 1 ? "confirmBtn" : "cancelBtn"),
                          Qt::LeftButton);
    });
    // A failed join has nothing to quit: the window goes without waiting for a
    // sign-out, which the service here keeps unanswered.
    if (roomId.isEmpty() && !joinsAfterAll)
        service().HoldNext("im_logout");
    const size_t sentBefore = service().SentMessages(kStudent).size();
    QVERIFY(Open(roomId.toStdString()));
    QSignalSpy leaving(window_.data(), &KroWindow::RefreshStudentMainWidnowCourse);
    window_->EnterClassroom();
    if (joinsAfterAll) {
        QTRY_VERIFY_WITH_TIMEOUT(Joined(), kJoinWaitMs);
        QCOMPARE(dialogs, QStringList{QStringLiteral("老师不在教室")});
        QCOMPARE(leaving.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(leaving.count(), 1, kJoinWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(window_.isNull(), testsupport::kWaitLimitMs);
    QVERIFY(!log.Text().contains(QStringLiteral("Quit: ")));
    // The window signed out on its way: that sign-out reaches the service (after
    // the failed join's group quit) and is held there before it is let go.
    if (roomId.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(service().HeldCount() == 1, kJoinWaitMs);
    service().ReleaseHeld();
    QCOMPARE(leaving.count(), 1);
    QCOMPARE(dialogs.size(), dialogAnswer != 0 ? 1 : 0);
    QVERIFY(!GetKROManager()->GetBoardController());
    if (!roomId.isEmpty()) {
        // Refused before any sign-in, with the reason in the log.
        QVERIFY(log.Text().contains(QStringLiteral("names no class")));
        QCOMPARE(service().SentMessages(kStudent).size(), sentBefore);
    }
    const auto inGroup = [this] {
        const std::vector<std::string> members = service().GroupMembers(groupId_);
        return std::find(members.begin(), members.end(), kStudent) != members.end();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!inGroup(), testsupport::kWaitLimitMs);
}

// A window opened while the last one's sign-out is still unanswered signs in and
// joins; the late answer ends that sign-out only and leaves the student in class.
void TestKroWindow::signInWhileTheLastSignOutIsUnanswered()
{
    service().FailNext("av_enter", -3308);
    service().HoldNext("im_logout");
    QVERIFY(Open());
    window_->EnterClassroom();
    QTRY_VERIFY_WITH_TIMEOUT(window_.isNull(), kJoinWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(service().HeldCount() == 1, kJoinWaitMs);
    QVERIFY(!service().IsOnline(kStudent));

    testsupport::LogRecorder log;
    QVERIFY(Open());
    QSignalSpy leaving(window_.data(), &KroWindow::RefreshStudentMainWidnowCourse);
    QSignalSpy multiSpot(window_.data(), &KroWindow::MultiSpotLogin);
    window_->EnterClassroom();
    QTRY_VERIFY_WITH_TIMEOUT(Joined(), kJoinWaitMs);
    QVERIFY(log.Text().contains(QStringLiteral("Login res code: 0 ")));
    QVERIFY(!log.Text().contains(QStringLiteral("Login res code: 6023")));

    service().ReleaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(log.Text().contains(QStringLiteral("Logout: ")), testsupport::kWaitLimitMs);
    QVERIFY(service().IsOnline(kStudent));
    // The student's session still carries what the window sends.
    int sendCode = -1;
    const size_t sentBefore = service().SentMessages(kStudent).size();
    GetKROManager()->SendGroupCustomMessage("{\"type\":\"still here\"}",
                                            [&](KROModule, int32_t code, const std::string&) { sendCode = code; });
    QTRY_COMPARE_WITH_TIMEOUT(sendCode, 0, testsupport::kWaitLimitMs);
    QCOMPARE(service().SentMessages(kStudent).size(), sentBefore + 1);
    QVERIFY(Joined());
    QCOMPARE(leaving.count(), 0);
    QCOMPARE(multiSpot.count(), 0);
    const std::vector<std::string> members = service().GroupMembers(groupId_);
    QVERIFY(std::find(members.begin(), members.end(), kStudent) != members.end());
}

void TestKroWindow::joinTimeOutFollowsTheJoinWithoutTheOverlay_data()
{
    QTest::addColumn<bool>("beforeEntering");  // the overlay goes before EnterClassroom, else during the join
    QTest::newRow("overlay closed before entering") << true;
    QTest::newRow("overlay closed while joining") << false;
}

// The loading overlay is a window of its own that the window manager may close;
// the join time-out runs from the join's start to its result all the same.
void TestKroWindow::joinTimeOutFollowsTheJoinWithoutTheOverlay()
{
    QFETCH(bool, beforeEntering);
    QVERIFY(Open());
    QPointer<MaskBackWid> mask = window_->findChild<MaskBackWid*>();
    QVERIFY(mask);
    auto joinTimer = [this]() -> QTimer* {
        for (QTimer* timer : window_->findChildren<QTimer*>()) {
            if (timer->interval() == 120000)
                return timer;
        }
        return nullptr;
    };
    if (beforeEntering) {
        mask->close();
        QTRY_VERIFY(mask.isNull());
    } else {
        service().HoldNext("group_join");
    }
    window_->EnterClassroom();
    QVERIFY(joinTimer());
    QVERIFY(joinTimer()->isActive());
    if (!beforeEntering) {
        QTRY_VERIFY_WITH_TIMEOUT(service().HeldCount() == 1, kJoinWaitMs);
        mask->close();
        QTRY_VERIFY(mask.isNull());
        service().ReleaseHeld();
    }
    QTRY_VERIFY_WITH_TIMEOUT(Joined(), kJoinWaitMs);
    QVERIFY(joinTimer());
    QVERIFY(!joinTimer()->isActive());
}

void TestKroWindow::closeRoad_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("joined, online") << "joined";
    QTest::newRow("joined, service down") << "down";
    QTest::newRow("during sign-in") << "signIn";
    QTest::newRow("during the group join") << "groupJoin";
    QTest::newRow("during the room entry") << "room";
    QTest::newRow("closed twice quickly") << "twice";
}

void TestKroWindow::closeRoad()
{
    QFETCH(QString, when);
    if (when == QLatin1String("signIn"))
        service().HoldNext("im_login");
    else if (when == QLatin1String("groupJoin"))
        service().HoldNext("group_join");
    else if (when == QLatin1String("room"))
        service().HoldNext("av_enter");
    QVERIFY(Open());
    QSignalSpy leaving(window_.data(), &KroWindow::RefreshStudentMainWidnowCourse);
    window_->EnterClassroom();
    const bool joins = when == QLatin1String("joined") || when == QLatin1String("down") || when == "twice";
    if (joins)
        QTRY_VERIFY_WITH_TIMEOUT(Joined(), kJoinWaitMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(service().HeldCount() == 1, kJoinWaitMs);
    if (when == QLatin1String("room"))
        QTRY_VERIFY_WITH_TIMEOUT(GetKROManager()->GetBoardController() != nullptr, kJoinWaitMs);
    const std::uint16_t port = service().Port();
    if (when == QLatin1String("down"))
        service().Stop();

    QTest::mouseClick(Child<QPushButton>("leaveBtn"), Qt::LeftButton);
    QCOMPARE(leaving.count(), 1);
    if (when == QLatin1String("twice"))
        window_->close();
    if (when == QLatin1String("signIn")) {
        // Nothing joined: the window goes at once.
        QTRY_VERIFY(window_.isNull());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(window_.isNull(), testsupport::kWaitLimitMs);
    }
    service().ReleaseHeld();
    if (when == QLatin1String("down"))
        QVERIFY(service().Start(port));
    QTRY_VERIFY_WITH_TIMEOUT(!GetKROManager()->GetBoardController(), testsupport::kWaitLimitMs);
    // Late results found no window; the student is not left in the class.
    QTest::qWait(500);
    const std::vector<std::string> members = service().GroupMembers(groupId_);
    if (when != QLatin1String("down"))
        QVERIFY(std::find(members.begin(), members.end(), kStudent) == members.end());
    QVERIFY(!service().AvMember(kStudent).inRoom || when == QLatin1String("down"));
    QCOMPARE(leaving.count(), 1);
}

void TestKroWindow::forcedSignOutAndSignatureExpiry_data()
{
    QTest::addColumn<bool>("kicked");
    QTest::newRow("signed in elsewhere") << true;
    QTest::newRow("signature expired") << false;
}

void TestKroWindow::forcedSignOutAndSignatureExpiry()
{
    QFETCH(bool, kicked);
    QVERIFY(Join());
    QSignalSpy multiSpot(window_.data(), &KroWindow::MultiSpotLogin);
    QString title;
    QString button;
    windowtest::ModalAnswer<TipDlg> answer([&](TipDlg* dialog) {
        title = dialog->findChild<QLabel*>(QStringLiteral("tipTitleLab"))->text();
        button = dialog->findChild<QPushButton*>(QStringLiteral("confirmBtn"))->text();
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("cancelBtn"))->isVisible());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirmBtn")), Qt::LeftButton);
    });
    if (kicked)
        service().KickUser(kStudent);
    else
        service().ExpireSignature(kStudent);
    QTRY_VERIFY_WITH_TIMEOUT(!GetKROManager()->GetBoardController(), testsupport::kWaitLimitMs);
    if (kicked) {
        QTRY_COMPARE(multiSpot.count(), 1);
        QCOMPARE(title, QStringLiteral("你的账号在其他设备登录了！如不是本人操作，请确定后重启程序！"));
        QCOMPARE(button, QStringLiteral("10s后关闭"));
        return;
    }
    // The window ignores the notice and lives on: its board and room calls find
    // no board and do nothing.
    QTest::qWait(500);
    QVERIFY(window_);
    QCOMPARE(multiSpot.count(), 0);
    QVERIFY(!answer.Seen());
    window_->PaintToolBtnClicked(0);
    window_->PenWidthSlideChange(2);
    window_->ColorUpdate(1, 2, 3);
    window_->onSLXUndoStatusChanged(true);
    window_->resize(1200, 700);
    QTest::qWait(100);
    QVERIFY(window_);
}

void TestKroWindow::classroomDestroyedLeaves()
{
    QVERIFY(Join());
    QSignalSpy leaving(window_.data(), &KroWindow::RefreshStudentMainWidnowCourse);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(service().DismissGroup(groupId_));
    QTRY_COMPARE_WITH_TIMEOUT(leaving.count(), 1, testsupport::kWaitLimitMs);
    QVERIFY(clock.elapsed() >= 1400);
    QTRY_VERIFY_WITH_TIMEOUT(window_.isNull(), testsupport::kWaitLimitMs);
}

// ---------------------------------------------------------------- teacher control

void TestKroWindow::teacherControlReceived_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("to");      // "own", "all" or another id
    QTest::addColumn<QVariant>("check");  // invalid: no member
    QTest::addColumn<QString>("effect");
    QTest::newRow("whiteboard control true") << "whiteboard control"
                                             << "own" << QVariant(true) << "drawOn";
    QTest::newRow("whiteboard control number 1") << "whiteboard control"
                                                 << "own" << QVariant(1) << "drawOn";
    QTest::newRow("whiteboard control without check") << "whiteboard control"
                                                      << "own" << QVariant() << "drawOff";
    QTest::newRow("whiteboard control to all") << "whiteboard control"
                                               << "all" << QVariant(true) << "drawOff";
    QTest::newRow("camera control false") << "camera control"
                                          << "own" << QVariant(false) << "cameraOff";
    QTest::newRow("mic control false") << "mic control"
                                       << "own" << QVariant(false) << "micOff";
    QTest::newRow("switch screenshare") << "switch screenshare"
                                        << "all" << QVariant() << "screen";
    QTest::newRow("switch screenshare to own id") << "switch screenshare"
                                                  << "own" << QVariant() << "board";
    QTest::newRow("camera answer true") << "Is Can Open Camera"
                                        << "own" << QVariant(true) << "cameraStarts";
    QTest::newRow("camera answer false") << "Is Can Open Camera"
                                         << "own" << QVariant(false) << "limit";
    QTest::newRow("username") << "username"
                              << "all" << QVariant() << "tiles";
    QTest::newRow("username to someone else") << "username" << Q(kOther) << QVariant() << "noTiles";
    QTest::newRow("type in other case") << "Whiteboard Control"
                                        << "own" << QVariant(true) << "drawOff";
}

void TestKroWindow::teacherControlReceived()
{
    QFETCH(QString, type);
    QFETCH(QString, to);
    QFETCH(QVariant, check);
    QFETCH(QString, effect);
    QVERIFY(Join());
    QJsonObject payload{{"type", type}, {"to_user_id", to == QLatin1String("own") ? Q(kStudent) : to}};
    if (check.isValid())
        payload.insert("check", QJsonValue::fromVariant(check));
    if (type == QLatin1String("username")) {
        payload.insert(
            "user_list",
            QJsonArray{
                QJsonObject{{"user_id", Q(kStudent)}, {"user_name", "小明"}, {"is_video_active", false}, {"photo", ""}},
                QJsonObject{{"user_id", Q(kOther)},
                            {"user_name", "<b>小红</b>"},
                            {"is_video_active", false},
                            {"photo", "file:///etc/passwd"}},
                QJsonObject{{"user_id", Q(kTeacher)}, {"user_name", "t"}, {"is_video_active", false}, {"photo", ""}}});
    }
    if (type == QLatin1String("switch screenshare")) {
        service().EnterRoom(kTeacher, static_cast<uint32_t>(std::stoul(groupId_)));
        QTRY_VERIFY(service().PublishScreen(kTeacher, true));
    }

    // The same message from another student changes nothing.
    const QByteArray before = Child<QPushButton>("penBtn")->isEnabled() ? "on" : "off";
    As(kOther, payload);
    QTest::qWait(400);
    QVERIFY(!Child("penBtn")->isEnabled());
    QVERIFY(Child("cameraBtn")->isEnabled());
    QCOMPARE(Child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
    QVERIFY(!TileOf(Q(kOther)));
    QVERIFY(!QApplication::activeModalWidget());
    (void)before;

    QString dialogTitle;
    windowtest::ModalAnswer<TipDlg> answer([&](TipDlg* dialog) {
        dialogTitle = dialog->findChild<QLabel*>(QStringLiteral("tipTitleLab"))->text();
        dialog->done(1);
    });
    Teacher(payload);
    auto* pen = Child<QPushButton>("penBtn");
    SlatrixController* board = GetKROManager()->GetBoardController();
    if (effect == QLatin1String("drawOn")) {
        QTRY_VERIFY(pen->isEnabled());
        QVERIFY(Child("penWidthSlider")->isEnabled());
        QVERIFY(board->IsDrawEnable());
        // The board reports the pen: only the pen looks active.
        QCOMPARE(IconImage(pen->icon()), PictureImage("active_pen.png"));
        QCOMPARE(IconImage(Child<QPushButton>("eraseBtn")->icon()), PictureImage("erase.png"));
    } else if (effect == QLatin1String("drawOff") || effect == QLatin1String("board") ||
               effect == QLatin1String("noTiles")) {
        QTest::qWait(500);
        QVERIFY(!pen->isEnabled());
        QCOMPARE(Child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        QVERIFY(!TileOf(Q(kOther)));
        QVERIFY(!board->IsDrawEnable());
    } else if (effect == QLatin1String("cameraOff")) {
        QTRY_VERIFY(!Child("cameraBtn")->isEnabled());
        QCOMPARE(IconImage(Child<QPushButton>("cameraBtn")->icon()), PictureImage("mute_camera.png"));
    } else if (effect == QLatin1String("micOff")) {
        QTRY_VERIFY(!service().AvMember(kStudent).audio);
        QCOMPARE(Child<QLabel>("micLogo")->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32),
                 QPixmap(":/kro/Resources/kro/mute_mic.png").toImage().convertToFormat(QImage::Format_ARGB32));
    } else if (effect == QLatin1String("screen")) {
        QTRY_COMPARE(Child<QStackedWidget>("stackedWidget")->currentIndex(), 1);
        QVERIFY(!pen->isEnabled());
        // The teacher's sub-stream draws into the screen-share page (read from the
        // X server: the frames are not Qt's).
        QWidget* screenPage = Child("screenWid");
        auto shared = [&] {
            const QImage shot = QGuiApplication::primaryScreen()->grabWindow(screenPage->winId()).toImage();
            return !shot.isNull() && shot.pixelColor(shot.width() / 2, shot.height() / 2) != QColor(Qt::white);
        };
        QTRY_VERIFY_WITH_TIMEOUT(shared(), testsupport::kWaitLimitMs);
        // Drawing allowed later enables the tools at once, the share staying in front.
        Teacher(QJsonObject{{"type", "whiteboard control"}, {"to_user_id", Q(kStudent)}, {"check", true}});
        QTRY_VERIFY(pen->isEnabled());
        QCOMPARE(Child<QStackedWidget>("stackedWidget")->currentIndex(), 1);
        Teacher(QJsonObject{{"type", "switch screenshare"}, {"to_user_id", "all"}});
        QTRY_VERIFY(!pen->isEnabled());
        // Back to the board: the kept permission applies again.
        Teacher(QJsonObject{{"type", "switch whiteboard"}, {"to_user_id", "all"}});
        QTRY_COMPARE(Child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        QTRY_VERIFY(pen->isEnabled());
    } else if (effect == QLatin1String("cameraStarts")) {
        QTRY_VERIFY(TileOf(Q(kStudent))->VideoActive());
        QTRY_VERIFY_WITH_TIMEOUT(service().AvMember(kStudent).video, testsupport::kWaitLimitMs);
        QTRY_COMPARE(IconImage(Child<QPushButton>("cameraBtn")->icon()), PictureImage("active_camera.png"));
    } else if (effect == QLatin1String("limit")) {
        QTRY_COMPARE(dialogTitle, QStringLiteral("视频互动人数已达上限"));
        QVERIFY(!TileOf(Q(kStudent))->VideoActive());
    } else if (effect == QLatin1String("tiles")) {
        QTRY_VERIFY(TileOf(Q(kOther)));
        QCOMPARE(TileOf(Q(kOther))->UserName(), QStringLiteral("<b>小红</b>"));
        // One tile each: the student's own, the teacher's and the other student's.
        QCOMPARE(window_->findChildren<VideoRender*>().size(), 3);
        Teacher(payload);
        QTest::qWait(400);
        QCOMPARE(window_->findChildren<VideoRender*>().size(), 3);
    }
    if (effect != QLatin1String("limit"))
        QVERIFY(!answer.Seen());
}

void TestKroWindow::malformedControlIgnored_data()
{
    QTest::addColumn<QByteArray>("sender");
    QTest::addColumn<QByteArray>("data");
    const QByteArray teacher = QByteArray::fromStdString(kTeacher);
    QTest::newRow("not JSON") << teacher << QByteArray("{\"type\":");
    QTest::newRow("array") << teacher << QByteArray("[\"whiteboard control\"]");
    QTest::newRow("type a number") << teacher
                                   << QByteArray("{\"type\":3,\"to_user_id\":\"student_w1\",\"check\":true}");
    QTest::newRow("addressee an object") << teacher
                                         << QByteArray(
                                                "{\"type\":\"whiteboard control\",\"to_user_id\":{},\"check\":true}");
    QTest::newRow("check a text") << teacher
                                  << QByteArray("{\"type\":\"whiteboard control\",\"to_user_id\":\"student_w1\","
                                                "\"check\":\"true\"}");
    QTest::newRow("check an object") << teacher
                                     << QByteArray("{\"type\":\"whiteboard control\",\"to_user_id\":\"student_w1\","
                                                   "\"check\":{\"a\":1}}");
    QTest::newRow("user list an object") << teacher
                                         << QByteArray("{\"type\":\"username\",\"to_user_id\":\"all\","
                                                       "\"user_list\":{\"user_id\":\"student_w2\"}}");
    QTest::newRow("user list of texts") << teacher
                                        << QByteArray("{\"type\":\"username\",\"to_user_id\":\"all\","
                                                      "\"user_list\":[\"student_w2\",7,null]}");
    QTest::newRow("user id a number") << teacher
                                      << QByteArray("{\"type\":\"username\",\"to_user_id\":\"all\","
                                                    "\"user_list\":[{\"user_id\":5,\"user_name\":[]}]}");
    // About 2 KB that the parser would recurse into until it throws; the reader parses
    // before it looks at the sender, so any classmate can send it.
    const QByteArray deep = QByteArray(1001, '[') + QByteArray(1001, ']');
    QTest::newRow("classmate's deep nesting") << QByteArray::fromStdString(kOther) << deep;
    QTest::newRow("teacher's deep nesting") << teacher << deep;
    QTest::newRow("deep inside a control")
        << teacher << "{\"type\":\"username\",\"to_user_id\":\"all\",\"user_list\":" + deep + "}";
}

void TestKroWindow::malformedControlIgnored()
{
    QFETCH(QByteArray, sender);
    QFETCH(QByteArray, data);
    QVERIFY(Join());
    QCOMPARE(service().SendCustom(sender.toStdString(), 2, groupId_, data.toStdString()), 0);
    // A well-formed message after it still acts: nothing was thrown in between.
    Teacher(QJsonObject{{"type", "camera control"}, {"to_user_id", Q(kStudent)}, {"check", false}});
    QTRY_VERIFY(!Child("cameraBtn")->isEnabled());
    QVERIFY(!Child("penBtn")->isEnabled());
    QCOMPARE(window_->findChildren<VideoRender*>().size(), 2);
}

void TestKroWindow::getOutCountsDown()
{
    QVERIFY(Join());
    QSignalSpy leaving(window_.data(), &KroWindow::RefreshStudentMainWidnowCourse);
    QTRY_VERIFY_WITH_TIMEOUT(service().AvMember(kStudent).audio, testsupport::kWaitLimitMs);
    Teacher(QJsonObject{{"type", "get out"}, {"to_user_id", Q(kStudent)}});
    TipDlg* reminder = nullptr;
    QTRY_VERIFY((reminder = window_->findChild<TipDlg*>()) != nullptr && reminder->isVisible());
    QVERIFY(!QApplication::activeModalWidget());  // shown without blocking
    auto* title = reminder->findChild<QLabel*>(QStringLiteral("tipTitleLab"));
    auto* button = reminder->findChild<QPushButton*>(QStringLiteral("confirmBtn"));
    QCOMPARE(title->text(), QStringLiteral("已被老师移出教室"));
    QCOMPARE(button->text(), QStringLiteral("3s后关闭"));
    QVERIFY(!reminder->findChild<QPushButton*>(QStringLiteral("cancelBtn"))->isVisible());
    QTRY_VERIFY(!service().AvMember(kStudent).audio);
    QStringList texts;
    QPointer<QPushButton> watched(button);
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, [&] {
        if (watched && (texts.isEmpty() || texts.back() != watched->text()))
            texts << watched->text();
    });
    sampler.start(20);
    QTRY_COMPARE_WITH_TIMEOUT(leaving.count(), 1, testsupport::kWaitLimitMs);
    sampler.stop();
    // "0s后关闭" lasts only until the dialog ends in the same tick.
    texts.removeAll(QStringLiteral("0s后关闭"));
    QCOMPARE(texts, (QStringList{"3s后关闭", "2s后关闭", "1s后关闭"}));
    QTRY_VERIFY_WITH_TIMEOUT(window_.isNull(), testsupport::kWaitLimitMs);
    QCOMPARE(leaving.count(), 1);
}

void TestKroWindow::cameraRequestAndAnnouncements()
{
    QVERIFY(Join());
    const size_t from = SentControls().size();
    auto* camera = Child<QPushButton>("cameraBtn");
    QTest::mouseClick(camera, Qt::LeftButton);
    QTRY_COMPARE(SentControls().size(), from + 1);
    QCOMPARE(SentControls()[from], (QJsonObject{{"type", "Is Can Open Camera"}, {"to_user_id", Q(kTeacher)}}));
    QVERIFY(!service().AvMember(kStudent).video);

    Teacher(QJsonObject{{"type", "Is Can Open Camera"}, {"to_user_id", Q(kStudent)}, {"check", true}});
    QTRY_COMPARE_WITH_TIMEOUT(SentControls().size(), from + 2, testsupport::kWaitLimitMs);
    QCOMPARE(SentControls()[from + 1],
             (QJsonObject{{"type", "enabledCamera"}, {"check", true}, {"to_user_id", "all"}}));
    QVERIFY(service().AvMember(kStudent).video);
    QCOMPARE(IconImage(camera->icon()), PictureImage("active_camera.png"));

    // Allowed once more while it runs: the camera stays on and looks on. (Messages
    // act in order: once drawing is on, the camera message has been handled.)
    Teacher(QJsonObject{{"type", "camera control"}, {"to_user_id", Q(kStudent)}, {"check", true}});
    Teacher(QJsonObject{{"type", "whiteboard control"}, {"to_user_id", Q(kStudent)}, {"check", true}});
    QTRY_VERIFY(Child("penBtn")->isEnabled());
    QVERIFY(camera->isEnabled());
    QCOMPARE(IconImage(camera->icon()), PictureImage("active_camera.png"));
    QVERIFY(service().AvMember(kStudent).video);

    // Off again with the button.
    QTest::mouseClick(camera, Qt::LeftButton);
    QTRY_COMPARE(SentControls().size(), from + 3);
    QCOMPARE(SentControls()[from + 2],
             (QJsonObject{{"type", "enabledCamera"}, {"check", false}, {"to_user_id", "all"}}));
    QVERIFY(!TileOf(Q(kStudent))->VideoActive());
    QTRY_VERIFY(!service().AvMember(kStudent).video);
    QCOMPARE(IconImage(camera->icon()), PictureImage("camera.png"));

    // On, then stopped by the teacher's "camera control" false.
    Teacher(QJsonObject{{"type", "Is Can Open Camera"}, {"to_user_id", Q(kStudent)}, {"check", true}});
    QTRY_COMPARE_WITH_TIMEOUT(SentControls().size(), from + 4, testsupport::kWaitLimitMs);
    Teacher(QJsonObject{{"type", "camera control"}, {"to_user_id", Q(kStudent)}, {"check", false}});
    QTRY_COMPARE(SentControls().size(), from + 5);
    QCOMPARE(SentControls()[from + 4],
             (QJsonObject{{"type", "enabledCamera"}, {"check", false}, {"to_user_id", "all"}}));
    QVERIFY(!camera->isEnabled());
    QVERIFY(!TileOf(Q(kStudent))->VideoActive());
    QCOMPARE(IconImage(camera->icon()), PictureImage("mute_camera.png"));
    // Not allowed: the button does nothing.
    window_->on_cameraBtn_clicked();
    QTest::qWait(300);
    QCOMPARE(SentControls().size(), from + 5);

    // "enabledCamera" from another student acts on that student's own tile only.
    Teacher(QJsonObject{
        {"type", "username"},
        {"to_user_id", "all"},
        {"user_list",
         QJsonArray{QJsonObject{{"user_id", Q(kOther)}, {"user_name", "小红"}, {"is_video_active", false}}}}});
    QTRY_VERIFY(TileOf(Q(kOther)));
    As(kOther, QJsonObject{{"type", "enabledCamera"}, {"to_user_id", "all"}, {"check", true}});
    QTRY_VERIFY(TileOf(Q(kOther))->VideoActive());
    QVERIFY(!TileOf(Q(kTeacher))->VideoActive());
    As(kOther, QJsonObject{{"type", "enabledCamera"}, {"to_user_id", "all"}, {"check", false}});
    QTRY_VERIFY(!TileOf(Q(kOther))->VideoActive());
}

// ---------------------------------------------------------------- board

void TestKroWindow::boardToolsAndBoardSync()
{
    QVERIFY(Join());
    SlatrixController* board = GetKROManager()->GetBoardController();
    // Drawing not allowed: the page takes no stroke and the tools do nothing.
    QVERIFY(!board->IsDrawEnable());
    QCOMPARE(QByteArray(board->CallExperimentalAPI("test.draw([[0.1,0.1],[0.3,0.3]])")), QByteArray("false"));
    window_->PaintToolBtnClicked(1);
    QCOMPARE(board->GetToolType(), SLATRIX_TOOL_TYPE_PEN);

    Teacher(QJsonObject{{"type", "whiteboard control"}, {"to_user_id", Q(kStudent)}, {"check", true}});
    auto* erase = Child<QPushButton>("eraseBtn");
    QTRY_VERIFY(erase->isEnabled());
    QTest::mouseClick(erase, Qt::LeftButton);
    QCOMPARE(board->GetToolType(), SLATRIX_TOOL_TYPE_ERASER);
    QCOMPARE(IconImage(erase->icon()), PictureImage("active_erase.png"));
    QCOMPARE(IconImage(Child<QPushButton>("penBtn")->icon()), PictureImage("pen.png"));
    QCOMPARE(testsupport::WaitForScreenToShow(*Child("paintWid")), 0);
    // Permission off and on again: the board's own tool decides the active icon.
    Teacher(QJsonObject{{"type", "whiteboard control"}, {"to_user_id", Q(kStudent)}, {"check", false}});
    QTRY_VERIFY(!erase->isEnabled());
    QCOMPARE(IconImage(erase->icon()), PictureImage("mute_erase.png"));
    Teacher(QJsonObject{{"type", "whiteboard control"}, {"to_user_id", Q(kStudent)}, {"check", true}});
    QTRY_VERIFY(erase->isEnabled());
    QCOMPARE(IconImage(erase->icon()), PictureImage("active_erase.png"));

    struct Tool {
        const char* button;
        SlatrixToolType tool;
    };
    for (const Tool& tool :
         {Tool{"circularBtn", SLATRIX_TOOL_TYPE_ELLIPSE}, Tool{"rectBtn", SLATRIX_TOOL_TYPE_RECTANGLE},
          Tool{"lineBtn", SLATRIX_TOOL_TYPE_LINE}, Tool{"penBtn", SLATRIX_TOOL_TYPE_PEN}}) {
        QTest::mouseClick(Child<QPushButton>(tool.button), Qt::LeftButton);
        QCOMPARE(board->GetToolType(), tool.tool);
    }
    for (int value : {1, 2, 3}) {
        Child<QSlider>("penWidthSlider")->setValue(value);
        QCOMPARE(board->GetBrushThin(), uint32_t(value * 30));
    }
    window_->ColorUpdate(200, 10, 20);
    const SlatrixColor colour = board->GetBrushColor();
    QCOMPARE(int(colour.r), 200);
    QCOMPARE(int(colour.b), 20);
    QVERIFY(Child("colorBtn")->styleSheet().contains(QStringLiteral("rgba(200, 10, 20, 1)")));

    // The student's stroke reaches the teacher through the class group.
    const size_t teacherBefore = service().ReceivedMessages(kTeacher).size();
    QCOMPARE(QByteArray(board->CallExperimentalAPI("test.draw([[0.1,0.1],[0.4,0.5]])")), QByteArray("true"));
    auto strokeReachedTeacher = [&] {
        const std::vector<std::string> received = service().ReceivedMessages(kTeacher);
        for (size_t i = teacherBefore; i < received.size(); ++i) {
            if (QByteArray::fromStdString(received[i]).contains("QVWhiteBoardExt"))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(strokeReachedTeacher(), testsupport::kWaitLimitMs);
    // Undo becomes available and is shown.
    QTRY_COMPARE(IconImage(Child<QPushButton>("undoBtn")->icon()), PictureImage("active_undo.png"));
    QTest::mouseClick(Child<QPushButton>("undoBtn"), Qt::LeftButton);
    QTRY_COMPARE(IconImage(Child<QPushButton>("redoBtn")->icon()), PictureImage("active_redo.png"));

    // The teacher's stroke appears on the student's board.
    auto items = [&] {
        int count = 0;
        for (const QJsonValue& file : BoardState().value("files").toArray()) {
            for (const QJsonValue& page : file.toObject().value("boards").toArray())
                count += page.toObject().value("items").toArray().size();
        }
        return count;
    };
    const int itemsBefore = items();
    QCOMPARE(service().DrawStroke(kTeacher, groupId_, {0.5, 0.5, 0.8, 0.7}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(items() > itemsBefore, testsupport::kWaitLimitMs);

    // The tool column hides and shows, on the screen too.
    QWidget* column = Child("paintWid");
    QCOMPARE(testsupport::WaitForScreenToShow(*column), 0);
    const QImage shown = testsupport::ScreenImage(*column);
    QTest::mouseClick(Child<QPushButton>("paintBtn"), Qt::LeftButton);
    QVERIFY(!column->isVisible());
    QTRY_VERIFY(testsupport::DifferingPixels(shown, testsupport::ScreenImage(*column)) >
                shown.width() * shown.height() / 2);
    QTest::mouseClick(Child<QPushButton>("paintBtn"), Qt::LeftButton);
    QVERIFY(column->isVisible());
    QCOMPARE(testsupport::WaitForScreenToShow(*column), 0);
}

void TestKroWindow::boardEvents_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("dialogText");  // empty: no dialog
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("message");  // the board's text of a warning or error
    const QString bad = QStringLiteral("<i>bad</i>");
    QTest::newRow("image loading") << "SLX_IMAGE_STATUS_CHANGED" << 1 << "" << false << bad;
    QTest::newRow("image loaded") << "SLX_IMAGE_STATUS_CHANGED" << 2 << "" << false << bad;
    QTest::newRow("image failed") << "SLX_IMAGE_STATUS_CHANGED" << 3 << "加载失败,请重试!" << false << bad;
    QTest::newRow("image status 0") << "SLX_IMAGE_STATUS_CHANGED" << 0 << "加载失败,请重试!" << false << bad;
    QTest::newRow("board warning") << "SLX_WARNING" << 7 << "" << false << bad;
    QTest::newRow("board error") << "SLX_ERROR" << 4 << "白板错误 <i>bad</i> : 4" << true << bad;
    QTest::newRow("board error with place markers")
        << "SLX_ERROR" << 4 << "白板错误 page %1 of %2 : 4" << true << "page %1 of %2";
}

void TestKroWindow::boardEvents()
{
    QFETCH(QString, event);
    QFETCH(int, code);
    QFETCH(QString, dialogText);
    QFETCH(bool, closes);
    QFETCH(QString, message);
    QVERIFY(Join());
    QSignalSpy leaving(window_.data(), &KroWindow::RefreshStudentMainWidnowCourse);
    auto* mask = window_->findChild<MaskBackWid*>();
    QString text;
    windowtest::ModalAnswer<TipDlg> answer([&](TipDlg* dialog) {
        text = dialog->findChild<QLabel*>(QStringLiteral("tipTextLab"))->text();
        dialog->done(1);
    });
    SlatrixController* board = GetKROManager()->GetBoardController();
    const QString script =
        event.startsWith(QLatin1String("SLX_IMAGE"))
            ? QStringLiteral("test.raise('callback', '%1', %2, '#DEFAULT', 'http://127.0.0.1/p.png')")
                  .arg(event)
                  .arg(code)
            : QStringLiteral("test.raise('callback', '%1', %2, '%3')").arg(event, QString::number(code), message);
    QCOMPARE(QByteArray(board->CallExperimentalAPI(script.toUtf8().constData())), QByteArray("true"));
    if (!dialogText.isEmpty())
        QTRY_COMPARE(text, dialogText);
    if (closes) {
        // Closed by the board error, without the refresh signal.
        QTRY_VERIFY_WITH_TIMEOUT(window_.isNull(), testsupport::kWaitLimitMs);
        QCOMPARE(leaving.count(), 0);
        return;
    }
    if (code == 1 && event.startsWith(QLatin1String("SLX_IMAGE"))) {
        QTRY_VERIFY(mask->isVisible());
        QCOMPARE(mask->MaskType(), 5);
    } else {
        QTest::qWait(400);
        QVERIFY(!mask->isVisible());
    }
    QVERIFY(window_);
    if (dialogText.isEmpty())
        QVERIFY(!answer.Seen());
}

void TestKroWindow::chromeDragAndPanels()
{
    // The window's own chrome needs no class.
    QVERIFY(Open());
    auto* top = Child("topWid");
    const QPoint start = window_->pos();
    const QPoint press = top->mapTo(window_, QPoint(200, 10));
    auto send = [this](QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, window_->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(window_, &event);
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, press + QPoint(30, 40), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window_->pos(), start + QPoint(30, 40));
    send(QEvent::MouseButtonRelease, press + QPoint(30, 40), Qt::LeftButton, Qt::NoButton);
    // After the release, moves no longer drag.
    send(QEvent::MouseMove, QPoint(90, 90), Qt::NoButton, Qt::NoButton);
    QCOMPARE(window_->pos(), start + QPoint(30, 40));
    // A press on the board does not start a drag.
    const QPoint onBoard = Child("stackedWidget")->mapTo(window_, QPoint(100, 100));
    send(QEvent::MouseButtonPress, onBoard, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, onBoard + QPoint(50, 50), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, onBoard + QPoint(50, 50), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(window_->pos(), start + QPoint(30, 40));

    // The homework list opens with the button and closes with any press on the window.
    auto* list = window_->findChild<HomeWorkListWid*>();
    QTest::mouseClick(Child<QPushButton>("homeWorkBtn"), Qt::LeftButton);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->height(), window_->height() - 30);
    send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!list->isVisible());
    QCOMPARE(IconImage(Child<QPushButton>("homeWorkBtn")->icon()), PictureImage("homework.png"));

    // Maximise and back restores the geometry.
    // (The tiles have overlay buttons of the same name: the window's is in the chat panel.)
    auto* maximise = Child("chatWid")->findChild<QPushButton*>(QStringLiteral("maxBtn"));
    const QRect normal = window_->geometry();
    QTest::mouseClick(maximise, Qt::LeftButton);
    QCOMPARE(IconImage(maximise->icon()), PictureImage("reset_max.png"));
    QTest::mouseClick(maximise, Qt::LeftButton);
    QCOMPARE(IconImage(maximise->icon()), PictureImage("maxminum.png"));
    QTRY_COMPARE(window_->geometry(), normal);
}

void TestKroWindow::windowButtonsOfTheChatPanel_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("leaves");  // else it minimises
    QTest::newRow("close (x)") << "closeBtn" << true;
    QTest::newRow("leave the classroom") << "leaveBtn" << true;
    QTest::newRow("minimise") << "minBtn" << false;
}

// The buttons the student sees in the chat panel's top bar and the bottom bar,
// clicked: whatever else in the window bears the same name stays out of it.
void TestKroWindow::windowButtonsOfTheChatPanel()
{
    QFETCH(QString, button);
    QFETCH(bool, leaves);
    QVERIFY(Open());
    QPushButton* shown = nullptr;
    for (QPushButton* candidate : window_->findChildren<QPushButton*>(button)) {
        if (candidate->isVisible())
            shown = candidate;
    }
    QVERIFY(shown);
    QSignalSpy leaving(window_.data(), &KroWindow::RefreshStudentMainWidnowCourse);
    QTest::mouseClick(shown, Qt::LeftButton);
    if (leaves) {
        QCOMPARE(leaving.count(), 1);
        QTRY_VERIFY(window_.isNull());
        return;
    }
    QTRY_VERIFY(window_->isMinimized());
    QCOMPARE(leaving.count(), 0);
    window_->showNormal();
}

// ---------------------------------------------------------------- audio and video

void TestKroWindow::microphoneAndSpeaker()
{
    QVERIFY(Join());
    QTRY_VERIFY_WITH_TIMEOUT(service().AvMember(kStudent).audio, testsupport::kWaitLimitMs);
    auto micPicture = [&] {
        return Child<QLabel>("micLogo")->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    auto picture = [](const char* name) {
        return QPixmap(QStringLiteral(":/kro/Resources/kro/") + QLatin1String(name))
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    };
    QTRY_COMPARE(micPicture(), picture("active_mic.png"));
    auto* mic = Child<PBarSliderPlus>("pBarSliderPlus");
    // The handle at 0 mutes, above 0 unmutes.
    QTest::mouseClick(mic, Qt::LeftButton, {}, QPoint(3, 9));
    QCOMPARE(micPicture(), picture("mic.png"));
    QTRY_VERIFY(!service().AvMember(kStudent).audio);
    QTest::mouseClick(mic, Qt::LeftButton, {}, QPoint(mic->width() / 2, 9));
    QCOMPARE(micPicture(), picture("active_mic.png"));
    QTRY_VERIFY(service().AvMember(kStudent).audio);

    // The teacher's permission: off stops the microphone; the handle then changes
    // only the volume.
    Teacher(QJsonObject{{"type", "mic control"}, {"to_user_id", Q(kStudent)}, {"check", false}});
    QTRY_COMPARE(micPicture(), picture("mute_mic.png"));
    QTRY_VERIFY(!service().AvMember(kStudent).audio);
    QTest::mouseClick(mic, Qt::LeftButton, {}, QPoint(3, 9));
    QCOMPARE(micPicture(), picture("mute_mic.png"));
    QTest::mouseClick(mic, Qt::LeftButton, {}, QPoint(mic->width() / 2, 9));
    Teacher(QJsonObject{{"type", "mic control"}, {"to_user_id", Q(kStudent)}, {"check", true}});
    QTRY_VERIFY_WITH_TIMEOUT(service().AvMember(kStudent).audio, testsupport::kWaitLimitMs);
    QTRY_COMPARE(micPicture(), picture("active_mic.png"));

    // Speaking levels: the own entry drives the level bar, the teacher's the hint.
    QVERIFY(service().SetVolume(kStudent, 40));
    QTRY_VERIFY_WITH_TIMEOUT(mic->Level() > 0, testsupport::kWaitLimitMs);

    // The speaker slider.
    auto* volume = Child<QSlider>("volSlider");
    QCOMPARE(volume->value(), 30);
    volume->setValue(0);
    QCOMPARE(Child<QLabel>("volLogo")->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32),
             picture("vol.png"));
    volume->setValue(70);
    QCOMPARE(Child<QLabel>("volLogo")->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32),
             picture("active_vol.png"));

    // A camera error turns the own tile to its photo and says why.
    QString text;
    windowtest::ModalAnswer<TipDlg> answer([&](TipDlg* dialog) {
        text = dialog->findChild<QLabel*>(QStringLiteral("tipTextLab"))->text();
        dialog->done(1);
    });
    QVERIFY(service().RaiseAvError(kStudent, -1316, "busy"));
    QTRY_COMPARE(text, QStringLiteral("摄像头被占用中"));
    QVERIFY(!TileOf(Q(kStudent))->VideoActive());
}

void TestKroWindow::tilesPopOutAndQuit()
{
    QVERIFY(Join());
    service().EnterRoom(kTeacher, static_cast<uint32_t>(std::stoul(groupId_)));
    service().EnterRoom(kOther, static_cast<uint32_t>(std::stoul(groupId_)));
    Teacher(QJsonObject{
        {"type", "username"},
        {"to_user_id", "all"},
        {"user_list",
         QJsonArray{QJsonObject{{"user_id", Q(kTeacher)}, {"is_video_active", true}},
                    QJsonObject{{"user_id", Q(kOther)}, {"user_name", "小红"}, {"is_video_active", true}}}}});
    QTRY_VERIFY(TileOf(Q(kOther)));
    QVERIFY(service().PublishCamera(kTeacher, true));
    QVERIFY(service().PublishCamera(kOther, true));
    QTRY_VERIFY(TileOf(Q(kTeacher))->VideoActive());
    QVERIFY(TileOf(Q(kOther))->VideoActive());

    // A tile without video does not pop out.
    QString title;
    windowtest::ModalAnswer<TipDlg> answer([&](TipDlg* dialog) {
        title = dialog->findChild<QLabel*>(QStringLiteral("tipTitleLab"))->text();
        dialog->done(1);
    });
    window_->DealExternalWindow(TileOf(Q(kStudent))->VideoData());
    QTRY_COMPARE(title, QStringLiteral("未开启摄像头，开启后可放大、旋转画面"));
    QVERIFY(QApplication::topLevelWidgets().count() > 0);
    auto externalWindows = [] {
        QList<ExternalWindow*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<ExternalWindow*>(widget); window && window->isVisible())
                windows << window;
        }
        return windows;
    };
    QVERIFY(externalWindows().isEmpty());

    // The other student pops out: the tile leaves the strip for its own window.
    window_->DealExternalWindow(TileOf(Q(kOther))->VideoData());
    QTRY_COMPARE(externalWindows().size(), 1);
    QTRY_VERIFY(!TileOf(Q(kOther)));
    // Rotation of the pop-out goes to that user's remote view (no crash, no change
    // of the strip).
    window_->RotateVideo(kOther, VideoRotate_90);

    // Teacher out as well, and the own tile: the strip hides.
    window_->DealExternalWindow(TileOf(Q(kTeacher))->VideoData());
    QTRY_COMPARE(externalWindows().size(), 2);
    QVERIFY(!Child("teacherContainer")->isVisible());
    QVERIFY(Child("RenderWid")->isVisible());

    for (ExternalWindow* window : externalWindows())
        QVERIFY(QTest::qWaitForWindowExposed(window));
    window_->raise();
    for (ExternalWindow* window : externalWindows()) {
        if (window->VideoData().userId == Q(kTeacher))
            window->move(420, 330);
        window->raise();
    }
    QTest::qWait(1000);
    QVERIFY(windowtest::SaveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                       QStringLiteral("KroWindow_popout")));

    // The teacher's window closes by itself: the tile comes back.
    ExternalWindow* teacherWindow = nullptr;
    for (ExternalWindow* window : externalWindows()) {
        if (window->VideoData().userId == Q(kTeacher))
            teacherWindow = window;
    }
    QVERIFY(teacherWindow);
    teacherWindow->close();
    QTRY_VERIFY(Child("teacherContainer")->isVisible());
    QCOMPARE(externalWindows().size(), 1);

    // The other student leaves while popped out: the window closes without a tile.
    QVERIFY(service().QuitGroup(kOther, groupId_) == 0);
    QTRY_VERIFY(externalWindows().isEmpty());
    QTest::qWait(300);
    QVERIFY(!TileOf(Q(kOther)));
    QVERIFY(TileOf(Q(kTeacher)));
    service().ExitRoom(kTeacher);
    service().ExitRoom(kOther);
}

// The student pops the teacher's video out with the tile's button and brings it
// back with the pop-out's close button: the request reaches the window.
void TestKroWindow::popOutAndRestoreByClicks()
{
    QVERIFY(Join());
    service().EnterRoom(kTeacher, static_cast<uint32_t>(std::stoul(groupId_)));
    Teacher(QJsonObject{{"type", "username"},
                        {"to_user_id", "all"},
                        {"user_list", QJsonArray{QJsonObject{{"user_id", Q(kTeacher)}, {"is_video_active", true}}}}});
    QVERIFY(service().PublishCamera(kTeacher, true));
    VideoRender* teacher = TileOf(Q(kTeacher));
    QTRY_VERIFY(teacher->VideoActive());

    // Hovering the video shows the tile's buttons (windows of their own).
    auto* video = teacher->findChild<QWidget*>(QStringLiteral("render_stacked_wid_"));
    QVERIFY(video);
    auto* popOutButton = teacher->findChild<QPushButton*>(QStringLiteral("maxBtn"));
    auto hovered = [&] {
        QTest::mouseMove(video, video->rect().center());
        return popOutButton->isVisible();
    };
    QTRY_VERIFY_WITH_TIMEOUT(hovered(), testsupport::kWaitLimitMs);
    QTest::mouseClick(popOutButton, Qt::LeftButton);
    auto shownPopOut = []() -> ExternalWindow* {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<ExternalWindow*>(widget); found && found->isVisible())
                return found;
        }
        return nullptr;
    };
    QTRY_VERIFY(shownPopOut());
    ExternalWindow* popOut = shownPopOut();
    QVERIFY(!Child("teacherContainer")->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(popOut));
    // Its restore request goes to the window's own slot.
    QVERIFY(QObject::disconnect(popOut, &ExternalWindow::EmitExternalRestoreSignal, window_.data(),
                                &KroWindow::RestoreExternalWindow));
    QVERIFY(QObject::connect(popOut, &ExternalWindow::EmitExternalRestoreSignal, window_.data(),
                             &KroWindow::RestoreExternalWindow));

    QPointer<ExternalWindow> watched(popOut);
    QTest::mouseClick(popOut->findChild<QPushButton*>(QStringLiteral("closeBtn")), Qt::LeftButton);
    QTRY_VERIFY(watched.isNull());
    QVERIFY(Child("teacherContainer")->isVisible());
    QVERIFY(TileOf(Q(kTeacher))->VideoActive());
    service().ExitRoom(kTeacher);
}

void TestKroWindow::audioVideoStormShowsOneReminder_data()
{
    QTest::addColumn<bool>("warnings");  // else errors
    QTest::newRow("errors") << false;
    QTest::newRow("warnings") << true;
}

// A faulty service raises hundreds of audio/video errors in a row: one reminder is
// up at a time, the rest are logged, and the window lives on.
void TestKroWindow::audioVideoStormShowsOneReminder()
{
    QFETCH(bool, warnings);
    QVERIFY(Join());
    testsupport::LogRecorder log;
    constexpr int kStorm = 300;
    const QString logged = warnings ? QStringLiteral("Warning: ") : QStringLiteral("onError: ");
    auto shownTips = [] {
        QList<TipDlg*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<TipDlg*>(widget); dialog && dialog->isVisible())
                shown << dialog;
        }
        return shown;
    };
    // From the event loop, which the reminder's own loop runs while it is up: how
    // many are up at once, and once the whole storm has come, the student confirms
    // what is shown.
    int mostShown = 0;
    QStringList confirmed;
    QTimer student;
    connect(&student, &QTimer::timeout, [&] {
        mostShown = std::max(mostShown, static_cast<int>(shownTips().size()));
        auto* modal = qobject_cast<TipDlg*>(QApplication::activeModalWidget());
        if (modal == nullptr || !modal->isVisible() || log.Text().count(logged) < kStorm)
            return;
        confirmed << modal->findChild<QLabel*>(QStringLiteral("tipTextLab"))->text();
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("confirmBtn")), Qt::LeftButton);
    });
    student.start(10);
    for (int i = 0; i < kStorm; ++i) {
        if (warnings)
            QVERIFY(service().RaiseAvWarning(kStudent, 1103 + i, "storm"));
        else
            QVERIFY(service().RaiseAvError(kStudent, -1302 - i, "storm"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(log.Text().count(logged) == kStorm && !confirmed.isEmpty() && shownTips().isEmpty(),
                             60000);
    student.stop();
    QCOMPARE(mostShown, 1);
    // The first of the storm was shown, the rest only logged.
    QCOMPARE(confirmed,
             QStringList{warnings ? QStringLiteral("视频画面有异常(1103)") : QStringLiteral("错误码 -1302")});
    QVERIFY(window_);
    QVERIFY(Joined());

    // Once it is answered, the next one shows again.
    QString text;
    windowtest::ModalAnswer<TipDlg> answer([&](TipDlg* dialog) {
        text = dialog->findChild<QLabel*>(QStringLiteral("tipTextLab"))->text();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirmBtn")), Qt::LeftButton);
    });
    QVERIFY(service().RaiseAvError(kStudent, -1302, "after"));
    QTRY_COMPARE(text, QStringLiteral("错误码 -1302"));
}

void TestKroWindow::teacherDrawsAgainAfterComingBack_data()
{
    QTest::addColumn<bool>("poppedOut");
    QTest::newRow("in the strip") << false;
    QTest::newRow("popped out") << true;
}

void TestKroWindow::teacherDrawsAgainAfterComingBack()
{
    QFETCH(bool, poppedOut);
    QVERIFY(Join());
    const auto room = static_cast<uint32_t>(std::stoul(groupId_));
    service().EnterRoom(kTeacher, room);
    QVERIFY(service().PublishCamera(kTeacher, true));
    VideoRender* teacher = TileOf(Q(kTeacher));
    QTRY_VERIFY(teacher->VideoActive());
    QVERIFY(avViewDrawing(*teacher->GetRenderWid()));

    // The teacher leaves the room and comes back.
    service().ExitRoom(kTeacher);
    QTRY_VERIFY(!teacher->VideoActive());
    service().EnterRoom(kTeacher, room);
    QVERIFY(service().PublishCamera(kTeacher, true));
    QTRY_VERIFY(teacher->VideoActive());
    QWidget* view = teacher->GetRenderWid();
    QPointer<ExternalWindow> window;
    if (poppedOut) {
        // The student pops the teacher out with the tile's own button.
        QTest::mouseMove(teacher->GetRenderWid(), QPoint(20, 20));
        auto* max = teacher->findChild<QPushButton*>(QStringLiteral("maxBtn"));
        QTRY_VERIFY(max->isVisible());
        QTest::mouseClick(max, Qt::LeftButton);
        auto shown = []() -> ExternalWindow* {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* popOut = qobject_cast<ExternalWindow*>(widget); popOut && popOut->isVisible())
                    return popOut;
            }
            return nullptr;
        };
        QTRY_VERIFY(shown());
        window = shown();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        view = window->GetRenderWid();
    }
    QVERIFY(avViewDrawing(*view));

    // The group's notices of its quit and join travel apart from the room's and
    // reach the student only now; a later message of the teacher's follows them.
    QCOMPARE(service().QuitGroup(kTeacher, groupId_), 0);
    QCOMPARE(service().JoinGroup(kTeacher, groupId_), 0);
    Teacher(QJsonObject{{"type", "whiteboard control"}, {"to_user_id", Q(kStudent)}, {"check", true}});
    QTRY_VERIFY(Child("penBtn")->isEnabled());
    QVERIFY(avViewDrawing(*view));
    if (poppedOut) {
        QVERIFY(window && window->isVisible());
        QVERIFY(!Child("teacherContainer")->isVisible());
    } else {
        QVERIFY(Child("teacherContainer")->isVisible());
        QVERIFY(teacher->VideoActive());
    }
    service().ExitRoom(kTeacher);
}

void TestKroWindow::cameraWithdrawnWhileStartingStaysOff()
{
    QVERIFY(Join());
    auto* camera = Child<QPushButton>("cameraBtn");
    const size_t from = SentControls().size();
    QTest::mouseClick(camera, Qt::LeftButton);
    QTRY_COMPARE(SentControls().size(), from + 1);

    // The camera's start is answered only once released: the teacher approves,
    // then withdraws the camera before it reports ready.
    service().HoldNext("camera_start");
    Teacher(QJsonObject{{"type", "Is Can Open Camera"}, {"to_user_id", Q(kStudent)}, {"check", true}});
    QTRY_COMPARE(service().HeldCount(), size_t(1));
    Teacher(QJsonObject{{"type", "camera control"}, {"to_user_id", Q(kStudent)}, {"check", false}});
    QTRY_VERIFY(!camera->isEnabled());
    service().ReleaseHeld();

    // The ready camera is stopped and told off, never on.
    QTRY_COMPARE_WITH_TIMEOUT(SentControls().size(), from + 2, testsupport::kWaitLimitMs);
    QCOMPARE(SentControls()[from + 1],
             (QJsonObject{{"type", "enabledCamera"}, {"check", false}, {"to_user_id", "all"}}));
    QVERIFY(!camera->isEnabled());
    QCOMPARE(IconImage(camera->icon()), PictureImage("mute_camera.png"));
    QVERIFY(!TileOf(Q(kStudent))->VideoActive());
    QTRY_VERIFY(!service().AvMember(kStudent).video);

    // Allowed again: the button asks the teacher once more.
    Teacher(QJsonObject{{"type", "camera control"}, {"to_user_id", Q(kStudent)}, {"check", true}});
    QTRY_VERIFY(camera->isEnabled());
    QCOMPARE(IconImage(camera->icon()), PictureImage("camera.png"));
    QTest::mouseClick(camera, Qt::LeftButton);
    QTRY_COMPARE(SentControls().size(), from + 3);
    QCOMPARE(SentControls()[from + 2], (QJsonObject{{"type", "Is Can Open Camera"}, {"to_user_id", Q(kTeacher)}}));
}

void TestKroWindow::classmatesForgedTipsChangeNothing_data()
{
    QTest::addColumn<int>("tipType");
    QTest::addColumn<QString>("opUser");
    QTest::addColumn<QStringList>("users");
    QTest::newRow("the teacher quits") << 2 << Q(kTeacher) << QStringList{Q(kTeacher)};
    QTest::newRow("the teacher and the classmate are removed")
        << 3 << Q(kTeacher) << QStringList{Q(kTeacher), Q(kOther)};
}

void TestKroWindow::classmatesForgedTipsChangeNothing()
{
    QFETCH(int, tipType);
    QFETCH(QString, opUser);
    QFETCH(QStringList, users);
    QVERIFY(Join());
    service().EnterRoom(kTeacher, static_cast<uint32_t>(std::stoul(groupId_)));
    QVERIFY(service().PublishCamera(kTeacher, true));
    Teacher(QJsonObject{{"type", "username"},
                        {"to_user_id", "all"},
                        {"user_list", QJsonArray{QJsonObject{{"user_id", Q(kOther)}, {"user_name", "小红"}}}}});
    QTRY_VERIFY(TileOf(Q(kOther)));
    VideoRender* teacher = TileOf(Q(kTeacher));
    QTRY_VERIFY(teacher->VideoActive());
    QVERIFY(avViewDrawing(*teacher->GetRenderWid()));

    // The classmate's group message as the service hands it on, its sender
    // stamped, carrying a tip element.
    testsupport::LogRecorder log;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject tip{{"elem_type", 5},
                          {"group_tips_elem_tip_type", tipType},
                          {"group_tips_elem_group_id", Q(groupId_)},
                          {"group_tips_elem_op_user", opUser},
                          {"group_tips_elem_user_array", QJsonArray::fromStringList(users)}};
    const QJsonObject message{{"message_conv_id", Q(groupId_)}, {"message_conv_type", 2},
                              {"message_sender", Q(kOther)},    {"message_client_time", now},
                              {"message_server_time", now},     {"message_elem_array", QJsonArray{tip}}};
    QVERIFY(service().SendRawImFrame(
        kStudent,
        Json(QJsonObject{{"op", "event"}, {"event", "im_messages"}, {"messages", QJsonArray{message}}}).toStdString()));
    // Handled once a later message is.
    Teacher(QJsonObject{{"type", "whiteboard control"}, {"to_user_id", Q(kStudent)}, {"check", true}});
    QTRY_VERIFY(Child("penBtn")->isEnabled());
    QVERIFY(TileOf(Q(kOther)));
    QVERIFY(teacher->VideoActive());
    QVERIFY(avViewDrawing(*teacher->GetRenderWid()));
    QVERIFY(log.Text().contains(QStringLiteral("Ignored group tips from member ") + Q(kOther)));

    // The service's own notice of the classmate's quit still takes its tile away.
    QCOMPARE(service().QuitGroup(kOther, groupId_), 0);
    QTRY_VERIFY(!TileOf(Q(kOther)));
    QVERIFY(avViewDrawing(*teacher->GetRenderWid()));
    service().ExitRoom(kTeacher);
}

// ---------------------------------------------------------------- chat and homework

void TestKroWindow::chatBothWays()
{
    QVERIFY(Join());
    auto* list = Child<QListWidget>("chatListWidget");
    auto* input = Child<QTextEdit>("chatSendMsgEdit");
    auto* send = Child<QPushButton>("sendMsgBtn");

    // Return with nothing typed sends nothing.
    const size_t teacherBefore = service().ReceivedMessages(kTeacher).size();
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Return);
    QVERIFY(input->isEnabled());
    QCOMPARE(list->count(), 0);

    // A line with markup goes out as typed and shows literally once sent.
    QTest::keyClicks(input, QStringLiteral("<b>"));
    input->insertPlainText(QStringLiteral("你好"));  // typed through the input method
    QTest::keyClicks(input, QStringLiteral("</b>"));
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    QVERIFY(!input->isEnabled());
    QVERIFY(!send->isEnabled());
    QTRY_COMPARE(list->count(), 1);
    QVERIFY(input->isEnabled());
    QVERIFY(input->toPlainText().isEmpty());
    auto bubbleText = [&](int row) {
        QStringList texts;
        for (QTextEdit* edit : list->itemWidget(list->item(row))->findChildren<QTextEdit*>())
            texts << edit->toPlainText();
        return texts.join(QLatin1Char('|'));
    };
    QVERIFY(bubbleText(0).contains(QStringLiteral("<b>你好</b>")));
    auto lastTeacherText = [&] {
        const std::vector<std::string> received = service().ReceivedMessages(kTeacher);
        for (size_t i = received.size(); i > teacherBefore; --i) {
            const QJsonObject message = QJsonDocument::fromJson(QByteArray::fromStdString(received[i - 1])).object();
            for (const QJsonValue& value : message.value("message_elem_array").toArray()) {
                if (value.toObject().value("elem_type").toInt() == 0)
                    return value.toObject().value("text_elem_content").toString();
            }
        }
        return QString();
    };
    QTRY_COMPARE(lastTeacherText(), QStringLiteral("<b>你好</b>"));

    // The teacher's line shows under "老师", on the screen too; a member without a
    // name is dropped.
    QCOMPARE(testsupport::WaitForScreenToShow(*list), 0);
    const QImage oneLine = testsupport::ScreenImage(*list);
    QCOMPARE(service().SendText(kTeacher, 2, groupId_, "<i>上课</i>\n第二行"), 0);
    QTRY_COMPARE(list->count(), 2);
    QVERIFY(bubbleText(1).contains(QStringLiteral("<i>上课</i>")));
    QCOMPARE(testsupport::WaitForScreenToShow(*list), 0);
    QVERIFY(testsupport::DifferingPixels(oneLine, testsupport::ScreenImage(*list)) > 100);
    QCOMPARE(list->itemWidget(list->item(1))->findChild<QLabel*>(QStringLiteral("usernameLab"))->text(),
             QStringLiteral("老师："));
    QCOMPARE(service().SendText(kOther, 2, groupId_, "hello"), 0);
    QTest::qWait(500);
    QCOMPARE(list->count(), 2);

    // A failed send keeps the text.
    service().FailNext("msg_send", 80001);
    QString reason;
    windowtest::ModalAnswer<TipDlg> answer([&](TipDlg* dialog) {
        reason = dialog->findChild<QLabel*>(QStringLiteral("tipTextLab"))->text();
        dialog->done(1);
    });
    input->setPlainText(QStringLiteral("again"));
    QTest::mouseClick(send, Qt::LeftButton);
    QTRY_COMPARE(reason, QStringLiteral("错误原因: 80001"));
    QTRY_VERIFY(input->isEnabled());
    QCOMPARE(input->toPlainText(), QStringLiteral("again"));
    QCOMPARE(list->count(), 2);
}

void TestKroWindow::longUserListAndChatFloodStayBounded()
{
    QVERIFY(Join());
    // A user list naming far more students than the strip has places for.
    QJsonArray users;
    for (int i = 0; i < 60; ++i)
        users.append(QJsonObject{{"user_id", QStringLiteral("student_many_%1").arg(i)},
                                 {"user_name", QStringLiteral("同学%1").arg(i)},
                                 {"is_video_active", false},
                                 {"photo", ""}});
    Teacher(QJsonObject{{"type", "username"}, {"to_user_id", "all"}, {"user_list", users}});
    const int classmates = ClassroomVideoStrip::kMaxStudentTiles - 1;  // beside the own tile
    QTRY_VERIFY(TileOf(QStringLiteral("student_many_%1").arg(classmates - 1)));
    QTest::qWait(300);
    QCOMPARE(window_->findChildren<VideoRender*>().size(), 1 + ClassroomVideoStrip::kMaxStudentTiles);
    QVERIFY(!TileOf(QStringLiteral("student_many_%1").arg(classmates)));
    QVERIFY(TileOf(Q(kStudent)));

    // A flood of group chat lines: the newest ones stay, the list follows them.
    auto* list = Child<QListWidget>("chatListWidget");
    constexpr int kFlood = BoundedChatList::kMaxRows + 40;
    for (int i = 0; i < kFlood; ++i)
        QCOMPARE(service().SendText(kTeacher, 2, groupId_, "刷屏 " + std::to_string(i)), 0);
    QCOMPARE(service().SendText(kTeacher, 2, groupId_, std::string(100000, 'y')), 0);
    auto bubbleText = [&](int row) {
        return list->itemWidget(list->item(row))->findChild<QTextEdit*>()->toPlainText();
    };
    const QString longShown = QString(kMaxChatTextChars, QLatin1Char('y')) + QStringLiteral("...");
    QTRY_VERIFY_WITH_TIMEOUT(list->count() > 0 && bubbleText(list->count() - 1) == longShown, 30000);
    QCOMPARE(list->count(), BoundedChatList::kMaxRows);
    QCOMPARE(window_->findChildren<KroImMessage*>().size(), BoundedChatList::kMaxRows);
    QCOMPARE(bubbleText(0), QStringLiteral("刷屏 %1").arg(kFlood + 1 - BoundedChatList::kMaxRows));
    QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0 &&
                list->verticalScrollBar()->value() == list->verticalScrollBar()->maximum());
}

void TestKroWindow::hugeMemberNameIsCut()
{
    QVERIFY(Join());
    // The member list names a classmate with two million characters that would
    // read reversed; the classmate then writes a line.
    const QString huge = QStringLiteral("\u202E") + QString(2 * 1024 * 1024, QLatin1Char('n'));
    Teacher(QJsonObject{
        {"type", "username"},
        {"to_user_id", "all"},
        {"user_list", QJsonArray{QJsonObject{
                          {"user_id", Q(kOther)}, {"user_name", huge}, {"is_video_active", false}, {"photo", ""}}}}});
    QTRY_VERIFY_WITH_TIMEOUT(TileOf(Q(kOther)), 30000);
    VideoRender* tile = TileOf(Q(kOther));
    // The tile keeps the name cut (its pop-out takes it from there) and elides that.
    QCOMPARE(tile->VideoData().userName, QString(kMaxNameChars, QLatin1Char('n')) + QStringLiteral("..."));
    auto* name = tile->findChild<QLabel*>(QStringLiteral("nameLab"));
    QVERIFY(name->text().endsWith(QChar(0x2026)));
    QVERIFY(!name->text().contains(QChar(0x202E)));

    QCOMPARE(service().SendText(kOther, 2, groupId_, "我的名字很长"), 0);
    auto* list = Child<QListWidget>("chatListWidget");
    QTRY_COMPARE(list->count(), 1);
    QCOMPARE(list->itemWidget(list->item(0))->findChild<QLabel*>(QStringLiteral("usernameLab"))->text(),
             QStringLiteral("nnnnn...："));
}

void TestKroWindow::homeworkNotifiesTeacher()
{
    QVERIFY(Join());
    auto* list = window_->findChild<HomeWorkListWid*>();
    QVERIFY(list);
    const int listRequests = standin_.Http().RequestCount(school::paths::kMyHomework);
    const size_t from = SentControls().size();
    // The list is refreshed (a blocking request) before the teacher is told.
    emit list->UploadFinish();
    QCOMPARE(standin_.Http().RequestCount(school::paths::kMyHomework), listRequests + 1);
    QVERIFY(list->isVisible());
    QTRY_COMPARE(SentControls().size(), from + 1);
    QCOMPARE(SentControls()[from], (QJsonObject{{"type", "homework"}, {"check", true}, {"to_user_id", Q(kTeacher)}}));
    emit list->DeleteHomeWork();
    QTRY_COMPARE(SentControls().size(), from + 2);
    QCOMPARE(SentControls()[from + 1],
             (QJsonObject{{"type", "homework"}, {"check", false}, {"to_user_id", Q(kTeacher)}}));

    // The button hides the list, and shows it again after a refresh.
    QTest::mouseClick(Child<QPushButton>("homeWorkBtn"), Qt::LeftButton);
    QVERIFY(!list->isVisible());
    QTest::mouseClick(Child<QPushButton>("homeWorkBtn"), Qt::LeftButton);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(standin_.Http().RequestCount(school::paths::kMyHomework), listRequests + 2);
}

// ---------------------------------------------------------------- screenshots

void TestKroWindow::screenshots()
{
    QVERIFY(Join());
    service().EnterRoom(kTeacher, static_cast<uint32_t>(std::stoul(groupId_)));
    QVERIFY(service().PublishCamera(kTeacher, true));
    Teacher(QJsonObject{
        {"type", "username"},
        {"to_user_id", "all"},
        {"user_list",
         QJsonArray{QJsonObject{{"user_id", Q(kTeacher)}, {"is_video_active", true}},
                    QJsonObject{{"user_id", Q(kOther)}, {"user_name", "小红"}, {"is_video_active", false}}}}});
    Teacher(QJsonObject{{"type", "whiteboard control"}, {"to_user_id", Q(kStudent)}, {"check", true}});
    QTRY_VERIFY(Child("penBtn")->isEnabled());
    QCOMPARE(service().DrawStroke(kTeacher, groupId_, {0.1, 0.2, 0.3, 0.5, 0.6, 0.3}), 0);
    QCOMPARE(service().SendText(kTeacher, 2, groupId_, "同学们好"), 0);
    QTest::qWait(1500);
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(windowtest::SaveScreenshot(screen->grabWindow(0).toImage(), QStringLiteral("KroWindow_joined")));

    QVERIFY(service().PublishScreen(kTeacher, true));
    Teacher(QJsonObject{{"type", "switch screenshare"}, {"to_user_id", "all"}});
    QTRY_COMPARE(Child<QStackedWidget>("stackedWidget")->currentIndex(), 1);
    QTest::qWait(1000);
    QVERIFY(windowtest::SaveScreenshot(screen->grabWindow(0).toImage(), QStringLiteral("KroWindow_screenshare")));
    Teacher(QJsonObject{{"type", "switch whiteboard"}, {"to_user_id", "all"}});
    QTRY_COMPARE(Child<QStackedWidget>("stackedWidget")->currentIndex(), 0);

    QTest::mouseClick(Child<QPushButton>("fullBtn"), Qt::LeftButton);
    QTRY_VERIFY(window_->isFullScreen());
    QVERIFY(!Child("chatWid")->isVisible());
    QVERIFY(!Child("topWid")->isVisible());
    QTest::qWait(1000);
    QVERIFY(windowtest::SaveScreenshot(screen->grabWindow(0).toImage(), QStringLiteral("KroWindow_fullscreen")));
    QTest::mouseClick(Child<QPushButton>("fullBtn"), Qt::LeftButton);
    QTRY_VERIFY(!window_->isFullScreen());
    QVERIFY(Child("chatWid")->isVisible());
    service().ExitRoom(kTeacher);
}

QTEST_MAIN(TestKroWindow)
#include "tst_krowindow.moc"
