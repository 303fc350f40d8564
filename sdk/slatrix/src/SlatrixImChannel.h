#pragma once

// The board's data-sync channel over the class's IM group: sends the page's sync
// data as custom group messages through the Nuvix library that the host has
// loaded and signed in, and hands the board messages of the other members to a
// receiver.
//
// Several channels may live at once (a board still going while the next one
// starts): the receive function is registered with the library once, for all of
// them, and every channel sees every message array.
//
// Threads: created and destroyed on the host's main thread (the library's
// removal waits for a call-out in progress, which only that thread runs);
// Send from any thread; the library calls the receive function on the host's
// main thread. Fields are written at creation and only read afterwards, except
// the receiver, which Detach clears under its lock.

#include <cstdint>
#include <mutex>
#include <string>

class SlatrixImChannel {
public:
    // Takes one received sync-data text.
    class Receiver {
    public:
        virtual void TakeSyncData(const std::string& data) = 0;

    protected:
        ~Receiver() = default;
    };

    // Where the library is looked for: first among the loaded libraries by its
    // soname, then as the file folder + "/" + soname.
    struct Library {
        std::string soname = "libnuvix.so";
        std::string folder;
    };

    // The custom-element extension of the board's messages.
    static constexpr const char* kExtension = "QVWhiteBoardExt";

    // Loads the library and its four functions; when all are there, the channel
    // receives (the first of the library's channels registers the receive
    // function). receiver must stay valid until Detach.
    SlatrixImChannel(const Library& library, const std::string& ownUserId, uint32_t classId, Receiver* receiver);
    // Stops receiving (the last of the library's channels unregisters the receive
    // function), then lets go of the library.
    ~SlatrixImChannel();
    SlatrixImChannel(const SlatrixImChannel&) = delete;
    SlatrixImChannel& operator=(const SlatrixImChannel&) = delete;

    bool IsReady() const { return ready_; }
    const std::string& GroupId() const { return groupId_; }

    // Sends data to the group; true when the library accepted the message.
    bool Send(const std::string& data) const;

    // The message JSON Send passes to the library.
    static std::string MessageJson(const std::string& data);

    // Feeds the board elements of a received message array to the receiver (what
    // the registered receive function does).
    void Receive(const char* jsonMessageArray);

    // From now on nothing reaches the receiver; waits for a delivery in progress.
    void Detach();

private:
    using SendFunction = int32_t (*)(const char*, int, const char*, void (*)(int32_t, const char*, const char*, void*),
                                     void*);
    using ReceiveFunction = void (*)(const char*, void*);
    using AddReceiverFunction = int32_t (*)(ReceiveFunction, void*);
    using RemoveReceiverFunction = int32_t (*)(ReceiveFunction);

    static void OnReceived(const char* jsonMessageArray, void* userData);
    void Deliver(const std::string& data);

    void* module_ = nullptr;
    void* version_ = nullptr;
    AddReceiverFunction addReceiver_ = nullptr;
    RemoveReceiverFunction removeReceiver_ = nullptr;
    SendFunction send_ = nullptr;
    bool ready_ = false;
    // On its library's list of channels.
    bool registered_ = false;
    std::string ownUserId_;
    std::string groupId_;

    std::mutex receiverMutex_;
    Receiver* receiver_;
};
