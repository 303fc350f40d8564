#include "ReplaySegments.h"

#include "ReplyListWid.h"
#include "VideoControl.h"

#include <QEvent>
#include <QLabel>
#include <QPoint>

ReplaySegments::ReplaySegments(const Widgets& widgets, QObject* parent) : QObject(parent), widgets_(widgets)
{
    list_ = new ReplyListWid(widgets_.window, widgets_.video);
    list_->hide();
    QPointer<VideoControl> bar = widgets_.bar;
    connect(list_, &ReplyListWid::HideSignal, this, [bar] {
        if (bar)
            bar->SetAutoHide(true);
    });
    widgets_.button->installEventFilter(this);
    list_->installEventFilter(this);
}

ReplaySegments::~ReplaySegments()
{
    // Its destruction sends it events of its own, which must not reach this
    // filter half-destroyed.
    if (list_)
        list_->removeEventFilter(this);
    delete list_;
}

void ReplaySegments::Set(const ReplyListInfo& segments)
{
    segments_ = segments;
    const bool several = segments_.segments.size() != 1;
    widgets_.buttonRow->setVisible(several);
    widgets_.bar->ShowReplyList(several);
    list_->SetSegments(segments_.segments);
}

QString ReplaySegments::Start()
{
    current_ = QStringLiteral("%1").arg(1, 2, 10, QLatin1Char('0'));
    if (segments_.segments.empty())
        return QString();
    return QString::fromStdString(segments_.segments.front().url);
}

bool ReplaySegments::Choose(const QString& number)
{
    list_->hide();
    if (number == current_)
        return false;
    current_ = number;
    list_->SelectByNumber(number);
    return true;
}

void ReplaySegments::ShowBesideBar(const QPoint& pos)
{
    const QWidget* window = widgets_.window;
    list_->move(pos.x() + window->x() + 20,
                pos.y() + widgets_.video->height() + window->y() - list_->height() / 2 - widgets_.bar->height() - 20);
    list_->show();
}

bool ReplaySegments::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widgets_.button && event->type() == QEvent::Enter) {
        widgets_.bar->SetAutoHide(false);
        const QWidget* window = widgets_.window;
        const int x = widgets_.separator->width() + widgets_.totalTime->width() + widgets_.currentTime->width() +
                      widgets_.timeRow->x() + window->x() + 20;
        const int y = widgets_.timeRow->y() + widgets_.video->height() + window->y() - list_->height() / 2 -
                      widgets_.windowBar->height() - 20;
        list_->move(x, y);
        list_->show();
    } else if (watched == list_ && event->type() == QEvent::Leave) {
        list_->hide();
    }
    return QObject::eventFilter(watched, event);
}
