#pragma once

#include "HttpWait.h"

// The client's wait for the blocking web-service requests: the modal loading
// dialog (GifLoadingWid) with the request's parent window.
std::unique_ptr<HttpWait> MakeLoadingWait(QWidget* parent);
