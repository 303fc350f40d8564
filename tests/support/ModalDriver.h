#pragma once

// Drives the modal dialogs of a flow that runs its own event loops: a timer on the
// GUI thread looks at QApplication::activeModalWidget() and hands every dialog that
// comes on top to the test's handler (once per dialog; the loading dialog is left
// alone), and the first visible main window to another. A watchdog ends a flow that hangs: it marks the run as timed out and
// closes whatever is open, so the test fails instead of blocking.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace testsupport {

class ModalDriver : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;

    ModalDriver(Handler onDialog, Handler onMainWindow, int timeoutMs = 90000)
        : onDialog_(std::move(onDialog)),
          onMainWindow_(std::move(onMainWindow))
    {
        connect(&tick_, &QTimer::timeout, this, [this] { Tick(); });
        tick_.start(50);
        deadline_.start();
        timeoutMs_ = timeoutMs;
    }

    // Class names of the dialogs seen, in order ("Login", "AskDlg", ...).
    const QStringList& Seen() const { return seen_; }
    bool TimedOut() const { return timedOut_; }
    bool MainWindowSeen() const { return mainSeen_; }

    // Clicks the push button of that object name inside w (later, from the event
    // loop, so the handler returns first).
    static void Click(QWidget* w, const char* objectName)
    {
        QPointer<QPushButton> button = w->findChild<QPushButton*>(QString::fromLatin1(objectName));
        QVERIFY2(button, objectName);
        QTimer::singleShot(100, button, [button] {
            if (button)
                QTest::mouseClick(button, Qt::LeftButton);
        });
    }

private:
    void Tick()
    {
        if (deadline_.elapsed() > timeoutMs_) {
            timedOut_ = true;
            tick_.stop();
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                    dialog->done(99);
                else if (w->isVisible())
                    w->close();
            }
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal != current_.data()) {
            current_ = modal;
            // A dialog back on top after one it opened has closed is not new, and the
            // loading dialog of a request comes and goes by itself.
            seenDialogs_.removeAll(nullptr);
            if (seenDialogs_.contains(modal) || modal->inherits("GifLoadingWid"))
                return;
            seenDialogs_ << modal;
            seen_ << QString::fromLatin1(modal->metaObject()->className());
            if (onDialog_)
                onDialog_(modal);
            return;
        }
        if (!mainSeen_ && !modal) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->inherits("Classvue") && w->isVisible()) {
                    mainSeen_ = true;
                    QPointer<QWidget> window = w;
                    if (onMainWindow_)
                        onMainWindow_(w);
                    // Give the window a moment to settle, then close it: the flow's
                    // event loop ends with the last window.
                    QTimer::singleShot(300, w, [window] {
                        if (window)
                            window->close();
                    });
                    break;
                }
            }
        }
    }

    Handler onDialog_;
    Handler onMainWindow_;
    QTimer tick_;
    QElapsedTimer deadline_;
    int timeoutMs_ = 0;
    QPointer<QWidget> current_;
    QList<QPointer<QWidget>> seenDialogs_;
    QStringList seen_;
    bool timedOut_ = false;
    bool mainSeen_ = false;
};

}  // namespace testsupport
