/*
 * Reads an event frame whose "event" name the caller has already taken out. The result is a
 * message batch, a session end, or a frame carrying a problem log line; replies are not read here.
 * The default kind is Dropped, so each failing branch only has to set problem.
 */
#include "NuvixServiceFrame.h"

#include "JsonMembers.h"
#include "wire/Wire.h"

namespace nuvix {

namespace wire = classroom::wire;

NuvixServiceFrame NuvixServiceFrame::Read(const std::string& event, const Json::Value& value)
{
    NuvixServiceFrame frame;
    if (event == "im_messages") {
        const Json::Value& messages = common::Member(value, "messages");
        if (!messages.isArray()) {
            frame.problem = "dropped a message event from the classroom service: no \"messages\" array";
            return frame;
        }
        frame.kind = Kind::Messages;
        Json::Value delivered(Json::arrayValue);
        // An empty array, or one with no object in it, still gives Kind::Messages, with
        // messagesJson left empty.
        for (const Json::Value& message : messages) {
            if (message.isObject())
                delivered.append(message);
            else
                frame.droppedMessages.push_back("dropped a received message that is not a JSON object");
        }
        if (!delivered.empty())
            frame.messagesJson = wire::WriteCompact(delivered);
        return frame;
    }
    if (event == "im_kicked" || event == "im_sig_expired") {
        frame.kind = Kind::SessionEnded;
        frame.kicked = event == "im_kicked";
        return frame;
    }
    frame.problem = "dropped an event from the classroom service: unknown \"event\"";
    return frame;
}

}  // namespace nuvix
