#pragma once

#include <QPixmap>
#include <QWidget>

// The main window's background: a picture stretched over the whole widget. The
// widget is a native window. A missing picture resource draws nothing.
class StudentBackWid : public QWidget {
    Q_OBJECT
public:
    explicit StudentBackWid(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap background_;
};
