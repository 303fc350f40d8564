/*
 * Holds the two HTTP time-outs in milliseconds: one per transfer (default 30000) and one for a
 * whole GET (default 120000). Both can be set or reset.
 */
#include "HttpTimeouts.h"

namespace {

constexpr int kDefaultTransferTimeoutMs = 30000;
constexpr int kDefaultGetTimeoutMs = 120000;

int transferTimeoutMs = kDefaultTransferTimeoutMs;
int getTimeoutMs = kDefaultGetTimeoutMs;

}  // namespace

int HttpTransferTimeoutMs()
{
    return transferTimeoutMs;
}

// Stored unchecked; the GET helpers set no transfer time-out for 0 or less.
void SetHttpTransferTimeoutMs(int milliseconds)
{
    transferTimeoutMs = milliseconds;
}

int HttpGetTimeoutMs()
{
    return getTimeoutMs;
}

void SetHttpGetTimeoutMs(int milliseconds)
{
    getTimeoutMs = milliseconds;
}

void ResetHttpTimeouts()
{
    transferTimeoutMs = kDefaultTransferTimeoutMs;
    getTimeoutMs = kDefaultGetTimeoutMs;
}
