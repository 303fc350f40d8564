#pragma once

#include "engine/CefString.h"
#include "engine/CefTypes.h"

namespace engine {

// Fills path with the folder or file of the key and returns true; false for
// an unknown key. PK_DIR_MODULE / PK_FILE_MODULE: the binary (library or
// program) that holds the engine's browser or render half, found with
// dladdr. PK_LOCAL_APP_DATA: $XDG_DATA_HOME, default ~/.local/share.
// Paths carry no trailing slash. Any thread.
bool CefGetPath(cef_path_key_t key, CefString& path);

}  // namespace engine
