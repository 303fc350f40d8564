#pragma once

#include <QFont>
#include <QPointF>
#include <QPushButton>

class QTimer;

// The "直播中" badge of a live lesson card: a teal pill with the text and one to
// three dots that grow once a second (0, 1, 2, 3, 0 ...). Clicks are those of a
// push button; the button's own face is never painted.
class LivingStatusWid : public QPushButton {
    Q_OBJECT
public:
    explicit LivingStatusWid(QWidget* parent = nullptr);

    int DotCount() const { return dotCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Tick();

    QFont font_;
    const QPointF dotCentres_[3] = {{63, 12}, {69, 12}, {75, 12}};
    int dotCount_ = 0;
    QTimer* timer_;
};
