#pragma once

// What the receive path of the classroom manager finds in a received message
// array, one call per finding in message order.

#include <string>
#include <vector>

class ClassroomMessageSink {
public:
    virtual ~ClassroomMessageSink() = default;
    virtual void TextMessage(const std::string& fromUserId, const std::string& text) = 0;
    virtual void CustomMessage(const std::string& fromUserId, const std::string& data) = 0;
    virtual void GroupTextMessage(const std::string& fromUserId, const std::string& text) = 0;
    virtual void GroupCustomMessage(const std::string& fromUserId, const std::string& data) = 0;
    virtual void MemberJoin(const std::vector<std::string>& userIds) = 0;
    virtual void MemberQuit(const std::vector<std::string>& userIds) = 0;
    virtual void ClassroomDestroy() = 0;
    // The received text, whole; last, unless the batch ended with another channel's message.
    virtual void WholeMessage(const std::string& jsonMsgArray) = 0;
};
