#pragma once

// The browser-engine layer under the names the library's code uses for it.

#include "engine/Cef.h"

using engine::CefApp;
using engine::CefBase64Encode;
using engine::CefBaseRefCounted;
using engine::CefBrowser;
using engine::CefBrowserHost;
using engine::CefCommandLine;
using engine::CefCurrentlyOn;
using engine::CefDictionaryValue;
using engine::CefEnableHighDPISupport;
using engine::CefGetMimeType;
using engine::CefGetPath;
using engine::CefInitialize;
using engine::CefListValue;
using engine::CefMainArgs;
using engine::CefParseJSON;
using engine::CefPostTask;
using engine::CefRefPtr;
using engine::CefSettings;
using engine::CefStreamReader;
using engine::CefString;
using engine::CefValue;
using engine::CefWriteJSON;
