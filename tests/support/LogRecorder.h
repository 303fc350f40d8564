#pragma once

#include <glog/logging.h>

#include <QString>

#include <mutex>

namespace testsupport {

// Collects what is written to glog while it lives, one line per message (without
// glog's prefix). Messages may come from any thread.
class LogRecorder : public google::LogSink {
public:
    LogRecorder();
    ~LogRecorder() override;

    using google::LogSink::send;
    void send(google::LogSeverity severity, const char* fullFilename, const char* baseFilename, int line,
              const std::tm* tmTime, const char* message, size_t messageLength) override;

    QString Text() const;

private:
    mutable std::mutex mutex_;
    QString text_;
};

}  // namespace testsupport
