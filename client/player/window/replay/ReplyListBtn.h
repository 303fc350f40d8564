#pragma once

#include <QPixmap>
#include <QPushButton>

class QPaintEvent;

// The painted "播放列表" button of the bottom bars that opens the replay segment
// list; its holders handle its hover and click. GUI thread only.
class ReplyListBtn : public QPushButton {
    Q_OBJECT
public:
    explicit ReplyListBtn(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap checkPicture_;
    QPixmap uncheckPicture_;
};
