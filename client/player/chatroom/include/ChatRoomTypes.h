#pragma once

// The chat-room SDK's records as Qt meta types, so that queued calls to the player
// window can carry them.

#include "NimSdk.h"

#include <QMetaType>
#include <QVector>

#include <list>

Q_DECLARE_METATYPE(nim_chatroom::ChatRoomMessage)
Q_DECLARE_METATYPE(nim_chatroom::ChatRoomNotification)
Q_DECLARE_METATYPE(nim_chatroom::ChatRoomMemberInfo)
Q_DECLARE_METATYPE(nim::IMMessage)
Q_DECLARE_METATYPE(std::list<nim_chatroom::ChatRoomMessage>)
Q_DECLARE_METATYPE(std::list<nim_chatroom::ChatRoomMemberInfo>)
