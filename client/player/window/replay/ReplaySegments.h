#pragma once

#include "Records.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QPoint;
class ReplyListWid;
class VideoControl;
struct VideoPlayerForm;

// A replay's segments (kind 4): the segment on show ("01", "02", ...) and the list
// to choose another from, which pops up over the video beside the window's segment
// button (when the mouse enters it) or the full-screen bar's, and hides when the
// mouse leaves it. The full-screen bar stays up while the list shows. The list's
// rows call the window by name. GUI thread only.
class ReplaySegments : public QObject {
    Q_OBJECT
public:
    // window: the rows call it by name; the form and the full-screen bar are the
    // window's and outlive this; the list is made over the form's video column.
    ReplaySegments(QWidget* window, const VideoPlayerForm& form, VideoControl* bar, QObject* parent = nullptr);
    ~ReplaySegments() override;

    // The lesson's segments; the segment buttons show only for more than one.
    void Set(const ReplyListInfo& segments);
    // The first segment becomes the one on show; its address (empty without one).
    QString Start();
    QString Current() const { return current_; }
    // The list hides; number becomes the one on show and is marked in the list.
    // False when it already was.
    bool Choose(const QString& number);
    // The full-screen bar's segment button at pos asks for the list.
    void ShowBesideBar(const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    const VideoPlayerForm& form_;
    QPointer<VideoControl> bar_;
    ReplyListInfo segments_;
    QString current_;
    QPointer<ReplyListWid> list_;
};
