#pragma once

#include <QObject>
#include <QString>

class QTimer;

// The headless demo's tour through the running client: it confirms the
// institution choice, waits for the main window, saves the screen to
// "demo-screenshot.png" and, after five wheel clicks down over the course list,
// to "demo-scrolled.png", then enters each kind of lesson from its lesson widget
// in turn, saves the screen to "demo-<kind>.png" once the lesson has had time to
// play and leaves the lesson through the player's own button; at the end it
// closes the main window. Only the headless demo program creates it. GUI thread.
class DemoTour : public QObject {
    Q_OBJECT
public:
    // Screenshots go to folder.
    DemoTour(const QString& folder, QObject* parent = nullptr);

private:
    void Poll();
    void Run();

    QString folder_;
    QTimer* poll_;
    bool running_ = false;
};
