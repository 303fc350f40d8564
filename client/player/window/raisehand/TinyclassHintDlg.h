#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

// A short notice with a logo over the video ("老师关闭了小班课" unless told
// otherwise). Every show() (also of a notice already on screen) keeps it visible
// for two more seconds; then it hides itself. GUI thread only.
class TinyclassHintDlg : public QWidget {
    Q_OBJECT
public:
    explicit TinyclassHintDlg(QWidget* parent = nullptr);
    ~TinyclassHintDlg() override;

    // Sets the notice's text (plain text).
    void SetHintMsg(const QString& text);

    void setVisible(bool visible) override;

private:
    void BuildForm();

    QPointer<QTimer> hideTimer_;
    QLabel* hintMsgLab_ = nullptr;
};
