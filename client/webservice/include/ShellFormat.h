#pragma once

// Text and time helpers shared by the shell's windows and course lists.

#include <QDateTime>
#include <QString>

// The text itself when it has fewer than n characters; otherwise its first n
// characters followed by "..." (a text of exactly n characters gains "..." too).
// An n below 0 counts as 0.
QString CutText(const QString& text, int n);

// The start (00:00:00 local time) of the local day holding the given Unix time,
// as a Unix time in seconds, in the system's time zone. On a day whose midnight
// is skipped by a clock change it is the first moment of that day.
qint64 StartOfDay(qint64 unixSeconds);

// The date-time of the given Unix time in the fixed zone UTC+8 (offset 28800 s,
// no daylight saving), whatever the system's zone; lesson times are shown in it.
QDateTime FromUnixTimeUtc8(qint64 unixSeconds);
