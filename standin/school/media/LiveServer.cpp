/*
 * Starts nginx's RTMP server on a loopback port. Start tries the given port once, or up to five
 * freshly picked ports. Each try, in StartOn, writes a configuration into a new temporary prefix
 * and launches nginx with that prefix, error log and configuration. It then polls every 20 ms
 * until the port accepts connections, nginx ends, or 5 s pass.
 */
#include "media/LiveServer.h"

#include "media/LoopbackPorts.h"
#include "media/MediaLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace school::media {

namespace {

// This many picked ports are tried, but only when the caller passes port 0.
constexpr int kAttempts = 5;
constexpr int kStartTimeoutMs = 5000;

QByteArray configuration(const QString& module, const QString& prefix, quint16 port)
{
    // One process (no master, no daemon) so that stopping it and the death signal
    // of ChildProcess reach all of nginx. Only loopback may publish.
    return QStringLiteral("load_module %1;\n"
                          "daemon off;\n"
                          "master_process off;\n"
                          "worker_processes 1;\n"
                          "pid %2/nginx.pid;\n"
                          "error_log %2/error.log warn;\n"
                          "events { worker_connections 256; }\n"
                          "rtmp {\n"
                          "    server {\n"
                          "        listen 127.0.0.1:%3;\n"
                          "        chunk_size 4096;\n"
                          "        application live {\n"
                          "            live on;\n"
                          "            idle_streams off;\n"
                          "            record off;\n"
                          "            allow publish 127.0.0.1;\n"
                          "            deny publish all;\n"
                          "        }\n"
                          "    }\n"
                          "}\n")
        .arg(module, prefix)
        .arg(port)
        .toUtf8();
}

}  // namespace

LiveServer::LiveServer(MediaTools tools) : tools_(std::move(tools))
{
}

LiveServer::~LiveServer()
{
    Stop();
}

bool LiveServer::Start(quint16 port)
{
    if (IsRunning()) {
        return false;
    }
    if (!tools_.HasLiveServer()) {
        return false;
    }
    // With port 0 the loop runs five times; with a given port it runs once.
    for (int attempt = 0; attempt < (port == 0 ? kAttempts : 1); ++attempt) {
        // A picked port of 0 means none was free, and that attempt is skipped.
        const quint16 candidate = port != 0 ? port : PickFreeLoopbackPort();
        if (candidate != 0 && StartOn(candidate)) {
            port_ = candidate;
            return true;
        }
    }
    qCWarning(lcMedia) << "the live server could not start on"
                       << (port == 0 ? QStringLiteral("any free port") : QString::number(port));
    return false;
}

bool LiveServer::StartOn(quint16 port)
{
    // Each try gets a new prefix; replacing the unique_ptr deletes the previous try's folder.
    prefix_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/classvue-live-XXXXXX"));
    if (!prefix_->isValid()) {
        return false;
    }
    const QString prefix = prefix_->path();
    const QString conf = prefix + QStringLiteral("/nginx.conf");
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly) || file.write(configuration(tools_.rtmpModule, prefix, port)) < 0) {
        return false;
    }
    file.close();
    const QString errorLog = prefix + QStringLiteral("/error.log");
    if (!process_.Start(tools_.nginx,
                        {QStringLiteral("-p"), prefix, QStringLiteral("-e"), errorLog, QStringLiteral("-c"), conf},
                        prefix + QStringLiteral("/output.log"))) {
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kStartTimeoutMs) {
        if (!process_.IsRunning()) {
            // Typically the port was taken between picking and binding it.
            QFile log(errorLog);
            const QByteArray reason = log.open(QIODevice::ReadOnly) ? log.readAll().trimmed() : QByteArray();
            // Only the last 300 bytes of nginx's error log are logged.
            qCInfo(lcMedia) << "nginx ended at start on port" << port << ":" << reason.right(300);
            return false;
        }
        // A successful connect shows nginx is listening on the port.
        if (AcceptsConnections(port)) {
            return true;
        }
        QThread::msleep(20);
    }
    // On timeout nginx is killed, so a false result leaves nothing running.
    process_.Stop();
    return false;
}

// The prefix is deleted only after nginx has been stopped and reaped.
void LiveServer::Stop()
{
    process_.Stop();
    port_ = 0;
    prefix_.reset();
}

bool LiveServer::IsRunning()
{
    return process_.IsRunning();
}

}  // namespace school::media
