#pragma once

#include <QWidget>

// The classroom's microphone slider, painted: a groove, the part up to the handle
// in dark orange, the live voice level in bright orange and a round white handle
// 16 px across. Pressing or dragging with the left button moves the handle and
// emits HandleChange with the new value in percent. GUI thread only.
class PBarSliderPlus : public QWidget {
    Q_OBJECT
public:
    explicit PBarSliderPlus(QWidget* parent = nullptr);

    // Puts the handle at percent / 100 of the width.
    void SetValue(int percent);
    // The live level in percent (0-100); it never reaches past the handle.
    void SetLevel(int percent);

    double Position() const { return position_; }
    int Level() const { return level_; }

signals:
    void HandleChange(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The handle's centre, kept 9 px inside either end.
    int HandleX() const;

    bool dragging_ = false;
    int level_ = 0;
    double position_ = 0.5;
};
