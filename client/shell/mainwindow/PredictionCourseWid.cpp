/*
 * Builds a live-strip card: the cover on the left, and the course title, the lesson line and a
 * two-page status area on the right. The constructor fills the labels from the lesson and picks
 * the status page from live_status, while CoverLoader swaps in the downloaded cover through
 * SetCourseImg. Clicks reach EnterClassThroughMainWindow from three places: the badge's clicked
 * slot, wired by object name, and presses on the cover or the start time caught in eventFilter.
 * Hovering moves the card by changing outer_'s margins.
 */
#include "PredictionCourseWid.h"

#include "Classvue.h"
#include "CoverLoader.h"
#include "LivingStatusWid.h"
#include "OutsideText.h"
#include "ShellFormat.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstdlib>

PredictionCourseWid::PredictionCourseWid(const ScheduleInfo& lesson, const QString& coverUrl, QWidget* parent)
    : QWidget(parent),
      lesson_(lesson),
      coverUrl_(coverUrl),
      cover_(new CoverLoader(this))
{
    BuildForm();
    connect(cover_, &CoverLoader::Loaded, this, &PredictionCourseWid::SetCourseImg);
    cover_->Load(coverUrl_);
    // Filters on predictDate_ and course_imgLab_ route their presses into eventFilter; both labels
    // exist only once BuildForm has run.
    predictDate_->installEventFilter(this);

    // Start and end times are Unix seconds held as strings; atoi turns a non-numeric value into 0
    // before FromUnixTimeUtc8 formats it.
    const auto timeText = [](const std::string& unixSeconds, const QString& format) {
        return FromUnixTimeUtc8(std::atoi(unixSeconds.c_str())).toString(format);
    };
    // Index 1 is willLivePage, added second in BuildForm, which shows the start time; any other
    // status keeps the badge page at index 0.
    if (lesson_.live_status == 3) {
        stackedWidget_->setCurrentIndex(1);
        predictDate_->setText(QStringLiteral("%1 %2").arg(
            timeText(lesson_.starTime, QStringLiteral("yyyy-MM-dd hh:mm")), QStringLiteral("开播")));
    } else {
        stackedWidget_->setCurrentIndex(0);
    }

    // A small class shows its start and end clock times instead of the lesson title.
    if (lesson_.course_type == CourseTypeSmallClass) {
        schedule_nameLab_->setText(QStringLiteral("已约 %1 -  %2")
                                       .arg(timeText(lesson_.starTime, QStringLiteral("hh:mm")),
                                            timeText(lesson_.endTime, QStringLiteral("hh:mm"))));
    } else {
        schedule_nameLab_->setText(CutText(ShownOutsideText(QString::fromStdString(lesson_.title)), 20));
    }
    course_titleLab_->setText(CutText(ShownOutsideText(QString::fromStdString(lesson_.course_name)), 15));
    course_imgLab_->installEventFilter(this);
}

void PredictionCourseWid::BuildForm()
{
    setObjectName(QStringLiteral("PredictionCourseWid"));
    resize(446, 166);
    setMinimumWidth(446);
    // The translucent background lets the parent show through the outer margins around backWid.
    setAttribute(Qt::WA_TranslucentBackground);

    // Kept as a member because enterEvent and leaveEvent change its margins.
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 10, 0, 10);

    auto* backWid = new QWidget(this);
    backWid->setObjectName(QStringLiteral("backWid"));
    backWid->setAttribute(Qt::WA_StyledBackground);
    backWid->setStyleSheet(QStringLiteral("#backWid{background:white;}"));
    backWid->setMinimumWidth(446);
    // backWid grows from 446 up to 590 pixels wide and is at most 146 high, matching the cover's
    // fixed height.
    backWid->setMaximumSize(590, 146);
    outer_->addWidget(backWid);

    auto* row = new QHBoxLayout(backWid);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    course_imgLab_ = new QLabel(backWid);
    course_imgLab_->setObjectName(QStringLiteral("course_imgLab"));
    course_imgLab_->setFixedSize(260, 146);
    course_imgLab_->setCursor(Qt::PointingHandCursor);
    course_imgLab_->setScaledContents(true);
    course_imgLab_->setStyleSheet(QStringLiteral("background:rgba(228, 228, 228, 1);"));
    course_imgLab_->setPixmap(QPixmap(QStringLiteral(":/Classvue/Resources/slices/default_course_img.png")));
    row->addWidget(course_imgLab_);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->setContentsMargins(15, 12, 20, 0);
    course_titleLab_ = new QLabel(backWid);
    course_titleLab_->setObjectName(QStringLiteral("course_titleLab"));
    course_titleLab_->setWordWrap(true);
    course_titleLab_->setTextFormat(Qt::PlainText);
    course_titleLab_->setStyleSheet(QStringLiteral("font-size:15px;color:rgba(51, 51, 51, 1);"));
    schedule_nameLab_ = new QLabel(backWid);
    schedule_nameLab_->setObjectName(QStringLiteral("schedule_nameLab"));
    schedule_nameLab_->setWordWrap(true);
    schedule_nameLab_->setTextFormat(Qt::PlainText);
    schedule_nameLab_->setStyleSheet(QStringLiteral("font-size:14px;color:rgba(102, 102, 102, 1);"));
    column->addWidget(course_titleLab_);
    column->addWidget(schedule_nameLab_);
    column->addStretch();

    auto* liveStatusWid = new QWidget(backWid);
    liveStatusWid->setObjectName(QStringLiteral("liveStatusWid"));
    liveStatusWid->setMaximumHeight(40);
    auto* statusRow = new QHBoxLayout(liveStatusWid);
    statusRow->setContentsMargins(0, 0, 0, 13);
    stackedWidget_ = new QStackedWidget(liveStatusWid);
    stackedWidget_->setObjectName(QStringLiteral("stackedWidget"));
    // The pages are created without a parent; addWidget on the stacked widget reparents them, so
    // the card still owns them.
    auto* livingPage = new QWidget;
    livingPage->setObjectName(QStringLiteral("livingPage"));
    livingPage->setMinimumHeight(24);
    auto* livingLayout = new QHBoxLayout(livingPage);
    livingLayout->setContentsMargins(0, 0, 0, 0);
    livingStatusWid_ = new LivingStatusWid(livingPage);
    livingStatusWid_->setObjectName(QStringLiteral("livingStatusWid"));
    livingStatusWid_->setCursor(Qt::PointingHandCursor);
    livingLayout->addWidget(livingStatusWid_);
    livingLayout->addStretch();
    auto* willLivePage = new QWidget;
    willLivePage->setObjectName(QStringLiteral("willLivePage"));
    auto* willLayout = new QHBoxLayout(willLivePage);
    willLayout->setContentsMargins(0, 0, 0, 0);
    predictDate_ = new QLabel(willLivePage);
    predictDate_->setObjectName(QStringLiteral("predictDate"));
    predictDate_->setStyleSheet(QStringLiteral("font-weight:bold;color:rgba(29,169,162,1);"));
    willLayout->addWidget(predictDate_);
    willLayout->addStretch();
    stackedWidget_->addWidget(livingPage);
    stackedWidget_->addWidget(willLivePage);
    stackedWidget_->setCurrentIndex(0);
    statusRow->addWidget(stackedWidget_);
    statusRow->addSpacerItem(new QSpacerItem(190, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addWidget(liveStatusWid);
    row->addLayout(column, 1);

    // Binds on_livingStatusWid_clicked to the clicked signal of the badge, found through its
    // object name livingStatusWid.
    QMetaObject::connectSlotsByName(this);
}

void PredictionCourseWid::SetCourseImg(const QPixmap& picture)
{
    course_imgLab_->setPixmap(picture);
    update();
}

void PredictionCourseWid::on_livingStatusWid_clicked()
{
    EnterClassThroughMainWindow(lesson_, lesson_.course_type);
}

bool PredictionCourseWid::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the cover always enters the lesson; a press on the start time enters only for a
    // small class. Returning true consumes the press.
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == course_imgLab_ || (watched == predictDate_ && lesson_.course_type == CourseTypeSmallClass))) {
        EnterClassThroughMainWindow(lesson_, lesson_.course_type);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PredictionCourseWid::enterEvent(QEvent* event)
{
    // Moving the top margin from 10 to 0 and the bottom from 10 to 20 keeps 20 pixels in total, so
    // the card moves up 10 pixels while the pointer is over it; leaveEvent restores 10 and 10.
    outer_->setContentsMargins(0, 0, 0, 20);
    QWidget::enterEvent(event);
}

void PredictionCourseWid::leaveEvent(QEvent* event)
{
    outer_->setContentsMargins(0, 10, 0, 10);
    QWidget::leaveEvent(event);
}
