#pragma once

#include <QPixmap>
#include <QWidget>

// The main window's background: a picture stretched over the whole widget, drawn
// in the main window's own X window (no native window of its own). A missing
// picture resource draws nothing.
class StudentBackWid : public QWidget {
    Q_OBJECT
public:
    explicit StudentBackWid(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap background_;
};
