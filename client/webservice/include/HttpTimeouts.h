#pragma once

// The time limits of the blocking web-service requests (HttpGet.h). The defaults
// are the client's; tests shorten them so that no test waits minutes. GUI thread
// only, like the requests that read them.

// How long a request without a time-out of its own may go without transferring a
// byte before it ends as a failure (default 30000 ms).
int HttpTransferTimeoutMs();
void SetHttpTransferTimeoutMs(int milliseconds);

// How long HttpGetWithTimeout waits for its answer (default 120000 ms).
int HttpGetTimeoutMs();
void SetHttpGetTimeoutMs(int milliseconds);

// Back to the defaults.
void ResetHttpTimeouts();
