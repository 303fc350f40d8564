#pragma once

#include <QString>

// What the client shows of a text from outside (a classmate's or teacher's name,
// a chat message, a title of the school's web service). Any thread.

// Longest chat text a bubble lays out; a longer one is cut and ends in "...".
constexpr int kMaxChatTextChars = 2000;

// Longest member name shown anywhere (tiles, pop-out windows, online lists, chat
// lines); a longer one is cut and ends in "..." before any eliding or layout, so
// a name of megabytes costs no more than one of a line.
constexpr int kMaxNameChars = 64;

// The text without Unicode direction controls (embeddings and overrides
// U+202A-U+202E, isolates U+2066-U+2069, the marks U+200E, U+200F and U+061C):
// with them a name, message or title would be shown reversed, and a classmate
// could pass for another.
QString ShownOutsideText(const QString& text);

// ShownOutsideText cut to kMaxChatTextChars characters followed by "..." when it
// is longer; a character outside the basic plane is never split.
QString ShownChatText(const QString& text);

// The same for a member's name, cut to kMaxNameChars.
QString ShownMemberName(const QString& name);
