#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QMovie;

// The frameless, transparent loading dialog playing the loading animation from
// construction until it is destroyed. It has no button and no ending of its own
// (Escape does not close it): its owner closes it, either after running it by
// exec() or by show()/hide(). Each show centres it on the primary screen.
// GUI thread only.
class GifLoadingWid : public QDialog {
    Q_OBJECT
public:
    explicit GifLoadingWid(QWidget* parent = nullptr);
    ~GifLoadingWid() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* inner_ = nullptr;
    QLabel* label_ = nullptr;
    QPointer<QMovie> movie_;
};
