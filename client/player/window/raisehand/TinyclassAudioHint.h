#pragma once

#include <QWidget>

class QShowEvent;

// A one-line red hint about microphone trouble with a close button. Closing it
// deletes it; the holder then creates a new one to show it again.
// GUI thread only.
class TinyclassAudioHint : public QWidget {
    Q_OBJECT
public:
    explicit TinyclassAudioHint(QWidget* parent = nullptr);

    // Whether the hint has been shown at least once.
    bool WasShown() const { return shown_; }

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_closeBtn_clicked();

private:
    void BuildForm();

    bool shown_ = false;
};
