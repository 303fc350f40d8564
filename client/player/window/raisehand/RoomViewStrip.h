#pragma once

#include <QString>
#include <QStringList>

#include <map>

class QWidget;

// The video views of the player's audio/video room, one per user id (the student's
// own camera included), each a native window of 136 x 102 that the audio/video
// object draws into. They sit, in ascending order of the id, in the row under the
// video or, in full screen, in the column beside it; the strip shows only while
// the room's media are active. The strip owns the views. GUI thread only.
class RoomViewStrip {
public:
    // row and column hold the views (each has a layout); rowHolder and
    // columnHolder are what shows or hides them.
    RoomViewStrip(QWidget* row, QWidget* rowHolder, QWidget* column, QWidget* columnHolder);
    ~RoomViewStrip();
    RoomViewStrip(const RoomViewStrip&) = delete;
    RoomViewStrip& operator=(const RoomViewStrip&) = delete;

    // A new view for userId, laid out with the others; null when it has one.
    QWidget* Add(const QString& userId, bool fullScreen, bool active);
    // Deletes the view of userId; false when there is none.
    bool Remove(const QString& userId);
    // Deletes every view.
    void Clear();
    // Puts every view in the row or the column and shows the one that is in use.
    void Layout(bool fullScreen, bool active);

    bool IsEmpty() const { return views_.empty(); }
    QStringList Ids() const;
    QWidget* View(const QString& userId) const;

private:
    QWidget* row_;
    QWidget* rowHolder_;
    QWidget* column_;
    QWidget* columnHolder_;
    std::map<QString, QWidget*> views_;
};
