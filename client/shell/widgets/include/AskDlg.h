#pragma once

#include "FramelessDialog.h"

#include <QPointer>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

// The message dialog every window uses: the heading "温馨提醒", one line of text and
// a confirm button. Frameless with a soft shadow; moves with the left mouse button.
// Used three ways: modal (a local object run by exec()), modeless (an owner keeps
// one guarded pointer, deletes the previous notice, builds a new one with
// WA_DeleteOnClose and show()s it) and modeless with StartCountDown. Every ending
// yields result 0. GUI thread only.
class AskDlg : public FramelessDialog {
    Q_OBJECT
public:
    explicit AskDlg(QWidget* parent = nullptr);

    // Sets the message line (shown as plain text).
    void SetHintMsg(const QString& text);

    // Shows the count-down label at "3s" and starts ticking once a second; the
    // label then reads "2s", "1s", "0s" and the dialog closes on the fourth tick.
    void StartCountDown();

signals:
    // Kept on the dialog's interface for a "不再提醒" choice; the check box stays
    // hidden and nothing emits it.
    void ConfirmNoShow(bool noshow_again);

private slots:
    void on_confirmBtn_clicked();

private:
    void BuildForm();
    void OnCountDownTick();

    QLabel* title_ = nullptr;
    QLabel* hintMsg_ = nullptr;
    QLabel* countDownLab_ = nullptr;
    QPushButton* confirmBtn_ = nullptr;
    QCheckBox* noReminder_ = nullptr;
    QHBoxLayout* horizontalLayout_2_ = nullptr;
    QPointer<QTimer> countDownTimer_;
    int countDown_ = 3;
};
