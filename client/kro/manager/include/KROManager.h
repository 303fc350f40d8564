#pragma once

// The classroom manager: the one object through which the client drives the
// instant-messaging library (sign-in, the class group, messages), the audio/video
// library (room, camera, microphone) and the whiteboard library (the board
// controller of the current classroom).
//
// Threads: call every operation on the GUI thread; results arrive there too, except
// where an operation says otherwise. Results (KROCallback) are delivered at most
// once and never after Uninit, after the classroom they belong to was quit, or
// after the manager is gone. The user signature is never logged.
//
// The order of the operations is the order of the virtual table and is fixed.

#include "IVYNCCloud.h"
#include "KROListeners.h"
#include "KROTypes.h"
#include "SlatrixController.h"

class KROManager {
public:
    virtual ~KROManager() = default;

    // Starts the three services: registers the receive and end-of-session functions
    // with the instant-messaging library, starts it for sdkAppId, sets the board
    // library's log file and registers with the audio/video object. Reports
    // (0, code, "NUVIX init failed") or (0, 0, "NUVIX init succeed") at once.
    virtual void Init(int32_t sdkAppId, KROCallback callback) = 0;
    // Undoes Init, drops every result still outstanding and waits for the manager's
    // own work on other threads. Reports (0, code, "NUVIX uninit failed") at once
    // whatever the code.
    virtual void Uninit(KROCallback callback) = 0;
    // Signs in to instant messaging; the identity is reused for the board and the room.
    virtual void Login(const std::string& userId, const std::string& userSig, KROCallback callback) = 0;
    // Signs out of instant messaging; (0, code, "NUVIX logout failed") at once when
    // the library refuses the call, else the library's result.
    virtual void Logout(KROCallback callback) = 0;
    // Creates the class group of classId (open to join); (0, code, "NUVIX create
    // group failed") at once when the library refuses the call, else its result.
    virtual void CreateClassroom(int32_t classId, KROCallback callback) = 0;
    // Deletes the class group of classId; failures as CreateClassroom's ("NUVIX
    // destroy group failed").
    virtual void DestroyClassroom(int32_t classId, KROCallback callback) = 0;
    // Joins the class group, starts the board and, once it is ready, enters the room
    // and starts camera and microphone as the option asks. One result: (0, code, text)
    // group join failed; (1, code, text) the room refused entry; (2, code, text) the
    // board failed; (2, 0, "Join classroom success"). A failed join leaves nothing
    // behind (the group is quit again, the board destroyed).
    virtual void JoinClassroom(const KROClassroomOption& option, KROCallback callback) = 0;
    // Stops camera and microphone, leaves the room, destroys the board (Reset first
    // when clearBoard) and quits the group; (0, 0, "") also when the group was gone.
    // A join still pending is cancelled: its result is never delivered.
    virtual void QuitClassroom(bool clearBoard, KROCallback callback) = 0;
    // Sends a text, or custom data, to one user: one result, the library's, or
    // (0, code, "NUVIX send c2c ... message failed") at once when it refuses the call.
    virtual void SendTextMessage(const std::string& userId, const std::string& text, KROCallback callback) = 0;
    virtual void SendCustomMessage(const std::string& userId, const std::string& data, KROCallback callback) = 0;
    // jsonMsg is a whole message JSON object, sent unchanged.
    virtual void SendMessage(const std::string& userId, const std::string& jsonMsg, KROCallback callback) = 0;
    // The same three to the class group joined last.
    virtual void SendGroupTextMessage(const std::string& text, KROCallback callback) = 0;
    virtual void SendGroupCustomMessage(const std::string& data, KROCallback callback) = 0;
    virtual void SendGroupMessage(const std::string& jsonMsg, KROCallback callback) = 0;
    // The current board controller, or null (before the group join completed, after
    // quit or a forced teardown). Ask again each time; never keep it.
    virtual SlatrixController* GetBoardController() = 0;
    // The process-wide audio/video object.
    virtual IVYNCCloud* GetVYNCCloud() = 0;
    // Listener lists: null and duplicates are ignored; see KROListeners.h for when
    // calls stop after a removal. The manager never owns a listener.
    virtual void AddMessageListener(KROMessageListener* listener) = 0;
    virtual void RemoveMessageListener(KROMessageListener* listener) = 0;
    virtual void AddEventListener(KROEventListener* listener) = 0;
    virtual void RemoveEventListener(KROEventListener* listener) = 0;
    virtual void AddIMStatusListener(KROIMStatusListener* listener) = 0;
    virtual void RemoveIMStatusListener(KROIMStatusListener* listener) = 0;
    // Asks the join option's time server for the network time (8 tries) and sends
    // the class group the offline record timing message; returns at once. The
    // result reaches onKROSendOfflineRecordInfo of the event listeners.
    virtual void SendOfflineRecordInfo() = 0;
};

// The process-wide classroom manager, made on first use (thread-safe) and destroyed
// at process end.
KROManager* GetKROManager();
