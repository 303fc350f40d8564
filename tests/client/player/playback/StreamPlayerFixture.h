#pragma once

// What the stream player's tests share: the school stand-in with its lesson media,
// the one player with a StatusRecorder for its owner and a video window for each
// test function, and the recorded lesson's bytes for servers of the tests' own.

#include "ApiVideoPlay.h"
#include "SchoolStandin.h"
#include "StatusRecorder.h"
#include "WaitLimit.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QWidget>

#include <memory>

// Generous waits: a loaded machine or a sanitizer build is several times slower.
constexpr int kRecordedStartMs = 20000;
constexpr int kSettleMs = testsupport::kWaitLimitMs;  // for time, volume and state changes once playing
constexpr qint64 kRecordedLengthMs = 20000;

// A video surface as the player window has one: a native X11 window, shown.
std::unique_ptr<QWidget> makeVideoWidget();
ApiVideoPlay::WindowHandle windowOf(QWidget& widget);

// The base of a Qt Test class for the stream player. Its slots are protected, so
// that Qt Test runs them as the derived class's initTestCase(), init(), cleanup()
// and cleanupTestCase() without taking them for test functions; a derived class
// that needs more declares its own and calls these first.
class StreamPlayerFixture : public QObject {
    Q_OBJECT
protected slots:
    // Starts the stand-in and its media and reads the recorded lesson's bytes.
    void initTestCase();
    // A new owner and video window for each test function.
    void init();
    // Lets the window go and stops the player, under a HangGuard.
    void cleanup();
    void cleanupTestCase();

protected:
    // Plays the recorded lesson from location, seeks to its middle and checks that
    // it lands there without an error.
    void playsAndSeeksToTheMiddle(const QString& location);
    // Stops the player under a HangGuard named `what`.
    void stopPlayer(const char* what);
    // The stand-in's recorded lesson.
    QString recordedUrl() const;

    std::unique_ptr<school::SchoolStandin> standin_;
    QByteArray recordedBytes_;  // the recorded lesson's file, for servers of the test's own
    std::unique_ptr<StatusRecorder> owner_;
    std::unique_ptr<QWidget> video_;
    ApiVideoPlay* player_ = nullptr;
};
