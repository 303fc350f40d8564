#pragma once

#include "FullType.h"

#include <QWidget>

class QMouseEvent;
class QTimer;

// The player window's video surface: a native X11 window that the stream player
// draws into. One press toggles play and pause 500 ms later (PressClick); a double
// click within that time asks for the stored full-screen state instead
// (UpdateFullScreen). GUI thread only.
class VideoWidget : public QWidget {
    Q_OBJECT
public:
    explicit VideoWidget(QWidget* parent = nullptr);

    // What the next double click asks for.
    void SetFullRequest(bool is_full, mv::info::FullType type);
    // Whether the stream player has made its own window inside the surface yet (it
    // draws there and is told to take no mouse input, so clicks reach the surface).
    bool HasDriverWindow() const;
    // Looks for the stream player's window every 800 ms (from the stream's start)
    // until it is there, at most for 20 s (a stream without a picture makes none).
    void AwaitDriverWindow();
    // The stream stopped or failed: no window is to come.
    void EndDriverWindowWait();
    bool AwaitsDriverWindow() const;
    // One look: the wait ends once the window is there.
    void CheckDriverWindow();

signals:
    void UpdateFullScreen(bool is_full, mv::info::FullType type);
    void PressClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void EndClickWait();

    QTimer* driverWindowTimer_ = nullptr;
    int looks_ = 0;  // of this wait
    int clicks_ = 0;
    bool fullRequest_ = true;
    mv::info::FullType fullType_ = mv::info::FullType::FullScreen;
};
