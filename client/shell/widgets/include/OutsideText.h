#pragma once

#include <QString>

// What the client shows of a text from outside (a classmate's or teacher's name,
// a chat message). Any thread.

// Longest chat text a bubble lays out; a longer one is cut and ends in "...".
constexpr int kMaxChatTextChars = 2000;

// The text without Unicode direction controls (embeddings and overrides
// U+202A-U+202E, isolates U+2066-U+2069, the marks U+200E and U+200F): with them a
// name or message would be shown reversed, and a classmate could pass for another.
QString ShownOutsideText(const QString& text);

// ShownOutsideText cut to kMaxChatTextChars characters followed by "..." when it
// is longer; a character outside the basic plane is never split.
QString ShownChatText(const QString& text);
