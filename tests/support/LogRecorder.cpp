/*
 * Registers itself as a glog sink for its whole lifetime and appends each message's text as one
 * line. The appends go to a string guarded by a mutex, so any logging thread may write.
 */
#include "LogRecorder.h"

namespace testsupport {

LogRecorder::LogRecorder()
{
    google::AddLogSink(this);
}

LogRecorder::~LogRecorder()
{
    google::RemoveLogSink(this);
}

void LogRecorder::send(google::LogSeverity, const char*, const char*, int, const std::tm*, const char* message,
                       size_t messageLength)
{
    std::lock_guard<std::mutex> lock(mutex_);
    text_ += QString::fromUtf8(message, static_cast<int>(messageLength)) + QLatin1Char('\n');
}

QString LogRecorder::Text() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

}  // namespace testsupport
