#pragma once

// Types shared by the classroom manager and its callers: the result convention of
// every asynchronous classroom operation and the join option.

#include "SlatrixCallback.h"
#include "SlatrixTypes.h"
#include "VYNCTypes.h"

#include <cstdint>
#include <functional>
#include <string>

// Which service a result comes from.
enum KROModule : int {
    KRO_MODULE_IM = 0,          // every instant-messaging result, and failures at its call
    KRO_MODULE_AV = 1,          // an audio/video error that ends a pending join
    KRO_MODULE_WHITEBOARD = 2,  // a board error that ends a pending join; the joined classroom
    KRO_MODULE_NTP = 3,         // a failed time query of the offline record information
};

// Result of an asynchronous classroom operation: (module, code, desc); code 0 is
// success. desc is valid only during the call. An empty callable means that the
// caller does not want the result.
using KROCallback = std::function<void(KROModule module, int32_t code, const std::string& desc)>;

// The built-in time server of the offline record information (CLASSVUE_NTP_SERVER).
std::string DefaultNtpServer();

// What JoinClassroom needs. The manager copies every field, so the option (and the
// texts of boardInitParam) may go away after the call; boardInitParam's
// progressEnable and extraJson are not kept (the board always starts without them).
struct KROClassroomOption {
    int32_t classId = 0;                         // group id (as decimal text), board class id, room id
    bool openCamera = false;                     // start the local preview once the board is ready
    std::string cameraId;                        // camera to select first; empty keeps the library's choice
    bool openMic = false;                        // start local audio once the board is ready
    std::string micId;                           // microphone to select first; empty keeps the library's choice
    VYNCView previewWindow = 0;                  // window of the local preview
    std::string ntpServer = DefaultNtpServer();  // empty means the built-in server
    SlatrixInitParam boardInitParam;
    // The caller's board callback, added after the manager's own; it must stay alive
    // until QuitClassroom (or a forced teardown) has removed it.
    SlatrixCallback* boardCallback = nullptr;
};
