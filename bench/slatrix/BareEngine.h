#pragma once

// The baseline: Qt WebEngine in this process running scripts that answer through
// its web channel, with nothing of the whiteboard library in between.

#include <QObject>

#include <vector>

class QWebChannel;
class QWebEngineView;

class BareEngineAnswer : public QObject {
    Q_OBJECT
public:
    int last = -1;
    int count = 0;
public slots:
    void answer(int value)
    {
        last = value;
        ++count;
        emit answered();
    }
signals:
    void answered();
};

class BareEngine {
public:
    BareEngine();
    ~BareEngine();

    // Loads the page with the channel; true when it is ready.
    bool Start();
    // Round trips of one script each whose answer comes back through the channel,
    // in microseconds.
    std::vector<double> RoundTrips(int count);
    // Separate scripts per second: count scripts, the last one answering.
    double ScriptsPerSecond(int count);

private:
    QWebEngineView* view_ = nullptr;
    QWebChannel* channel_ = nullptr;
    BareEngineAnswer answer_;
};
