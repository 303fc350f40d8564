/*
 * Connects a raise-hand session to the player window's widgets. The constructor builds the two
 * hints over the video and subscribes to the session's state, hint and room-left signals; these
 * drive the look of both buttons, the notice in the corner and the removal of the room strips.
 * Press asks the process's audio/video cloud for cameras and microphones and passes the answer to
 * the session, which decides the next state. The microphone hint is placed relative to whichever
 * bar is in use, so PlaceMicHint has to run after size changes while it shows.
 */
#include "RaiseHandView.h"

#include "IVYNCCloud.h"
#include "IVYNCDeviceCollection.h"
#include "ProcessAvCloud.h"
#include "RaiseHandSession.h"
#include "TinyclassAudioHint.h"
#include "TinyclassBtn.h"
#include "TinyclassHintDlg.h"
#include "VideoControl.h"
#include "VideoPlayerForm.h"

#include <QSize>
#include <QWidget>

namespace {

// Whether the collection lists a device; the collection is released.
bool HasDevice(IVYNCDeviceCollection* devices)
{
    if (!devices)
        return false;
    // The count is read before release(), because the collection may not be used once released; a
    // null list counts as no device.
    const bool any = devices->getCount() > 0;
    devices->release();
    return any;
}

}  // namespace

RaiseHandView::RaiseHandView(RaiseHandSession* session, const VideoPlayerForm& form, VideoControl* bar, QWidget* window,
                             QObject* parent)
    : QObject(parent),
      session_(session),
      form_(form),
      bar_(bar),
      window_(window)
{
    hint_ = new TinyclassHintDlg(form_.videoContentWid);
    hint_->hide();
    micHint_ = new TinyclassAudioHint(form_.videoWid);
    micHint_->hide();
    // The state reaches both buttons; the window's button needs update() because SetState only
    // stores the value, and the bar is a QPointer that may already be gone.
    connect(session_, &RaiseHandSession::StateChanged, this, [this](int state) {
        form_.tinyclassBtn->SetState(state);
        form_.tinyclassBtn->update();
        if (bar_)
            bar_->SetTinyclassState(state);
    });
    connect(session_, &RaiseHandSession::Hint, this, &RaiseHandView::ShowHint);
    connect(session_, &RaiseHandSession::RoomLeft, this, &RaiseHandView::SettleWithoutRoom);
}

RaiseHandView::~RaiseHandView()
{
    delete hint_;
}

void RaiseHandView::Press()
{
    // Both device lists are read on every press and handed to the session, which alone decides
    // what the press does.
    IVYNCCloud* cloud = ProcessAvCloud();
    const bool hasCamera = HasDevice(cloud->getCameraDevicesList());
    const bool hasMic = HasDevice(cloud->getMicDevicesList());
    session_->Click(hasCamera, hasMic);
}

void RaiseHandView::ShowMicHint()
{
    // The hint deletes itself when its close button is used, so this QPointer is then null and
    // nothing shows.
    if (!micHint_)
        return;
    micHint_->show();
    MoveMicHint();
}

void RaiseHandView::PlaceMicHint()
{
    if (micHint_ && micHint_->isVisible())
        MoveMicHint();
}

void RaiseHandView::MoveMicHint()
{
    if (!bar_)
        return;
    // The hint sits 10 px above the full-screen bar when it is visible, otherwise above the form's
    // bottom bar. With a 1280x720 video, a 580x42 hint and a 60 px bar: x = 640 - 290 = 350 and y
    // = 720 - 10 - 42 - 60 = 608.
    const int bar = bar_->isVisible() ? bar_->height() : form_.videoBottomWid->height();
    micHint_->move(form_.videoWid->width() / 2 - micHint_->width() / 2,
                   form_.videoWid->height() - 10 - micHint_->height() - bar);
}

void RaiseHandView::HideHints()
{
    if (hint_)
        hint_->hide();
    if (micHint_)
        micHint_->hide();
}

void RaiseHandView::ShowHint(const QString& text, int rightMargin)
{
    if (!hint_)
        return;
    // The text is set before show(), and show() restarts the notice's two-second timer, so each
    // hint gets its full time.
    hint_->SetHintMsg(text);
    hint_->show();
    // The hint is right-aligned rightMargin px from the right edge and flush with the bottom. For
    // 1280x720 content, a 200x46 hint and a margin of 20 it lands at (1060, 674).
    hint_->move(form_.videoContentWid->width() - hint_->width() - rightMargin,
                form_.videoContentWid->height() - hint_->height());
    hint_->raise();
}

void RaiseHandView::SettleWithoutRoom()
{
    if (micHint_)
        micHint_->hide();
    form_.tinyclassFullScreenWid->hide();
    form_.tinyclassWid->hide();
    // The layout settles without the strip.
    const QSize size = window_->size();
    // Resizing to the same size sends no resize event. Shrinking by one pixel and restoring the
    // size forces the layout to recompute without the hidden strips.
    window_->resize(size - QSize(1, 1));
    window_->resize(size);
}
