/*
 * Sorts one payload from the classroom service into a reply, an event or a dropped frame. A reply
 * needs a positive seq and a code that fits in 32 bits; desc and data are taken when present. An
 * event keeps its name and the whole parsed object. A dropped frame carries only a problem text
 * for the log and never the payload itself.
 */
#include "wire/ServiceFrame.h"

#include "JsonMembers.h"
#include "wire/Wire.h"

namespace classroom::wire {

namespace {

ServiceFrame Dropped(std::string problem)
{
    ServiceFrame frame;
    frame.problem = std::move(problem);
    return frame;
}

}  // namespace

ServiceFrame ServiceFrame::Read(const std::string& payload)
{
    Json::Value value;
    if (!ParseObject(payload, value)) {
        return Dropped("dropped a frame from the classroom service: not a JSON object (" +
                       std::to_string(payload.size()) + " bytes)");
    }
    const std::string op = common::StringMember(value, "op");
    ServiceFrame frame;
    if (op == "reply") {
        // Out-of-range numbers count as missing: "code" goes to the caller as an int.
        if (!common::ToInt64(common::Member(value, "seq"), frame.reply.seq) || frame.reply.seq < 1 ||
            !common::ToInt32(common::Member(value, "code"), frame.reply.code))
            return Dropped("dropped a reply from the classroom service: \"seq\" or \"code\" missing");
        frame.kind = Kind::Reply;
        frame.reply.desc = common::StringMember(value, "desc");
        frame.reply.data = common::Member(value, "data");
        return frame;
    }
    if (op != "event")
        return Dropped("dropped a frame from the classroom service: no known \"op\"");
    frame.kind = Kind::Event;
    frame.event = common::StringMember(value, "event");
    // The object is moved only after its event name has been read.
    frame.value = std::move(value);
    return frame;
}

}  // namespace classroom::wire
