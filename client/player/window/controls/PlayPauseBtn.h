#pragma once

#include <QPixmap>
#include <QPushButton>

class QPaintEvent;
class QTimer;

// The large play/pause mark over the video: a frameless translucent window of its
// own (the holder places it in screen coordinates). It shows the play picture
// while playing and then hides itself two seconds after SetPlaying(true); while
// paused it shows the pause picture until its holder hides it. GUI thread only.
class PlayPauseBtn : public QPushButton {
    Q_OBJECT
public:
    explicit PlayPauseBtn(QWidget* parent = nullptr);
    ~PlayPauseBtn() override;

    // true restarts the two-second hide timer, false stops it.
    void SetPlaying(bool playing);
    bool IsPlaying() const { return playing_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool playing_ = false;
    QPixmap playPicture_;
    QPixmap stopPicture_;
    QTimer* hideTimer_ = nullptr;
};
