#pragma once

// A tiny blocking HTTP client for the stand-in's tests: it sends exactly the bytes
// given, so tests control the request line, header order and body, and it reports
// what came back (or that nothing did).
#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace rawhttp {

struct Response {
    bool connected = false;
    bool complete = false;  // a full response (headers and the announced body) arrived
    int status = 0;
    QByteArray head;
    QByteArray body;
    QByteArray raw;

    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : head.split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) {
                return line.mid(colon + 1).trimmed();
            }
        }
        return {};
    }
};

inline bool parse(Response& r)
{
    const int end = r.raw.indexOf("\r\n\r\n");
    if (end < 0) {
        return false;
    }
    r.head = r.raw.left(end);
    const QList<QByteArray> statusLine = r.head.left(r.head.indexOf("\r\n")).split(' ');
    r.status = statusLine.size() > 1 ? statusLine.at(1).toInt() : 0;
    const QByteArray length = r.header("Content-Length");
    const int wanted = length.isEmpty() ? 0 : length.toInt();
    if (r.raw.size() - end - 4 < wanted) {
        return false;
    }
    r.body = r.raw.mid(end + 4, wanted);
    return true;
}

// Reads one response from a connected socket, waiting at most timeoutMs overall.
inline Response readResponse(QTcpSocket& socket, int timeoutMs)
{
    Response r;
    r.connected = true;
    QElapsedTimer clock;
    clock.start();
    while (!(r.complete = parse(r))) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0) {
            break;
        }
        if (!socket.waitForReadyRead(left)) {
            r.raw += socket.readAll();
            r.complete = parse(r);
            break;
        }
        r.raw += socket.readAll();
    }
    return r;
}

// Connects, sends the bytes and reads one response.
inline Response exchange(const QHostAddress& host, quint16 port, const QByteArray& request, int timeoutMs = 5000)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(timeoutMs)) {
        return {};
    }
    socket.write(request);
    socket.waitForBytesWritten(timeoutMs);
    return readResponse(socket, timeoutMs);
}

inline Response get(quint16 port, const QByteArray& target, int timeoutMs = 5000)
{
    return exchange(QHostAddress(QHostAddress::LocalHost), port,
                    "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", timeoutMs);
}

}  // namespace rawhttp
