/*
 * Formats texts and times for display: cuts a text with an ellipsis, finds a local day's start,
 * and reads a Unix time in UTC+8.
 */
#include "ShellFormat.h"

#include <algorithm>

QString CutText(const QString& text, int n)
{
    const int count = std::max(n, 0);
    // With n 0, every text, even an empty one, becomes "...".
    if (text.size() >= count)
        return text.left(count) + QStringLiteral("...");
    return text;
}

qint64 StartOfDay(qint64 unixSeconds)
{
    const QDate day = QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::LocalTime).date();
    return day.startOfDay(Qt::LocalTime).toSecsSinceEpoch();
}

QDateTime FromUnixTimeUtc8(qint64 unixSeconds)
{
    return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::OffsetFromUTC, 8 * 3600);
}
