#pragma once

#include <QLabel>
#include <QPixmap>
#include <QSize>

// The round head picture of the signed-in student. Paints the stored picture
// clipped by a circle; draws nothing until a picture is set. GUI thread only.
class CircularHeadIcon : public QLabel {
    Q_OBJECT
public:
    explicit CircularHeadIcon(QWidget* parent = nullptr);

    // Stores the picture and the icon size (the circle's diameter is the size's
    // width) and repaints. A null picture draws nothing.
    void SetHeadPixmap(const QPixmap& pixmap, const QSize& size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap headPixmap_;
    QSize iconSize_;
};
