#include "ClassroomSession.h"

#include "LogText.h"

#include <glog/logging.h>

#include <QTimer>

namespace {

// A result callback that only logs: "<what>: module code desc: desc".
KROCallback LogResult(const char* what)
{
    return [what](KROModule module, int32_t code, const std::string& desc) {
        LOG(INFO) << what << ": " << module << " " << code << " desc: " << common::EscapedForLog(desc);
    };
}

}  // namespace

ClassroomSession::ClassroomSession(KROManager* manager, Timing timing, QObject* parent)
    : QObject(parent),
      manager_(manager),
      timing_(timing),
      joinTimer_(new QTimer(this))
{
    // Once: the time-out's reminder ends in the window leaving.
    joinTimer_->setSingleShot(true);
    joinTimer_->setInterval(timing_.joinTimeoutMs);
    connect(joinTimer_, &QTimer::timeout, this, [this] {
        joinTimedOut_ = true;
        emit JoinTimedOut();
    });
}

ClassroomSession::ClassroomSession(KROManager* manager, QObject* parent) : ClassroomSession(manager, Timing(), parent)
{
}

void ClassroomSession::Start(const std::string& userId, const std::string& userSig, const KROClassroomOption& option)
{
    if (road_ != Road::Created)
        return;
    userId_ = userId;
    userSig_ = userSig;
    option_ = option;
    joinTimer_->start();
    SignIn();
}

void ClassroomSession::SignIn()
{
    road_ = Road::SigningIn;
    QPointer<ClassroomSession> self(this);
    const std::shared_ptr<bool> cancelled = signInCancelled_;
    KROManager* manager = manager_;
    manager_->Login(userId_, userSig_, [self, cancelled, manager](KROModule, int32_t code, const std::string& desc) {
        LOG(INFO) << "Login res code: " << code << " desc: " << common::EscapedForLog(desc);
        if (*cancelled) {
            // The window closed while signing in: a sign-in that succeeded late is
            // undone at once.
            if (code == 0)
                manager->Logout(LogResult("Logout"));
            return;
        }
        if (!self || self->road_ != Road::SigningIn)
            return;
        if (code != 0) {
            if (self->joinTimedOut_) {
                // The window shows the time-out; a sign-in that keeps failing ends here.
                LOG(WARNING) << "Sign-in failed after the join time-out; not tried again";
                return;
            }
            QTimer::singleShot(self->timing_.loginRetryMs, self.data(), [self] {
                if (self && self->road_ == Road::SigningIn && !self->joinTimedOut_)
                    self->SignIn();
            });
            return;
        }
        self->Join();
    });
}

void ClassroomSession::Join()
{
    road_ = Road::Joining;
    QPointer<ClassroomSession> self(this);
    manager_->JoinClassroom(option_, [self](KROModule module, int32_t code, const std::string& desc) {
        LOG(INFO) << "Join: " << module << " " << code << " desc: " << common::EscapedForLog(desc);
        if (self)
            self->JoinResult(code);
    });
}

void ClassroomSession::JoinResult(int code)
{
    if (road_ != Road::Joining)
        return;
    if (code == 0) {
        road_ = Road::Joined;
        joinTimer_->stop();
        emit Joined();
        return;
    }
    // The manager has undone what the failed join started: a close now has
    // nothing to quit.
    road_ = Road::JoinFailed;
    if (TeacherAbsent(code)) {
        joinTimer_->stop();
        emit TeacherNotIn();
        return;
    }
    emit LeaveRequested();
}

void ClassroomSession::Rejoin()
{
    if (road_ == Road::JoinFailed)
        Join();
}

bool ClassroomSession::CloseRequested()
{
    switch (road_) {
    case Road::Joining:
    case Road::Joined:
        StartQuitRoad();
        return false;
    case Road::Quitting:
        return false;
    case Road::SigningIn:
        // Not in the class yet: signing out is all there is to undo, now and once
        // more should the pending sign-in still succeed.
        *signInCancelled_ = true;
        SignOut();
        break;
    case Road::JoinFailed:
        // Signed in but in no class: the window goes at once, the sign-out
        // finishing on its own.
        SignOut();
        break;
    case Road::Created:
    case Road::Closing:
        break;
    }
    EnterClosing();
    return true;
}

void ClassroomSession::SignOut()
{
    manager_->Logout(LogResult("Logout"));
}

void ClassroomSession::EnterClosing()
{
    road_ = Road::Closing;
    joinTimer_->stop();
    if (closeFallback_)
        closeFallback_->stop();
}

void ClassroomSession::StartQuitRoad()
{
    road_ = Road::Quitting;
    QPointer<ClassroomSession> self(this);
    // CloseNow() from inside a result is emitted from the event loop, never inside
    // the manager's call.
    auto closeLater = [self] {
        if (!self)
            return;
        QTimer::singleShot(0, self.data(), [self] {
            if (self && self->road_ == Road::Quitting) {
                self->EnterClosing();
                emit self->CloseNow();
            }
        });
    };
    closeFallback_ = new QTimer(this);
    closeFallback_->setSingleShot(true);
    connect(closeFallback_.data(), &QTimer::timeout, this, [this] {
        LOG(WARNING) << "No answer to the quit or the sign-out; closing the classroom window";
        EnterClosing();
        emit CloseNow();
    });
    closeFallback_->start(timing_.closeFallbackMs);
    KROManager* manager = manager_;
    manager_->QuitClassroom(false, [manager, closeLater](KROModule module, int32_t code, const std::string& desc) {
        LOG(INFO) << "Quit: " << module << " " << code << " desc: " << common::EscapedForLog(desc);
        manager->Logout([closeLater](KROModule module, int32_t code, const std::string& desc) {
            LOG(INFO) << "Logout: " << module << " " << code << " desc: " << common::EscapedForLog(desc);
            closeLater();
        });
    });
}

void ClassroomSession::ClassroomDestroyed()
{
    QTimer::singleShot(timing_.destroyedLeaveMs, this, &ClassroomSession::LeaveRequested);
}
