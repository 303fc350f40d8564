#pragma once

#include "Records.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QLabel;
class QPoint;
class ReplyListWid;
class VideoControl;

// A replay's segments (kind 4): the segment on show ("01", "02", ...) and the list
// to choose another from, which pops up over the video beside the window's segment
// button (when the mouse enters it) or the full-screen bar's, and hides when the
// mouse leaves it. The full-screen bar stays up while the list shows. The list's
// rows call the window by name. GUI thread only.
class ReplaySegments : public QObject {
    Q_OBJECT
public:
    // The window's widgets it places the list by and shows; not owned.
    struct Widgets {
        QWidget* window = nullptr;     // the rows call it by name
        QWidget* video = nullptr;      // the video column, the list's parent
        QWidget* buttonRow = nullptr;  // holds the window's segment button
        QWidget* button = nullptr;     // the window's segment button
        QWidget* timeRow = nullptr;    // the times beside the button
        QLabel* currentTime = nullptr;
        QLabel* separator = nullptr;
        QLabel* totalTime = nullptr;
        QWidget* windowBar = nullptr;  // the window's bar below the video
        VideoControl* bar = nullptr;   // the full-screen bar
    };

    explicit ReplaySegments(const Widgets& widgets, QObject* parent = nullptr);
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
    Widgets widgets_;
    ReplyListInfo segments_;
    QString current_;
    QPointer<ReplyListWid> list_;
};
