#pragma once

#include <QPixmap>
#include <QPushButton>

class QPaintEvent;

// The "back to the newest message" button of the chat lists, 78 x 28, shown while
// the student has scrolled up; it paints only its picture and its holder
// connects its click. GUI thread only.
class ChatReturnBottomBtn : public QPushButton {
    Q_OBJECT
public:
    explicit ChatReturnBottomBtn(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};
