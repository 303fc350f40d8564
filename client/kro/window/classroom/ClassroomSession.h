#pragma once

// The classroom window's way in and out of the class, without widgets: sign-in
// (tried again after a pause while it fails, until the join time-out), the join,
// the join time-out, the
// quit with its sign-out and fallback, and the sign-out of a window that closes
// while signing in or after a failed join. It drives the classroom manager only
// through the KROManager interface given at construction, which must outlive it.
//
// Use (GUI thread only): Start() once; forward the join result to JoinResult();
// ask CloseRequested() from the window's close event and close the window when it
// says so or when CloseNow() is emitted. Joined(), TeacherNotIn() and the
// LeaveRequested() of a failed join are emitted from inside the join's result
// callback, so possibly from inside a manager call, or from JoinResult();
// JoinTimedOut(), CloseNow() and the LeaveRequested() after ClassroomDestroyed()
// from the event loop (a timer or a queued call), never from inside a manager
// call. A slot may delete the session.

#include "KROManager.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

class QTimer;

class ClassroomSession : public QObject {
    Q_OBJECT

public:
    enum class Road { Created, SigningIn, Joining, JoinFailed, Joined, Quitting, Closing };

    // The pauses of the roads, in milliseconds; tests shorten them.
    struct Timing {
        int joinTimeoutMs = 120000;
        // A failed sign-in is tried again after this pause; once the join has timed
        // out it is not tried again.
        int loginRetryMs = 1000;
        // Without an answer to the quit or the sign-out the window closes after this.
        int closeFallbackMs = 8000;
        // The class was destroyed: the window leaves after this.
        int destroyedLeaveMs = 1500;
    };

    ClassroomSession(KROManager* manager, Timing timing, QObject* parent = nullptr);
    explicit ClassroomSession(KROManager* manager, QObject* parent = nullptr);

    // Signs in as userId and joins with option once signed in; starts the join
    // time-out. Once.
    void Start(const std::string& userId, const std::string& userSig, const KROClassroomOption& option);
    // The result of the join; ignored unless joining.
    void JoinResult(int code);
    // Joins once more after the teacher-absent answer; ignored unless the join failed.
    void Rejoin();
    // The window is asked to close. True: close now (what had to be undone has been
    // started). False: ignore this close; CloseNow() follows once the quit and the
    // sign-out have answered or the fallback ran out.
    bool CloseRequested();
    // The class was destroyed by its teacher: LeaveRequested() follows after a pause.
    void ClassroomDestroyed();

    Road CurrentRoad() const { return road_; }

    // Result codes of a join the teacher has not opened yet.
    static bool TeacherAbsent(int code) { return code == 10010 || code == 10015; }

signals:
    // The join succeeded; the time-out is stopped.
    void Joined();
    // The join failed because the teacher is not in yet; the time-out is stopped.
    // The window may Rejoin() or leave.
    void TeacherNotIn();
    // The window must leave (a join failed otherwise, the class was destroyed).
    void LeaveRequested();
    // No join result within the time-out; emitted once. A sign-in failing from
    // then on is not tried again.
    void JoinTimedOut();
    // The close road has finished: close the window now.
    void CloseNow();

private:
    void SignIn();
    void Join();
    void StartQuitRoad();
    void EnterClosing();
    void SignOut();

    KROManager* manager_;
    Timing timing_;
    Road road_ = Road::Created;
    std::string userId_;
    std::string userSig_;
    KROClassroomOption option_;
    QTimer* joinTimer_;
    bool joinTimedOut_ = false;
    QPointer<QTimer> closeFallback_;
    // Set when the window closes while the sign-in is pending; shared with that
    // sign-in's result, which may come after the session has gone.
    std::shared_ptr<bool> signInCancelled_ = std::make_shared<bool>(false);
};
