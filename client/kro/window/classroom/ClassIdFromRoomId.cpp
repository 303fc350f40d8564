#include "ClassIdFromRoomId.h"

std::optional<int32_t> ClassIdFromRoomId(const QString& roomId)
{
    if (roomId.isEmpty())
        return std::nullopt;
    int64_t value = 0;
    for (const QChar c : roomId) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        if (value > INT32_MAX)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return static_cast<int32_t>(value);
}
