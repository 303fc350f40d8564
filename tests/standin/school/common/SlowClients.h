#pragma once

// Hostile clients of the stand-in's HTTP servers, on a thread of their own so that
// they go on while the test thread waits for a normal request: each of them
// connects (over TLS when a CA file is given), and once all of them are connected
// they start together (a DripBody client sends its head as it connects) and take
// one step per interval, for a number of steps:
// - DripHead: sends a request line, then one header line per step, never the blank
//   line that ends the head;
// - AwaitAnswer: sends a whole request (for a path whose answer the server holds)
//   and waits for its answer;
// - DripBody: sends a whole head that announces a body of kDrippedBodyBytes, then
//   one byte of the body per step;
// - Silent: sends nothing at all (to a TLS port: never starts the handshake).
// A connection that the server ends before the client took all of its steps counts
// as cut; one that took them all with the connection still open as finished.
#include <QEventLoop>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

namespace slowclients {

enum class Kind { DripHead, AwaitAnswer, DripBody, Silent };

// What a DripBody client announces: within the default body limit.
constexpr int kDrippedBodyBytes = 1000000;

struct Options {
    quint16 port = 0;
    QString caFile;  // empty: plain TCP
    int connections = 1;
    Kind kind = Kind::DripHead;
    int intervalMs = 1000;
    int steps = 30;
    QByteArray path = "/";  // the request's target
};

class SlowClients {
public:
    explicit SlowClients(const Options& options) : options_(options)
    {
        thread_.reset(QThread::create([this] { Run(); }));
        thread_->start();
    }
    ~SlowClients()
    {
        thread_->requestInterruption();
        thread_->wait();
    }
    SlowClients(const SlowClients&) = delete;
    SlowClients& operator=(const SlowClients&) = delete;

    // Connections that are connected (encrypted) and have started.
    int Started() const { return started_; }
    int Cut() const { return cut_; }
    int Finished() const { return finished_; }

private:
    struct Client {
        std::unique_ptr<QSslSocket> socket;
        int steps = 0;
        bool done = false;  // cut or finished
    };

    void Run()
    {
        QEventLoop loop;
        std::vector<Client> clients(static_cast<size_t>(options_.connections));
        int connected = 0;
        const bool tls = !options_.caFile.isEmpty();
        for (Client& client : clients) {
            client.socket = std::make_unique<QSslSocket>();
            QSslSocket* socket = client.socket.get();
            const auto onConnected = [&] {
                // A whole head goes at once, so no client waits idle for the others.
                if (options_.kind == Kind::DripBody) {
                    Begin(client);
                }
                if (++connected == options_.connections && options_.kind != Kind::DripBody) {
                    for (Client& each : clients) {
                        Begin(each);
                    }
                }
            };
            QObject::connect(socket, &QAbstractSocket::disconnected, [this, &client] {
                if (!client.done) {
                    client.done = true;
                    ++cut_;
                }
            });
            if (tls) {
                QSslConfiguration config = QSslConfiguration::defaultConfiguration();
                config.setCaCertificates(QSslCertificate::fromPath(options_.caFile));
                socket->setSslConfiguration(config);
                QObject::connect(socket, &QSslSocket::encrypted, onConnected);
                socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), options_.port);
            } else {
                QObject::connect(socket, &QAbstractSocket::connected, onConnected);
                socket->connectToHost(QStringLiteral("127.0.0.1"), options_.port);
            }
        }
        QTimer step;
        QObject::connect(&step, &QTimer::timeout, [&] {
            if (started_ < options_.connections) {
                return;
            }
            for (Client& client : clients) {
                Step(client);
            }
        });
        step.start(options_.intervalMs);
        QTimer interrupted;
        QObject::connect(&interrupted, &QTimer::timeout, [&] {
            if (QThread::currentThread()->isInterruptionRequested()) {
                loop.quit();
            }
        });
        interrupted.start(20);
        loop.exec();
        for (Client& client : clients) {
            client.done = true;
            client.socket->abort();
        }
    }

    void Begin(Client& client)
    {
        const QByteArray line = "GET " + options_.path + " HTTP/1.1\r\n";
        if (options_.kind == Kind::DripHead) {
            client.socket->write(line);
        } else if (options_.kind == Kind::AwaitAnswer) {
            client.socket->write(line + "Host: 127.0.0.1\r\n\r\n");
        } else if (options_.kind == Kind::DripBody) {
            client.socket->write("POST " + options_.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                 QByteArray::number(kDrippedBodyBytes) + "\r\n\r\n");
        }
        ++started_;
    }

    void Step(Client& client)
    {
        if (client.done) {
            return;
        }
        if (options_.kind == Kind::DripHead) {
            client.socket->write("X-Drip-" + QByteArray::number(client.steps) + ": 1\r\n");
        } else if (options_.kind == Kind::DripBody) {
            client.socket->write("b");
        }
        if (++client.steps == options_.steps) {
            client.done = true;
            ++finished_;
        }
    }

    const Options options_;
    std::unique_ptr<QThread> thread_;
    std::atomic<int> started_{0};
    std::atomic<int> cut_{0};
    std::atomic<int> finished_{0};
};

}  // namespace slowclients
