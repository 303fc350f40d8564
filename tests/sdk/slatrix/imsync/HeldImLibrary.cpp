#include "HeldImLibrary.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> holdMs{0};
std::atomic<int32_t> answer{0};
std::atomic<int> inProgress{0};
std::atomic<int> begun{0};

}  // namespace

extern "C" {

using Completion = void (*)(int32_t, const char*, const char*, void*);
using Receiver = void (*)(const char*, void*);

void HeldImSetSends(int hold, int32_t code)
{
    holdMs = hold;
    answer = code;
}

int HeldImSendsInProgress()
{
    return inProgress;
}

int HeldImSendsBegun()
{
    return begun;
}

const char* ZOLGetSDKVersion()
{
    return "held";
}

int32_t ZOLAddRecvNewMsgCallback(Receiver, void*)
{
    return 0;
}

int32_t ZOLRemoveRecvNewMsgCallback(Receiver)
{
    return 0;
}

int32_t ZOLMsgSendNewMsg(const char*, int, const char*, Completion, void*)
{
    ++inProgress;
    ++begun;
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs.load()));
    const int32_t code = answer;
    --inProgress;
    return code;
}
}
