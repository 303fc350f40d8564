#pragma once

#include <QPushButton>

class QPaintEvent;

// The round raise-hand button. Its state is set by its holder, who repaints it:
//   0 off, 1 idle (may raise a hand), 2 requesting ("请求中"), 3 in the
//   audio/video room ("挂断"). Any other state paints nothing. GUI thread only.
class TinyclassBtn : public QPushButton {
    Q_OBJECT
public:
    enum State { Off = 0, Idle = 1, Requesting = 2, InRoom = 3 };

    explicit TinyclassBtn(QWidget* parent = nullptr);

    // Stores the state; the holder calls update() to show it.
    void SetState(int state) { state_ = state; }
    int GetState() const { return state_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int state_ = Idle;
};
