/*
 * Shows one lesson row: its title, its start time and a set of status widgets, of which
 * ApplyStatus shows the ones that match course_type and live_status. BuildForm creates all five
 * status widgets. The constructor fills in the text, installs event filters on the title and the
 * two status labels, then calls ApplyStatus. Buttons enter through their clicked slots, wired by
 * object name, and presses on the title and labels are handled in eventFilter. Each path ends in
 * EnterClassThroughMainWindow, with the lesson's own type or with the recorded or replay type.
 */
#include "ScheduleCourseWid.h"

#include "Classvue.h"
#include "OutsideText.h"
#include "ShellFormat.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>

namespace {

// The given style comes first and the shared font rules are appended, so each button gets its own
// colours but the same font.
QPushButton* MakeStatusButton(const QString& name, const QString& text, const QString& style, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumSize(76, 24);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style + QStringLiteral("font-family:\"微软雅黑\";font-weight:bold;font-size:12px;"));
    return button;
}

QLabel* MakeStatusLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setMinimumSize(76, 24);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size:12px;font-weight:bold;color:rgba(255, 53, 53, 1);"));
    return label;
}

}  // namespace

ScheduleCourseWid::ScheduleCourseWid(const ScheduleInfo& lesson, QWidget* parent) : QWidget(parent), lesson_(lesson)
{
    BuildForm();
    setAttribute(Qt::WA_DeleteOnClose);
    // Hidden before ApplyStatus, so the early return for other course types leaves it hidden.
    EndLab_->hide();

    courseScheduleNameLab_->setText(CutText(ShownOutsideText(QString::fromStdString(lesson_.title)), 20));

    // A missing or non-numeric start time gives 0 from atoi and hides the time label.
    const int start = std::atoi(lesson_.starTime.c_str());
    if (start != 0)
        courseBeginTimeLab_->setText(FromUnixTimeUtc8(start).toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    else
        courseBeginTimeLab_->hide();

    courseScheduleNameLab_->installEventFilter(this);
    EndLab_->installEventFilter(this);
    NoBeginLab_->installEventFilter(this);

    ApplyStatus();
}

void ScheduleCourseWid::BuildForm()
{
    setObjectName(QStringLiteral("ScheduleCourseWid"));
    resize(600, 24);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ScheduleCourseWid{background:white;}"));

    auto* row = new QHBoxLayout(this);
    row->setSpacing(9);
    row->setContentsMargins(0, 0, 0, 0);

    const QString textStyle = QStringLiteral("font-size:13px;color:rgba(51, 51, 51, 1);");
    courseScheduleNameLab_ = new QLabel(this);
    courseScheduleNameLab_->setObjectName(QStringLiteral("courseScheduleNameLab"));
    courseScheduleNameLab_->setTextFormat(Qt::PlainText);
    courseScheduleNameLab_->setStyleSheet(textStyle);
    courseScheduleNameLab_->setCursor(Qt::PointingHandCursor);
    courseBeginTimeLab_ = new QLabel(this);
    courseBeginTimeLab_->setObjectName(QStringLiteral("courseBeginTimeLab"));
    courseBeginTimeLab_->setStyleSheet(textStyle);

    InToClassBtn_ =
        MakeStatusButton(QStringLiteral("InToClassBtn"), QStringLiteral("直播中"),
                         QStringLiteral("border-radius:12px;background:rgba(29, 169, 162, 1);color:white;"), this);
    WatchRecordBtn_ =
        MakeStatusButton(QStringLiteral("WatchRecordBtn"), QStringLiteral("录播"),
                         QStringLiteral("border-radius:12px;background:rgba(243, 151, 0, 1);color:white;"), this);
    WatchReplyBtn_ = MakeStatusButton(
        QStringLiteral("WatchReplyBtn"), QStringLiteral("直播回放"),
        QStringLiteral("border-radius:12px;border:1px solid rgba(243, 151, 0, 1);color:rgba(243, 151, 0, 1);"), this);
    NoBeginLab_ = MakeStatusLabel(QStringLiteral("NoBeginLab"), QStringLiteral("未开始"), this);
    EndLab_ = MakeStatusLabel(QStringLiteral("EndLab"), QStringLiteral("已结束"), this);

    row->addWidget(courseScheduleNameLab_);
    row->addStretch();
    row->addWidget(courseBeginTimeLab_);
    row->addWidget(InToClassBtn_);
    row->addWidget(WatchRecordBtn_);
    row->addWidget(WatchReplyBtn_);
    row->addWidget(NoBeginLab_);
    row->addWidget(EndLab_);

    // Binds the three on_*_clicked slots to the buttons through the object names given to
    // MakeStatusButton.
    QMetaObject::connectSlotsByName(this);
}

void ScheduleCourseWid::ApplyStatus()
{
    const int type = lesson_.course_type;
    const int status = lesson_.live_status;
    if (type != 1 && type != 2 && type != 3 && type != 5)
        return;  // the form's initial state

    // Type 2 maps status 3 to noBegin, 4 to record and 5 to end, and shows nothing for any other
    // status. Types 1, 3 and 5 map status 1 to live, 2 to replay (except type 5), 3 to noBegin and
    // 5 to end. For example, type 5 with status 2 leaves every status widget hidden.
    bool live = false, record = false, replay = false, noBegin = false, end = false;
    if (type == 2) {
        noBegin = status == 3;
        end = status == 5;
        record = status == 4;
    } else {
        switch (status) {
        case 1:
            live = true;
            break;
        case 2:
            replay = type != 5;
            break;
        case 3:
            noBegin = true;
            break;
        case 5:
            end = true;
            break;
        default:
            live = replay = noBegin = true;
            break;
        }
    }
    InToClassBtn_->setVisible(live);
    WatchRecordBtn_->setVisible(record);
    WatchReplyBtn_->setVisible(replay);
    NoBeginLab_->setVisible(noBegin);
    EndLab_->setVisible(end);
}

void ScheduleCourseWid::on_InToClassBtn_clicked()
{
    EnterClassThroughMainWindow(lesson_, lesson_.course_type);
}

// Opens the lesson as a recording, whatever its own course_type.
void ScheduleCourseWid::on_WatchRecordBtn_clicked()
{
    EnterClassThroughMainWindow(lesson_, CourseTypeRecorded);
}

void ScheduleCourseWid::on_WatchReplyBtn_clicked()
{
    EnterClassThroughMainWindow(lesson_, CourseTypeReplay);
}

// Type 2 always opens the recording; types 1 and 3 open live at status 1 and open the replay at
// status 2; every other case does nothing.
void ScheduleCourseWid::PressTitle()
{
    const int type = lesson_.course_type;
    if (type == 2)
        EnterClassThroughMainWindow(lesson_, CourseTypeRecorded);
    else if ((type == 1 || type == 3) && lesson_.live_status == 1)
        EnterClassThroughMainWindow(lesson_, type);
    else if ((type == 1 || type == 3) && lesson_.live_status == 2)
        EnterClassThroughMainWindow(lesson_, CourseTypeReplay);
}

bool ScheduleCourseWid::eventFilter(QObject* watched, QEvent* event)
{
    // A title press is consumed even when PressTitle does nothing; label presses enter only for a
    // small class and otherwise pass on to QWidget.
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == courseScheduleNameLab_) {
            PressTitle();
            return true;
        }
        if ((watched == NoBeginLab_ || watched == EndLab_) && lesson_.course_type == CourseTypeSmallClass) {
            EnterClassThroughMainWindow(lesson_, CourseTypeSmallClass);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
