#pragma once

#include <QLoggingCategory>

namespace school::media {

// The log category of the lesson media: the live server, the publishers and files.
Q_DECLARE_LOGGING_CATEGORY(lcMedia)

}  // namespace school::media
