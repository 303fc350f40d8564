/*
 * The signed-in student's main window: it builds a frameless form, fills a strip of live lessons
 * and a column of course cards from the user record, and keeps them current. Every refresh
 * replaces user_ from a web-service answer and rebuilds both lists; refreshTimer_ fires every two
 * minutes, most requests stop it, and their success and failure paths start it again. Lesson entry
 * goes to the hook that MakeLessonEntry returns. The lesson windows are held as raw interface
 * pointers paired with guarded pointers to their objects, so a window that deleted itself reads as
 * null. Closing with a live player in its chat room takes two passes: the player closes first,
 * then CloseByVideoWidget closes this window again.
 */
#include "Classvue.h"

#include "AboutDlg.h"
#include "AskDlg.h"
#include "CircularHeadIcon.h"
#include "ClientVersion.h"
#include "CourseWid.h"
#include "CoverLoader.h"
#include "CustomShadowEffect.h"
#include "ClassroomWindow.h"
#include "JsonAnswer.h"
#include "LogText.h"
#include "OutsidePicture.h"
#include "OutsideText.h"
#include "PlayerWindow.h"
#include "PredictionCourseWid.h"
#include "QrHintDlg.h"
#include "ScheduleCourseWid.h"
#include "ShellFormat.h"
#include "SignInFlow.h"
#include "StudentBackWid.h"
#include "SwitchInstitution.h"
#include "SwitchInstitutionBtn.h"
#include "HttpGet.h"
#include "WebServiceRequests.h"
#include "WebServiceUrls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <glog/logging.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

// Two minutes between automatic refreshes; every path that restarts refreshTimer_ uses this value.
constexpr int kRefreshIntervalMs = 120000;

// The most recently constructed main window, set by the constructor; EnterClassThroughMainWindow
// reaches it.
Classvue* g_mainWindow = nullptr;
// closeEvent calls this to end the process at once; SetImmediateExit replaces it, so a test can
// close the window without exiting.
std::function<void(int)> g_immediateExit = [](int code) { std::exit(code); };

// Web-service strings are UTF-8, so this is the single conversion used for every user, institution
// and lesson field.
QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// atoi yields 0 for text that is not a number. A negative value wraps through the unsigned int
// cast: "-1" becomes 4294967295, which is beyond any day bound in BuildLiveStrip.
unsigned long UnsignedSeconds(const std::string& text)
{
    return static_cast<unsigned long>(static_cast<unsigned int>(std::atoi(text.c_str())));
}

// The scroll areas, pages and stacked widget are transparent, so the StudentBackWid behind them
// shows through. A pressed button shifts its content by 5 px, but the two about buttons get zero
// padding.
const char* const kStyleSheet = R"(
QScrollArea, QScrollArea > QWidget > QWidget, QStackedWidget, #CourseWid, #EmptyWid { background: transparent; border: none; }
QPushButton { border: none; background: transparent; }
QPushButton:pressed { padding-left: 5px; padding-top: 5px; }
#aboutBtn:pressed, #aboutLogoBtn:pressed { padding: 0px; }
QLabel { font-family: "微软雅黑"; }
QScrollBar:horizontal { height: 10px; background: transparent; }
QScrollBar::handle:horizontal { background: rgb(48, 48, 48); border-radius: 4px; }
QScrollBar:vertical { width: 10px; background: transparent; }
QScrollBar::handle:vertical { background: rgb(153, 153, 153); border-radius: 4px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
)";

// The object name matters: connectSlotsByName in BuildForm binds on_<name>_clicked by it, so
// "refresh_courseBtn" reaches on_refresh_courseBtn_clicked.
QPushButton* MakeButton(const QString& name, const QString& text, const QString& icon, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty())
        button->setIcon(QIcon(icon));
    return button;
}

// Plain text keeps server-supplied names from being read as rich text. A later setStyleSheet on
// the label replaces this whole sheet, font size included.
QLabel* MakeLabel(const QString& name, int pixelSize, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size:%1px;%2").arg(pixelSize).arg(bold ? "font-weight:bold;" : ""));
    return label;
}

}  // namespace

void SetMainWindowInstance(Classvue* window)
{
    g_mainWindow = window;
}

Classvue* MainWindowInstance()
{
    return g_mainWindow;
}

// Does nothing when no main window has been built.
void EnterClassThroughMainWindow(const ScheduleInfo& lesson, int kind)
{
    if (Classvue* window = MainWindowInstance())
        window->EnterClass(lesson, kind);
}

void Classvue::SetImmediateExit(std::function<void(int)> exitProcess)
{
    g_immediateExit = std::move(exitProcess);
}

// The widgets must exist before the event filters, BuildCourseLists and the timer touch them, so
// BuildForm runs first. The lesson entry comes last and stays null when no factory is installed.
Classvue::Classvue(int loginMode, const UserInfo& user, QWidget* parent)
    : QWidget(parent),
      user_(user),
      loginMode_(loginMode),
      headPicture_(new CoverLoader(this)),
      refreshTimer_(new QTimer(this))
{
    BuildForm();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new CustomShadowEffect(this);
    shadow->setBlurRadius(20);
    shadow->setDistance(0);
    shadow->setColor(QColor(0, 0, 0, 79));
    setGraphicsEffect(shadow);

    // Each picture the loader reports goes to SetHeadIcon; a null picture leaves the current icon
    // in place.
    connect(headPicture_.data(), &CoverLoader::Loaded, this, &Classvue::SetHeadIcon);

    // The label and logo act as a click target for the QR hint, and the live strip turns the wheel
    // into horizontal scrolling; both are handled in eventFilter.
    choose_courseLab_->installEventFilter(this);
    choose_courseLogo_->installEventFilter(this);
    livepredictionArea_->installEventFilter(this);

    BuildCourseLists();
    SetMainWindowInstance(this);

    connect(refreshTimer_, &QTimer::timeout, this, &Classvue::OnRefreshTick, Qt::DirectConnection);
    refreshTimer_->start(kRefreshIntervalMs);
    lessonEntry_ = MakeLessonEntry(*this);
}

// The card lists are emptied before Qt deletes the children. messageDlg_ is a guarded pointer, so
// deleting it when the dialog is already gone deletes nothing.
Classvue::~Classvue()
{
    qDeleteAll(courseCards_);
    courseCards_.clear();
    qDeleteAll(liveCards_);
    liveCards_.clear();
    delete messageDlg_.data();
    delete refreshTimer_;
    refreshTimer_ = nullptr;
}

void Classvue::BuildForm()
{
    setObjectName(QStringLiteral("ClassvueClass"));
    setWindowTitle(QStringLiteral("Marovi学生版"));
    setWindowIcon(QIcon(QStringLiteral(":/Classvue/icon/icon.ico")));
    resize(1060, 700);
    setMinimumSize(1060, 700);
    setStyleSheet(QString::fromUtf8(kStyleSheet));

    auto* outer = new QVBoxLayout(this);
    // The 10 px margins surround the back widget inside the translucent, frameless window that
    // carries the shadow effect.
    outer->setContentsMargins(10, 10, 10, 10);
    auto* back = new StudentBackWid(this);
    back->setObjectName(QStringLiteral("studentBackWid"));
    outer->addWidget(back);
    auto* column = new QVBoxLayout(back);
    column->setContentsMargins(40, 10, 20, 10);
    column->setSpacing(10);

    // Top bar.
    auto* topWid = new QWidget(back);
    topWid->setObjectName(QStringLiteral("topWid"));
    auto* top = new QHBoxLayout(topWid);
    top->setContentsMargins(0, 0, 0, 0);
    institutionName_ = MakeLabel(QStringLiteral("institutionName"), 18, topWid);
    choose_courseLab_ = MakeLabel(QStringLiteral("choose_courseLab"), 12, topWid);
    choose_courseLab_->setText(QStringLiteral("去选课"));
    choose_courseLab_->setStyleSheet(QStringLiteral("font-size:12px;color:rgb(29, 169, 162);"));
    choose_courseLab_->setCursor(Qt::PointingHandCursor);
    choose_courseLogo_ = new QLabel(topWid);
    choose_courseLogo_->setObjectName(QStringLiteral("choose_courseLogo"));
    choose_courseLogo_->setPixmap(QPixmap(QStringLiteral(":/Classvue/Resources/slices/logo_choose.png")));
    choose_courseLogo_->setCursor(Qt::PointingHandCursor);
    switchInstitutionBtn_ = new SwitchInstitutionBtn(topWid);
    switchInstitutionBtn_->setObjectName(QStringLiteral("switchInstitutionBtn"));
    switchInstitutionBtn_->setMinimumWidth(100);
    auto* aboutBtn = MakeButton(QStringLiteral("aboutBtn"), QStringLiteral("关于"), QString(), topWid);
    auto* aboutLogoBtn = MakeButton(QStringLiteral("aboutLogoBtn"), QString(),
                                    QStringLiteral(":/Classvue/Resources/slices/about.png"), topWid);
    auto* minBtn =
        MakeButton(QStringLiteral("minBtn"), QString(), QStringLiteral(":/Classvue/Resources/slices/min.png"), topWid);
    auto* closeBtn = MakeButton(QStringLiteral("closeBtn"), QString(),
                                QStringLiteral(":/Classvue/Resources/slices/close.png"), topWid);
    top->addWidget(institutionName_);
    top->addSpacing(20);
    top->addWidget(choose_courseLogo_);
    top->addWidget(choose_courseLab_);
    top->addStretch();
    top->addWidget(switchInstitutionBtn_);
    top->addWidget(aboutLogoBtn);
    top->addWidget(aboutBtn);
    top->addSpacing(20);
    top->addWidget(minBtn);
    top->addWidget(closeBtn);
    column->addWidget(topWid);

    // Date row and user row.
    auto* infoWid = new QWidget(back);
    infoWid->setObjectName(QStringLiteral("InfoWid"));
    auto* info = new QHBoxLayout(infoWid);
    info->setContentsMargins(0, 0, 0, 0);
    dayNumLab_ = MakeLabel(QStringLiteral("dayNumLab"), 51, infoWid, true);
    auto* dateColumn = new QVBoxLayout;
    dateLab_ = MakeLabel(QStringLiteral("dateLab"), 12, infoWid);
    weekInfoLab_ = MakeLabel(QStringLiteral("weekInfoLab"), 19, infoWid);
    dateColumn->addWidget(dateLab_);
    dateColumn->addWidget(weekInfoLab_);
    auto* refreshBtn = MakeButton(QStringLiteral("refresh_courseBtn"), QStringLiteral("刷新列表"),
                                  QStringLiteral(":/Classvue/Resources/slices/refresh_off.png"), infoWid);
    auto* checkDeviceBtn =
        MakeButton(QStringLiteral("check_deviceBtn"), QStringLiteral("设备检测"), QString(), infoWid);
    auto* feedbackBtn = MakeButton(QStringLiteral("feedbackBtn"), QStringLiteral("意见反馈"), QString(), infoWid);
    checkDeviceBtn->hide();
    feedbackBtn->hide();
    circularHeadIcon_ = new CircularHeadIcon(infoWid);
    circularHeadIcon_->setObjectName(QStringLiteral("circularHeadIcon"));
    circularHeadIcon_->setFixedSize(38, 38);
    unameLab_ = MakeLabel(QStringLiteral("unameLab"), 14, infoWid);
    info->addWidget(dayNumLab_);
    info->addLayout(dateColumn);
    info->addSpacing(20);
    info->addWidget(refreshBtn);
    info->addWidget(checkDeviceBtn);
    info->addWidget(feedbackBtn);
    info->addStretch();
    info->addWidget(circularHeadIcon_);
    info->addWidget(unameLab_);
    column->addWidget(infoWid);

    // Pages: 0 the lists, 1 the empty page with the QR picture.
    stackedWidget_ = new QStackedWidget(back);
    stackedWidget_->setObjectName(QStringLiteral("stackedWidget"));
    coursePage_ = new QWidget;
    coursePage_->setObjectName(QStringLiteral("CourseWid"));
    auto* coursePageLayout = new QVBoxLayout(coursePage_);
    coursePageLayout->setContentsMargins(0, 0, 0, 0);
    courseArea_ = new QScrollArea(coursePage_);
    courseArea_->setObjectName(QStringLiteral("courseArea"));
    courseArea_->setWidgetResizable(true);
    courseArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    courseAreaContents_ = new QWidget;
    courseAreaContents_->setObjectName(QStringLiteral("courseAreaContents"));
    auto* contents = new QVBoxLayout(courseAreaContents_);
    contents->setContentsMargins(0, 0, 0, 0);
    livecourselistArea_ = new QScrollArea(courseAreaContents_);
    livecourselistArea_->setObjectName(QStringLiteral("livecourselistArea"));
    livecourselistArea_->setWidgetResizable(true);
    livecourselistArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    livecourselistArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    livecourselist_ = new QWidget;
    livecourselist_->setObjectName(QStringLiteral("livecourselist"));
    auto* lists = new QVBoxLayout(livecourselist_);
    lists->setContentsMargins(0, 0, 0, 0);

    livepredictionArea_ = new QScrollArea(livecourselist_);
    livepredictionArea_->setObjectName(QStringLiteral("livepredictionArea"));
    livepredictionArea_->setWidgetResizable(true);
    livepredictionArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    livepredictionArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The live strip scrolls only sideways and keeps a fixed 196 px height whatever the number of
    // cards.
    livepredictionArea_->setFixedHeight(196);
    liveprediction_ = new QWidget;
    liveprediction_->setObjectName(QStringLiteral("liveprediction"));
    auto* predictionLayout = new QHBoxLayout(liveprediction_);
    predictionLayout->setContentsMargins(0, 0, 0, 0);
    livepredictionArea_->setWidget(liveprediction_);

    auto* myCourseLab = MakeLabel(QStringLiteral("my_courseLab"), 16, livecourselist_, true);
    myCourseLab->setText(QStringLiteral("我的课程"));
    courseList_ = new QWidget(livecourselist_);
    courseList_->setObjectName(QStringLiteral("courseList"));
    auto* cards = new QVBoxLayout(courseList_);
    cards->setContentsMargins(0, 0, 10, 0);
    cards->setSpacing(20);
    lists->addWidget(livepredictionArea_);
    lists->addWidget(myCourseLab);
    lists->addWidget(courseList_);
    lists->addStretch();
    livecourselistArea_->setWidget(livecourselist_);
    contents->addWidget(livecourselistArea_);
    courseArea_->setWidget(courseAreaContents_);
    coursePageLayout->addWidget(courseArea_);

    auto* emptyPage = new QWidget;
    emptyPage->setObjectName(QStringLiteral("EmptyWid"));
    auto* empty = new QVBoxLayout(emptyPage);
    choose_course_img_ = new QLabel(emptyPage);
    choose_course_img_->setObjectName(QStringLiteral("choose_course_img"));
    choose_course_img_->setFixedSize(220, 220);
    choose_course_img_->setAlignment(Qt::AlignCenter);
    choose_course_img_->setStyleSheet(QStringLiteral("background:white;"));
    auto* courseEmptyLab = MakeLabel(QStringLiteral("courseEmptyLab"), 22, emptyPage, true);
    courseEmptyLab->setText(QStringLiteral("您当前还没有任何课程，赶快去选课吧！"));
    empty->addStretch();
    empty->addWidget(choose_course_img_, 0, Qt::AlignHCenter);
    empty->addWidget(courseEmptyLab, 0, Qt::AlignHCenter);
    empty->addStretch();
    stackedWidget_->addWidget(coursePage_);
    stackedWidget_->addWidget(emptyPage);
    column->addWidget(stackedWidget_, 1);

    // Binds every on_<objectName>_clicked slot by name, so it must run after every named button
    // exists; renaming a button silently unbinds its slot.
    QMetaObject::connectSlotsByName(this);
}

// ---------------------------------------------------------------- lists

void Classvue::BuildCourseLists()
{
    // With courses, page 0 gets the live strip and the cards. Without any, page 1 fetches the
    // institution's QR picture synchronously; if the picture fails to decode, the label gets an
    // empty pixmap.
    LoadHeadIcon();

    if (!user_.courseInfo.empty()) {
        stackedWidget_->setCurrentIndex(0);
        BuildLiveStrip();
        BuildCourseCards();
    } else {
        stackedWidget_->setCurrentIndex(1);
        const HttpResult result = HttpGetWithTimeout(QrCodeUrl(Text(user_.jg_id)), this);
        // Decoded at its own size (bounded): a QR code is scaled as before, so it scans.
        QPixmap qr = QPixmap::fromImage(DecodeOutsidePicture(result.body.toByteArray()));
        if (!qr.isNull()) {
            // The 220×220 label less 20 px gives a 200×200 picture, scaled smoothly.
            const QSize size = choose_course_img_->size() - QSize(20, 20);
            qr = qr.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        choose_course_img_->setPixmap(qr);
    }

    unameLab_->setText(CutText(ShownOutsideText(Text(user_.uname)), 9));

    // Dates come from the server's stamp read as UTC+8, never from the local clock.
    const QDateTime serverTime = FromUnixTimeUtc8(user_.stamp_server_time);
    const QDate serverDate = serverTime.date();
    dateLab_->setText(serverTime.toString(QStringLiteral("yyyy年MM月")));
    dayNumLab_->setText(serverTime.toString(QStringLiteral("dd")));
    institutionName_->setText(ShownOutsideText(Text(user_.jg_name)));

    static const char* const kWeekdays[] = {"一", "二", "三", "四", "五", "六", "天"};
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so 7 picks index 6, "天".
    const QString weekday = QString::fromUtf8(kWeekdays[serverDate.dayOfWeek() - 1]);

    // Counts lessons of every course whose start falls on the server's date, whatever their live
    // status.
    int today = 0;
    for (const CourseInfo& course : user_.courseInfo)
        for (const ScheduleInfo& lesson : course.lessons)
            if (FromUnixTimeUtc8(std::atoi(lesson.starTime.c_str())).date() == serverDate)
                ++today;

    weekInfoLab_->setText(QStringLiteral("星期%1, 今天%2节课").arg(weekday).arg(today));
    repaint();
}

// Lessons with live_status 1 or 3 that are not recorded are kept. They are sorted by starTime as
// strings, which matches numeric order only while the timestamps have the same number of digits.
void Classvue::BuildLiveStrip()
{
    std::vector<ScheduleInfo> live;
    for (const CourseInfo& course : user_.courseInfo)
        for (const ScheduleInfo& lesson : course.lessons)
            if ((lesson.live_status == 1 || lesson.live_status == 3) && lesson.course_type != CourseTypeRecorded)
                live.push_back(lesson);
    std::sort(live.begin(), live.end(),
              [](const ScheduleInfo& a, const ScheduleInfo& b) { return a.starTime < b.starTime; });

    const unsigned long dayStart = static_cast<unsigned long>(StartOfDay(user_.stamp_server_time));
    std::vector<ScheduleInfo> kept;
    for (const ScheduleInfo& lesson : live)
        if (UnsignedSeconds(lesson.starTime) >= dayStart && UnsignedSeconds(lesson.endTime) <= dayStart + 172799)
            kept.push_back(lesson);
    // When nothing falls in the window, the earliest live lesson is still shown alone.
    if (kept.empty() && !live.empty())
        kept.push_back(live.front());

    if (kept.empty()) {
        livepredictionArea_->hide();
        return;
    }
    livepredictionArea_->show();
    auto* container = new QWidget(liveprediction_);
    // Kept as a guarded pointer so ClearCourseLists can delete the whole row, spacer included, on
    // the next rebuild.
    liveStripContainer_ = container;
    auto* row = new QHBoxLayout(container);
    row->setSpacing(50);
    row->setContentsMargins(0, 0, 5, 5);
    for (const ScheduleInfo& lesson : kept) {
        auto* card = new PredictionCourseWid(lesson, Text(lesson.course_img), container);
        card->adjustSize();
        row->addWidget(card);
        liveCards_.append(card);
    }
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    liveprediction_->layout()->addWidget(container);
}

void Classvue::BuildCourseCards()
{
    // The std::map orders the cards by ascending sort, and emplace keeps the first course_id seen
    // for each sort value. With sorts 2→"A", 1→"B", 2→"C", the cards are B then A, and C gets no
    // card of its own.
    std::map<int, std::string> bySort;
    for (const CourseInfo& course : user_.courseInfo)
        bySort.emplace(course.sort, course.course_id);  // the first course of a sort value wins

    for (const auto& entry : bySort) {
        std::vector<CourseInfo> terms;
        // A card receives every CourseInfo sharing its course_id, so repeated entries of one
        // course end up on one card.
        for (const CourseInfo& course : user_.courseInfo)
            if (course.course_id == entry.second)
                terms.push_back(course);
        auto* card = new CourseWid(autoRefresh_, expandedIssues_, terms, courseList_);
        courseList_->layout()->addWidget(card);
        courseCards_.append(card);
    }
}

// The cards go before their container, so the container's deletion does not delete them a second
// time.
void Classvue::ClearCourseLists()
{
    qDeleteAll(courseCards_);
    courseCards_.clear();
    qDeleteAll(liveCards_);
    liveCards_.clear();
    delete liveStripContainer_.data();
    RepaintLists();
}

// Both scroll areas return to the top after a rebuild.
void Classvue::RebuildCourseLists()
{
    ClearCourseLists();
    BuildCourseLists();
    courseArea_->verticalScrollBar()->setValue(0);
    livecourselistArea_->verticalScrollBar()->setValue(0);
    repaint();
}

void Classvue::RepaintLists()
{
    for (QWidget* widget : {coursePage_, static_cast<QWidget*>(courseArea_), courseAreaContents_,
                            static_cast<QWidget*>(livecourselistArea_), livecourselist_, courseList_})
        widget->repaint();
}

void Classvue::LoadHeadIcon()
{
    if (headPicture_)
        headPicture_->Load(Text(user_.uphoto));
}

void Classvue::SetHeadIcon(const QPixmap& picture)
{
    if (!picture.isNull())
        circularHeadIcon_->SetHeadPixmap(picture, QSize(38, 38));
}

// ---------------------------------------------------------------- refresh

void Classvue::OnRefreshTick()
{
    autoRefresh_ = true;
    if (Player())
        return;
    RefreshCourseList();
}

// The request is synchronous. The parsed answer replaces all of user_, so uid and jg_id are saved
// beforehand and put back. The timer restarts on both outcomes, but autoRefresh_ clears only on
// success.
void Classvue::RefreshCourseList()
{
    refreshTimer_->stop();
    const std::string uid = user_.uid;
    const std::string jgId = user_.jg_id;

    const HttpResult result = GetUserScheduleList(Text(uid), this);
    DeleteMessageDialog();
    if (result.ok) {
        user_ = JsonAnswer(result.body.toByteArray().toStdString()).ParseUserInfo();
        user_.uid = uid;
        user_.jg_id = jgId;
        RebuildCourseLists();
        refreshTimer_->start(kRefreshIntervalMs);
        autoRefresh_ = false;
    } else {
        ShowMessage(QStringLiteral("网络情况不好，刷新课程列表失败，请检查网络"));
        refreshTimer_->start(kRefreshIntervalMs);
    }
}

// Restores the window from minimised so the refreshed lists can be seen; the second start restarts
// the two-minute count.
void Classvue::RefreshCourseByKroWindowSlots()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    RefreshCourseList();
    refreshTimer_->start(kRefreshIntervalMs);
}

void Classvue::RefreshCourseByVideoPlayer()
{
    RefreshCourseList();
    refreshTimer_->start(kRefreshIntervalMs);
}

void Classvue::on_refresh_courseBtn_clicked()
{
    RefreshCourseList();
}

// A linear search over every ScheduleCourseWid descendant; returns the first row with the id, or
// null when there is none.
QWidget* Classvue::LessonRow(const std::string& scheduleId) const
{
    for (ScheduleCourseWid* row : findChildren<ScheduleCourseWid*>())
        if (row->Lesson().schedule_id == scheduleId)
            return row;
    return nullptr;
}

// expandedIssues_ outlives rebuilds and is handed to each new CourseWid, so the cards can keep
// their expanded state across refreshes.
void Classvue::InsertExpandedIssue(int issueId)
{
    expandedIssues_.insert(issueId);
}

void Classvue::EraseExpandedIssue(int issueId)
{
    expandedIssues_.erase(issueId);
}

// ---------------------------------------------------------------- institution

void Classvue::on_switchInstitutionBtn_clicked()
{
    // No automatic refresh can run while the institution dialog is open.
    refreshTimer_->stop();
    ChooseInstitution();
    refreshTimer_->start(kRefreshIntervalMs);
}

void Classvue::ChooseInstitution()
{
    DeleteMessageDialog();
    const HttpResult list = HttpGetWithLoading(InstitutionListUrl(Text(user_.uid), loginMode_), this);
    if (!list.ok) {
        ShowMessage(QStringLiteral("网络情况不好，获取机构列表失败，请检查网络"));
        return;
    }
    const InstitutionListResult institutions = JsonAnswer(list.body.toByteArray().toStdString()).ParseInstitutionList();
    InstitutionInfo chosen;
    {
        SwitchInstitution dialog(user_.jg_id, institutions.institutions);
        // Any nonzero dialog result leaves the lists unchanged; on 0 the choice is read before the
        // scope ends and the dialog is destroyed.
        if (dialog.exec() != 0)
            return;
        chosen = dialog.ChosenInstitution();
    }
    const HttpResult schedule = GetUserScheduleList(Text(chosen.uid), this);
    if (!schedule.ok) {
        ShowMessage(QStringLiteral("网络情况不好，获取个人信息失败，请检查网络"));
        return;
    }
    user_ = JsonAnswer(schedule.body.toByteArray().toStdString()).ParseUserInfo();
    // The chosen institution's uid, name and id take precedence over what the schedule answer
    // parsed.
    user_.uid = chosen.uid;
    user_.jg_name = chosen.jg_name;
    user_.jg_id = chosen.jg_id;
    RebuildCourseLists();
}

// ---------------------------------------------------------------- sign-in elsewhere

void Classvue::MultiSpotLoginShowMsg()
{
    // The lists are cleared and the window hidden before the modal notice. If a new sign-in fails
    // or is abandoned, the window closes through closeEvent.
    ClearCourseLists();
    hide();
    {
        AskDlg notice;
        notice.SetHintMsg(QStringLiteral("你的账号在其他设备登录了"));
        notice.exec();
    }
    int loginMode = 0;  // the window keeps the mode of its first sign-in
    InstitutionInfo chosen;
    if (!SignInAndChooseInstitution(loginMode, chosen)) {
        close();
        return;
    }
    // The new user record replaces user_ before the window is shown and its lists are rebuilt.
    user_ = FetchUserOfInstitution(chosen, nullptr);
    show();
    RebuildCourseLists();
}

// ---------------------------------------------------------------- messages and dialogs

void Classvue::ShowQrHint()
{
    DeleteMessageDialog();
    const HttpResult result = HttpGetWithTimeout(QrCodeUrl(Text(user_.jg_id)), this);
    if (result.ok) {
        // The hint dialog has no parent and opens non-modal beside the main window.
        auto* hint = new QrHintDlg(result.body.toByteArray());
        hint->show();
    } else {
        ShowMessage(QStringLiteral("网络情况不好，获取二维码失败，请检查网络"));
        refreshTimer_->start(kRefreshIntervalMs);
    }
}

// Keeps exactly one message: the old one is deleted first. WA_DeleteOnClose means a message the
// user closes empties messageDlg_ by itself.
void Classvue::ShowMessage(const QString& text)
{
    DeleteMessageDialog();
    auto* dialog = new AskDlg(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->SetHintMsg(text);
    messageDlg_ = dialog;
    dialog->show();
}

AskDlg* Classvue::MessageDialog() const
{
    return messageDlg_.data();
}

void Classvue::DeleteMessageDialog()
{
    delete messageDlg_.data();
}

void Classvue::StopRefreshTimer()
{
    refreshTimer_->stop();
}

void Classvue::ShowAbout()
{
    AboutDlg about;
    about.SetVersion(GetClientVersion());
    about.exec();
}

void Classvue::on_aboutBtn_clicked()
{
    ShowAbout();
}

void Classvue::on_aboutLogoBtn_clicked()
{
    ShowAbout();
}

void Classvue::on_minBtn_clicked()
{
    showMinimized();
}

void Classvue::on_closeBtn_clicked()
{
    close();
}

// ---------------------------------------------------------------- lesson windows

void Classvue::EnterClass(const ScheduleInfo& lesson, int kind)
{
    if (!lessonEntry_) {
        LOG(ERROR) << "EnterClass schedule " << common::EscapedForLog(lesson.schedule_id) << " kind " << kind
                   << ": no lesson entry installed";
        return;
    }
    lessonEntry_->EnterClass(lesson, kind);
}

bool Classvue::IsPlayerReady() const
{
    // True when no lesson entry is installed, so a window without one never waits on a player.
    return !lessonEntry_ || lessonEntry_->IsPlayerReady();
}

bool Classvue::IsEntering() const
{
    // False without a lesson entry, so nothing then counts as being entered.
    return lessonEntry_ && lessonEntry_->IsFetching();
}

void Classvue::SetPlayerWindow(PlayerWindow* player)
{
    player_ = player;
    // Player() hands out player_ only while this guarded object lives, so a player that deleted
    // itself reads as null without being reset here.
    playerObject_ = player ? player->WindowObject() : nullptr;
}

void Classvue::SetClassroomWindow(ClassroomWindow* classroom)
{
    classroom_ = classroom;
    // The same pairing as SetPlayerWindow, for the classroom window.
    classroomObject_ = classroom ? classroom->WindowObject() : nullptr;
}

PlayerWindow* Classvue::Player() const
{
    return playerObject_ ? player_ : nullptr;
}

ClassroomWindow* Classvue::Classroom() const
{
    return classroomObject_ ? classroom_ : nullptr;
}

QWidget* Classvue::OpenPlayerWindow() const
{
    return qobject_cast<QWidget*>(playerObject_.data());
}

QWidget* Classvue::OpenClassroomWindow() const
{
    return qobject_cast<QWidget*>(classroomObject_.data());
}

void Classvue::CloseByVideoWidget()
{
    // Deleting the player empties playerObject_, so in the close() that follows, Player() is null
    // and closeEvent goes on to accept.
    delete playerObject_.data();
    close();
}

// ---------------------------------------------------------------- events

bool Classvue::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the "去选课" label or its logo opens the QR hint and is consumed.
    if ((watched == choose_courseLab_ || watched == choose_courseLogo_) && event->type() == QEvent::MouseButtonPress) {
        ShowQrHint();
        return true;
    }
    if (watched == livepredictionArea_ && event->type() == QEvent::Wheel) {
        QScrollBar* bar = livepredictionArea_->horizontalScrollBar();
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        // Wheel down (or a zero delta) scrolls the strip right by 50; wheel up scrolls left by 50,
        // clamped at 0. From 30, one step up gives 0.
        if (delta < 1)
            bar->setValue(bar->value() + 50);
        else
            bar->setValue(std::max(0, bar->value() - 50));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Classvue::mousePressEvent(QMouseEvent* event)
{
    // Only a left-button press starts a drag of the frameless window; drag_ moves it on mouse
    // moves until release.
    drag_.Press(*event, *this, event->button() == Qt::LeftButton);
    QWidget::mousePressEvent(event);
}

void Classvue::mouseMoveEvent(QMouseEvent* event)
{
    drag_.Move(*event, *this);
    QWidget::mouseMoveEvent(event);
}

void Classvue::mouseReleaseEvent(QMouseEvent* event)
{
    drag_.Release();
    QWidget::mouseReleaseEvent(event);
}

void Classvue::showEvent(QShowEvent* event)
{
    // The lists are repainted each time the window is shown, for instance after
    // MultiSpotLoginShowMsg shows it again.
    RepaintLists();
    setAttribute(Qt::WA_Mapped);
    QWidget::showEvent(event);
}

void Classvue::closeEvent(QCloseEvent* event)
{
    if (PlayerWindow* player = Player()) {
        const int kind = player->PlayKind();
        // For a live kind the window never closes here. A player outside its chat room means the
        // whole process exits through g_immediateExit. A player inside it is asked to close
        // itself; its close-main-window report then reaches CloseByVideoWidget, which calls close
        // again.
        if (kind == CourseTypeLive || kind == CourseTypeLiveInteract) {
            if (!player->IsInChatRoom()) {
                LOG(INFO) << "main window closed while the live player is not in its chat room: exit";
                g_immediateExit(0);
                event->ignore();
                return;
            }
            player->CloseWithMainWindow();
            event->ignore();
            return;
        }
        // A player of any other kind is deleted outright, and the close goes on.
        delete player->WindowObject();
    }
    // The head-picture loader is deleted before the window closes; the headPicture_ check in
    // LoadHeadIcon guards later loads.
    delete headPicture_.data();
    // A classroom window that is still open is asked to leave its class, after which it deletes
    // itself.
    if (ClassroomWindow* classroom = Classroom())
        classroom->CloseWindow();
    event->accept();
}
