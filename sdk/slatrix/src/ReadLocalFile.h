#pragma once

// Reading a local file into the data object the board page accepts for AddFile and
// SetBackgroundImage.

#include <string>

namespace slatrix {

struct LocalFileData {
    std::string mimeType;  // by the extension; may be empty
    std::string fileName;  // UTF-8, the text after the last '/'
    std::string content;   // base64, standard alphabet with padding
};

// The failure texts, as the host and the page receive them.
extern const char kFileNotFound[];        // "File not fount"
extern const char kGetFileNameFailed[];   // "Get file name failed"
extern const char kGetExtensionFailed[];  // "Get file extension failed"
extern const char kFileOpenFailed[];      // "File open failed"

// Reads the file at path (UTF-8). Returns true and fills data, or returns false and
// sets failure to one of the texts above. Only regular files are read: a folder,
// a missing path and anything else (FIFO, socket, device) fail without being read
// from, and opening never blocks. Runs on whatever thread calls it (the engine's
// file thread); the caller reports the failure to the host.
bool ReadLocalFile(const std::string& path, LocalFileData* data, std::string* failure);

}  // namespace slatrix
