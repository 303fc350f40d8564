/*
 * Sorts one text payload from the classroom service into a NuvixServiceFrame without touching any
 * library state. A payload that does not parse as an object yields the default NotAnObject. An
 * object is split by "op" into replies and events, and an event is split by "event" into message
 * batches and session ends. Every object that cannot be used becomes Kind::Dropped through
 * Dropped(), which carries its log line.
 */
#include "NuvixServiceFrame.h"

#include "wire/Wire.h"

namespace nuvix {

namespace wire = classroom::wire;

namespace {

NuvixServiceFrame Dropped(const char* problem)
{
    NuvixServiceFrame frame;
    frame.kind = NuvixServiceFrame::Kind::Dropped;
    frame.problem = problem;
    return frame;
}

}  // namespace

NuvixServiceFrame NuvixServiceFrame::Read(const std::string& payload)
{
    Json::Value value;
    // A default frame is already NotAnObject, so a parse failure needs nothing else set.
    if (!wire::ParseObject(payload, value))
        return NuvixServiceFrame();
    const std::string op = wire::StringMember(value, "op");
    NuvixServiceFrame frame;
    if (op == "reply") {
        // Out-of-range numbers count as missing: a "code" must fit the callback's int32_t.
        if (!wire::ToInt64(value["seq"], frame.seq) || !wire::ToInt32(value["code"], frame.code))
            return Dropped("dropped a reply from the classroom service: \"seq\" or \"code\" missing");
        frame.kind = Kind::Reply;
        frame.desc = wire::StringMember(value, "desc");
        const Json::Value& data = value["data"];
        // A missing or null "data" leaves dataJson empty. Any other value, even a scalar, is kept
        // as compact JSON.
        if (!data.isNull())
            frame.dataJson = wire::WriteCompact(data);
        return frame;
    }
    if (op != "event")
        return Dropped("dropped a frame from the classroom service: no known \"op\"");
    const std::string event = wire::StringMember(value, "event");
    if (event == "im_messages") {
        const Json::Value& messages = value["messages"];
        if (!messages.isArray())
            return Dropped("dropped a message event from the classroom service: no \"messages\" array");
        frame.kind = Kind::Messages;
        Json::Value delivered(Json::arrayValue);
        // Elements are checked one at a time. For example, [{...}, 5, {...}] delivers two messages
        // and one log line. The frame stays Messages even when every element is dropped.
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
        // Both events end the session; kicked tells them apart so the caller can pick the matching
        // notifier.
        frame.kicked = event == "im_kicked";
        return frame;
    }
    return Dropped("dropped an event from the classroom service: unknown \"event\"");
}

}  // namespace nuvix
