#pragma once

// Reading the message arrays the IM library hands to the board's sync channel.

#include <string>
#include <vector>

namespace slatrix {

// The "custom_elem_data" texts ("" when missing) of the board elements (elem_type
// 3, "custom_elem_ext" "QVWhiteBoardExt") of every message of jsonMessageArray
// whose "message_conv_id" is groupId and whose "message_sender" is not
// ownUserId, in order. A text that is not a JSON array gives none; entries,
// messages and elements that are not objects, or whose keys are missing or of
// another type, are skipped.
std::vector<std::string> BoardSyncData(const std::string& jsonMessageArray, const std::string& groupId,
                                       const std::string& ownUserId);

}  // namespace slatrix
