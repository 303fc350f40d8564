#pragma once

#include <QPixmap>
#include <QPushButton>

class QMouseEvent;
class QPaintEvent;

// A round tick box that draws one of two pictures. A mouse press ticks it and
// travels on to the parent row (the button never goes down and never emits
// clicked by mouse); only the owner removes a tick. GUI thread only.
class CustomCheckBox : public QPushButton {
    Q_OBJECT
public:
    explicit CustomCheckBox(QWidget* parent = nullptr);

    bool IsChecked() const { return checked_; }
    // Sets the ticked state; the caller repaints (update()) when it wants to.
    void SetChecked(bool checked) { checked_ = checked; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool checked_ = false;
    QPixmap checkOn_;
    QPixmap checkOff_;
};
