/*
 * Lays out the full-screen title bar as one row: a return button, a title label that takes the
 * spare width, then minimise and close. Each button's click reaches its private slot by object
 * name through connectSlotsByName, and the slot forwards it by slot name to the player object. One
 * single-shot timer, restarted on show and on mouse leave and stopped on enter, hides the bar.
 */
#include "VideoSubTop.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kHideMs = 3000;

const char kStyleSheet[] = "#VideoSubTop{background-color:#2A2A2A;}"
                           "QPushButton{border:none;background:transparent;color:white;font:12px \"Microsoft YaHei\";}"
                           "#courseTitleLab{color:white;font:13px \"Microsoft YaHei\";}";

QPushButton* Button(QWidget* parent, const char* name, const char* icon, const QString& text = QString())
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(QStringLiteral(":/Classvue/Resources/slices/") + QLatin1String(icon)));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

VideoSubTop::VideoSubTop(QObject* player, QWidget* parent) : QWidget(parent), player_(player)
{
    setObjectName(QStringLiteral("VideoSubTop"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QLatin1String(kStyleSheet));
    resize(618, 39);
    BuildForm();
    hideTimer_ = new QTimer(this);
    hideTimer_->setSingleShot(true);
    connect(hideTimer_, &QTimer::timeout, this, &QWidget::hide);
    // Must follow BuildForm, because the buttons must already exist with their object names for
    // the on_<name>_clicked slots to bind.
    QMetaObject::connectSlotsByName(this);
}

void VideoSubTop::BuildForm()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    auto* back = Button(this, "returnCourseBtn", "return.png", QStringLiteral("返回我的课程"));
    back->setIconSize(QSize(11, 11));
    row->addWidget(back);
    courseTitleLab_ = new QLabel(this);
    courseTitleLab_->setObjectName(QStringLiteral("courseTitleLab"));
    // A title containing markup characters is shown as typed rather than rendered as rich text.
    courseTitleLab_->setTextFormat(Qt::PlainText);
    row->addWidget(courseTitleLab_, 1, Qt::AlignCenter);
    row->addWidget(Button(this, "minBtn", "min.png"));
    row->addWidget(Button(this, "closeBtn", "close.png"));
}

void VideoSubTop::SetTitle(const std::string& title)
{
    courseTitleLab_->setText(QString::fromStdString(title));
}

QString VideoSubTop::Title() const
{
    return courseTitleLab_->text();
}

void VideoSubTop::Invoke(const char* slot)
{
    // The QPointer turns null once the player object is deleted, so no call is made then; a queued
    // call runs from the event loop after this click handler has returned.
    if (player_)
        QMetaObject::invokeMethod(player_, slot, Qt::QueuedConnection);
}

void VideoSubTop::on_returnCourseBtn_clicked()
{
    // Return uses the player's close slot, the same one as the close button.
    Invoke("on_closeBtn_clicked");
}

void VideoSubTop::on_minBtn_clicked()
{
    Invoke("on_minBtn_clicked");
}

void VideoSubTop::on_closeBtn_clicked()
{
    Invoke("on_closeBtn_clicked");
}

void VideoSubTop::showEvent(QShowEvent* event)
{
    hideTimer_->start(kHideMs);
    QWidget::showEvent(event);
}

void VideoSubTop::enterEvent(QEvent* event)
{
    hideTimer_->stop();
    QWidget::enterEvent(event);
}

void VideoSubTop::leaveEvent(QEvent* event)
{
    hideTimer_->start(kHideMs);
    QWidget::leaveEvent(event);
}
