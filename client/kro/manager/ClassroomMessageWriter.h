#pragma once

// Builds the message JSON texts that the classroom manager sends.

#include <cstdint>
#include <string>

namespace classroom_message_writer {

// One message with one text element ("elem_type" 0) or one custom element
// ("elem_type" 3, no "custom_elem_ext"), stamped with the sender and the current
// Unix time in seconds as client and server time; written compactly.
std::string TextMessage(const std::string& sender, const std::string& convId, int convType, const std::string& text);
std::string CustomMessage(const std::string& sender, const std::string& convId, int convType, const std::string& data);

// The offline record data: {"avsdk_time","board_time","time_line","type":1008}
// compactly, keys ascending; the tick count is the 32-bit milliseconds counter.
std::string OfflineRecordData(uint32_t tickMs, int64_t localMs, int64_t networkMs);
// The group message that carries it: one custom element tagged "QVConferenceExt",
// the current Unix seconds as client and server time, and no sender.
std::string OfflineRecordMessage(const std::string& groupId, const std::string& data);

// The class group id of a class id: decimal text, with a minus sign for negative ids.
std::string GroupIdOf(int32_t classId);

}  // namespace classroom_message_writer
