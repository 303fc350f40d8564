#pragma once

#include "FullType.h"

#include <QWidget>

class QEvent;
class QFrame;
class QPushButton;

// The bottom bar's full-screen button (and the hidden full-window button). A
// click flips the state, swaps the icons and emits FullScreen; the player mirrors
// states reached by other means with SetFullState, which emits nothing.
// GUI thread only.
class FullScreenWid : public QWidget {
    Q_OBJECT
public:
    explicit FullScreenWid(QWidget* parent = nullptr);

    // Changes the look and the flags for type without emitting FullScreen.
    void SetFullState(bool on, const mv::info::FullType& type);

    bool IsFullScreen() const { return fullScreen_; }
    bool IsFullWindow() const { return fullWindow_; }

signals:
    void FullScreen(bool is_full_screen, mv::info::FullType type);

private slots:
    void on_full_screen_btn_clicked();
    void on_full_window_btn_clicked();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void BuildForm();
    void SetBackground(bool hovered);
    void ShowFullScreenIcon(bool on);
    void ShowFullWindowIcon(bool on);

    bool fullScreen_ = false;
    bool fullWindow_ = false;
    QWidget* backWid_ = nullptr;
    QPushButton* fullScreenBtn_ = nullptr;
    QFrame* line_ = nullptr;
    QPushButton* fullWindowBtn_ = nullptr;
};
