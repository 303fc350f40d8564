#pragma once

// Drives slatrix_board_peer: a second class member with a board of its own in a
// process of its own. Every wait keeps this thread's event loop running, so a
// board of this process goes on receiving meanwhile. The process is stopped, and
// killed when it does not end, by Stop and by the destructor.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

class BoardPeer {
public:
    BoardPeer() = default;
    ~BoardPeer();
    BoardPeer(const BoardPeer&) = delete;
    BoardPeer& operator=(const BoardPeer&) = delete;

    // Starts the program as userId, member of the group of classId, and waits until
    // its board has started. The environment (classroom address, board page host)
    // is this process's, with a data folder of the peer's own, so that the two
    // boards' engines never share a profile. False, with the reason in Problem(), when the
    // board did not come up.
    bool Start(const QString& program, const QString& userId, uint32_t classId, qint64 sdkAppId,
               const QByteArray& userSig, int timeoutMs = 90000);
    // Asks the board to quit and waits for the process; kills it when it does not
    // end in time. Does nothing when it does not run.
    void Stop();

    // The item ids of the peer board's current board; empty on no answer.
    QStringList ItemIds();
    // A pen stroke through the points (x, y pairs in 0..1 board units) drawn on the
    // peer board through the user's path; true when it changed the board.
    bool Draw(const QVector<double>& points);
    // How many addSyncData calls the peer's page has received; -1 on no answer.
    int AddedSyncData();
    // {"syncData": onSLXSyncData calls, "problems": error and warning lines} of the
    // peer board's host.
    QJsonObject Host();
    // [steady-clock ns as text, message array text] of every message array the
    // peer process received, stamped just after its board's AddSyncData ran.
    QJsonArray Stamps();

    // While on, the peer reports every message array it receives; WaitForArrival
    // takes the next report.
    bool TellArrivals(bool on);
    bool WaitForArrival(int timeoutMs);

    QString Problem() const { return problem_; }

private:
    // Writes one command line and returns the reply's text after "<word> ", or a
    // null array when no reply with that word came in time. Arrival reports on the
    // way are passed over.
    QByteArray Ask(const QByteArray& command, const QByteArray& replyWord, int timeoutMs = 20000);
    // The next line from the program, waited for with the event loop running.
    bool ReadLine(QByteArray* line, int timeoutMs);

    QProcess process_;
    std::unique_ptr<QTemporaryDir> data_;
    QString problem_;
};
