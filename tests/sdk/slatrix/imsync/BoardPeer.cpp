/*
 * Runs a peer program as a child process and talks to it one text line at a time. Start launches
 * the program with its own data folder, sends the signature as the first line, and waits for
 * "ready". Each query goes through Ask, which writes a command and reads lines through ReadLine
 * until one starts with the expected reply word. ReadLine waits in a local event loop so the
 * caller's thread keeps handling events. problem_ holds the reason for the latest failure, and
 * Stop first asks the process to quit, then kills it.
 */
#include "BoardPeer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>

BoardPeer::~BoardPeer()
{
    Stop();
}

bool BoardPeer::Start(const QString& program, const QString& userId, uint32_t classId, qint64 sdkAppId,
                      const QByteArray& userSig, int timeoutMs)
{
    problem_.clear();
    // The board's engine and render program write to stderr; shown with the
    // caller's own output, never left to fill a pipe.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Each Start makes a fresh folder, and replacing the pointer removes the folder of the
    // previous run.
    data_ = std::make_unique<QTemporaryDir>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data_->path());
    process_.setProcessEnvironment(environment);
    process_.start(program, {userId, QString::number(classId), QString::number(sdkAppId)});
    if (!process_.waitForStarted(10000)) {
        problem_ = QStringLiteral("not started: ") + process_.errorString();
        return false;
    }
    // The signature goes over stdin as the first line, before any command is written.
    process_.write(userSig + '\n');
    QByteArray line;
    if (!ReadLine(&line, timeoutMs)) {
        problem_ = QStringLiteral("no word from the peer");
        Stop();
        return false;
    }
    if (line != "ready") {
        // Any other first line, such as "failed sign-in 6", becomes the problem text unchanged.
        problem_ = QString::fromUtf8(line);
        Stop();
        return false;
    }
    return true;
}

void BoardPeer::Stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // Only a running process is asked to quit, checked every 100 ms for up to 15 s; a process
    // still Starting goes straight to kill.
    if (process_.state() == QProcess::Running) {
        process_.write("quit\n");
        process_.closeWriteChannel();
        QElapsedTimer timer;
        timer.start();
        while (process_.state() != QProcess::NotRunning && timer.elapsed() < 15000)
            process_.waitForFinished(100);
    }
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QStringList BoardPeer::ItemIds()
{
    QStringList ids;
    // When Ask fails it returns a null array, which parses to an empty array, so the list comes
    // back empty.
    for (const QJsonValue& id : QJsonDocument::fromJson(Ask("items", "items")).array())
        ids << id.toString();
    return ids;
}

bool BoardPeer::Draw(const QVector<double>& points)
{
    QJsonArray pairs;
    // An unpaired last coordinate is dropped: {0.5, 0.5, 0.7} sends only [[0.5,0.5]].
    for (int i = 0; i + 1 < points.size(); i += 2)
        pairs.append(QJsonArray{points[i], points[i + 1]});
    return Ask("draw " + QJsonDocument(pairs).toJson(QJsonDocument::Compact), "drew") == "true";
}

int BoardPeer::AddedSyncData()
{
    bool ok = false;
    const int added = Ask("added", "added").toInt(&ok);
    return ok ? added : -1;
}

QJsonObject BoardPeer::Host()
{
    return QJsonDocument::fromJson(Ask("host", "host")).object();
}

QJsonArray BoardPeer::Stamps()
{
    // Gets a longer wait than the 20 s default, because the reply lists every arrival.
    return QJsonDocument::fromJson(Ask("stamps", "stamps", 60000)).array();
}

bool BoardPeer::TellArrivals(bool on)
{
    return Ask(on ? "tell on" : "tell off", "tell") == (on ? "on" : "off");
}

bool BoardPeer::WaitForArrival(int timeoutMs)
{
    QByteArray line;
    // Any other line, such as a late reply, is consumed and gives false.
    return ReadLine(&line, timeoutMs) && line == "got";
}

QByteArray BoardPeer::Ask(const QByteArray& command, const QByteArray& replyWord, int timeoutMs)
{
    if (process_.state() != QProcess::Running)
        return QByteArray();
    process_.write(command + '\n');
    QByteArray line;
    QElapsedTimer timer;
    timer.start();
    bool read = false;
    do {
        // Each read gets whatever time is left, never less than 1 ms: after 19995 ms of a 20000 ms
        // limit it gets 5 ms. A line already buffered is still returned.
        read = ReadLine(&line, static_cast<int>(std::max<qint64>(1, timeoutMs - timer.elapsed())));
    } while (read && line == "got");
    if (!read || !line.startsWith(replyWord + ' ')) {
        problem_ =
            QStringLiteral("no reply to %1: %2").arg(QString::fromUtf8(command.left(40)), QString::fromUtf8(line));
        return QByteArray();
    }
    // The reply "added 3" with the word "added" yields "3".
    return line.mid(replyWord.size() + 1);
}

bool BoardPeer::ReadLine(QByteArray* line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!process_.canReadLine()) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0 || process_.state() == QProcess::NotRunning)
            return false;
        // The loop ends on new output, on the process ending, or when the time left runs out. The
        // while loop then checks again.
        QEventLoop loop;
        QTimer::singleShot(left, &loop, &QEventLoop::quit);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(&process_, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                         &QEventLoop::quit);
        loop.exec();
    }
    *line = process_.readLine().trimmed();
    return true;
}
