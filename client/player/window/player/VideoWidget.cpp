#include "VideoWidget.h"

#include <QMouseEvent>
#include <QTimer>
#include <QX11Info>

#include <X11/Xlib.h>

namespace {

constexpr int kClickWaitMs = 500;
constexpr int kDriverWindowMs = 800;
// 20 s of playing.
constexpr int kMaxDriverWindowLooks = 25;

const char kStyleSheet[] = "#backwid{background-color:white;}"
                           "#VideoControl,#videoBottomWid{background-color:rgba(42,42,42,0.9);}"
                           "#currentTimeLab,#separatorLab,#totalTimeLab{color:white;font:12px \"Microsoft YaHei\";}";

}  // namespace

VideoWidget::VideoWidget(QWidget* parent) : QWidget(parent)
{
    RegisterFullTypeMetaType();
    setObjectName(QStringLiteral("backwid"));
    setStyleSheet(QLatin1String(kStyleSheet));
    // The stream player draws into this widget's own X window, kept for the
    // widget's whole life.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setMouseTracking(true);
    driverWindowTimer_ = new QTimer(this);
    driverWindowTimer_->setObjectName(QStringLiteral("driverWindowTimer"));
    connect(driverWindowTimer_, &QTimer::timeout, this, &VideoWidget::CheckDriverWindow);
}

void VideoWidget::SetFullRequest(bool is_full, mv::info::FullType type)
{
    fullRequest_ = is_full;
    fullType_ = type;
}

void VideoWidget::mousePressEvent(QMouseEvent* event)
{
    ++clicks_;
    if (clicks_ == 1) {
        QTimer::singleShot(kClickWaitMs, this, &VideoWidget::EndClickWait);
        return;
    }
    QWidget::mousePressEvent(event);
}

void VideoWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click here, not as a press. The
    // base handler would hand it on to mousePressEvent, which would count it a
    // second time: it goes to the default press handling instead.
    ++clicks_;
    emit UpdateFullScreen(fullRequest_, fullType_);
    QWidget::mousePressEvent(event);
}

void VideoWidget::EndClickWait()
{
    const int clicks = clicks_;
    clicks_ = 0;
    if (clicks != 2)
        emit PressClick();
}

bool VideoWidget::HasDriverWindow() const
{
    // The application's own connection: the wait must not open one of its own at
    // every look.
    if (!QX11Info::isPlatformX11())
        return false;
    Display* display = QX11Info::display();
    if (!display)
        return false;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    const bool found = XQueryTree(display, Window(winId()), &root, &parent, &children, &count) && count > 0;
    if (children)
        XFree(children);
    return found;
}

void VideoWidget::AwaitDriverWindow()
{
    looks_ = 0;
    driverWindowTimer_->start(kDriverWindowMs);
}

void VideoWidget::EndDriverWindowWait()
{
    driverWindowTimer_->stop();
}

bool VideoWidget::AwaitsDriverWindow() const
{
    return driverWindowTimer_->isActive();
}

void VideoWidget::CheckDriverWindow()
{
    // The timer only waits for the stream player's window inside the surface. A
    // stream that has played this long without one has no picture: the wait ends.
    if (HasDriverWindow() || ++looks_ >= kMaxDriverWindowLooks)
        driverWindowTimer_->stop();
}
