#pragma once

#include "RaiseHandProtocol.h"

#include <QPushButton>

class QPaintEvent;

// The round raise-hand button. Its state (a raisehand::HandState) is set by its
// holder, who repaints it: off, idle (may raise a hand), requesting ("请求中"), in
// the audio/video room ("挂断"). Any other state paints nothing. GUI thread only.
class TinyclassBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TinyclassBtn(QWidget* parent = nullptr);

    // Stores the state; the holder calls update() to show it.
    void SetState(int state) { state_ = state; }
    int GetState() const { return state_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int state_ = raisehand::Idle;
};
