#pragma once

#include <QWidget>

class QEvent;
class QSlider;

// The progress bar of recorded and replay lessons: one horizontal slider that
// jumps to the clicked place. A press reports the value it jumped to, a drag
// every position it reaches; the handle shows only while the mouse is over the
// bar.
// GUI thread only.
class VideoProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit VideoProgressBar(QWidget* parent = nullptr);

    void SetValue(int value);
    void SetRange(int minimum, int maximum);

    QSlider* Slider() const { return slider_; }

signals:
    // The student pressed or dragged the bar to value.
    void BarValueChange(int value);
    // Declared for the holders' connections; never emitted.
    void BarPressValueChagne(int value);
    void BarMoveValueChange(int value);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ApplyStyle(int handleWidth);

    QSlider* slider_ = nullptr;
};
