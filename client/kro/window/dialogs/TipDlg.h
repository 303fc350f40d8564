#pragma once

#include "FramelessDialog.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QTimer;

// The classroom's reminder dialog: a warning mark, a bold title, one line of text
// and up to two buttons, with an optional count-down on the confirm button.
// Frameless with a soft shadow (the client's frameless-dialog base); moves with
// the left mouse button. Used modally
// (exec() on a local object) or on the heap with WA_DeleteOnClose and show().
// exec() gives 1 after the confirm button or the end of the count-down, -1 after
// the cancel button and 0 when rejected otherwise (Escape). Texts are shown as
// plain text. GUI thread only.
class TipDlg : public FramelessDialog {
    Q_OBJECT
public:
    explicit TipDlg(QWidget* parent = nullptr);
    ~TipDlg() override;  // stops the count-down

    // Sets the title and the text, empty texts included.
    void SetTipText(const QString& title, const QString& text);
    // Sets each button's text unless the given text is empty, then shows or hides
    // each button.
    void SetButtons(const QString& confirmText, const QString& cancelText, bool showConfirm, bool showCancel);
    // Counts down once a second from `seconds`: the confirm button reads "%1s后关闭"
    // with the seconds left; at 0 the dialog emits EmitGetout and ends with 1.
    void StartCountDown(int seconds);
    // Moves the dialog to the bottom-right corner of the primary screen's available
    // area, 10 px above its bottom.
    void MoveToBottomRight();

signals:
    // The confirm button was pressed or the count-down ended.
    void EmitGetout();

private slots:
    void on_confirmBtn_clicked();
    void on_cancelBtn_clicked();

private:
    void BuildForm();
    void OnCountDownTick();
    void EndWithGetout();

    QLabel* tipLogo_ = nullptr;
    QLabel* tipTitleLab_ = nullptr;
    QLabel* tipTextLab_ = nullptr;
    QPushButton* confirmBtn_ = nullptr;
    QPushButton* cancelBtn_ = nullptr;
    QPointer<QTimer> countDownTimer_;
    int count_ = 0;
};
