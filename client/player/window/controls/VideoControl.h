#pragma once

#include "FullType.h"

#include <QPointer>
#include <QWidget>

class AudioProgressBar;
class HoverBtn;
class QEvent;
class QHideEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTimer;
class QToolButton;
class ReplyListBtn;
class TinyclassBtn;
class VideoProgressBar;

// The control bar shown over the video in full screen. It repeats the player
// window's bottom bar and adds a one-line chat input. It acts on nothing itself:
// every action is a queued call, by slot name, on its owner (the player window):
//   on_audioBtn_clicked(), on_volumeBtn_clicked(), on_controlVideoPlayBtn_clicked(),
//   on_refreshVideoBtn_clicked(), on_tinyclassBtn_clicked(),
//   FullFuncByVideoControl(bool, mv::info::FullType), RecvBarValueChange(int),
//   RecvReplyListSignal(QPoint), RecvFullChatMsg(QString), CheckFullChatWidStatus(bool).
// The owner drives its look through the setters. It hides itself 3 s after it is
// shown or the mouse leaves it, unless auto-hide is off or the chat input has the
// focus. GUI thread only.
class VideoControl : public QWidget {
    Q_OBJECT
public:
    VideoControl(QObject* owner, QWidget* parent = nullptr);
    ~VideoControl() override;

    // Shows the controls of the lesson kind (1 live, 3 live with raise-hand,
    // 2 recorded, 4 replay); other kinds change nothing but hide the microphone.
    void SetKind(int kind);
    void SetPlaying(bool playing);
    // Off also stops a pending hide.
    void SetAutoHide(bool on);
    // Hides the bar in 3 s when auto-hide is on and the chat input has no focus.
    void StartAutoHide();
    void SetTinyclassState(int state);
    void SetCurrentTime(const QString& text);
    void SetTotalTime(const QString& text);
    void SetProgress(const int& value);
    // The progress bar's range becomes 1 to maximum.
    void SetProgressRange(const int& maximum);
    void SetAudioLevel(const int& value);
    void ShowReplyList(bool show);
    void SetVolumeEnabled(bool enabled);
    // Muted icon for 0, the speaker icon otherwise.
    void UpdateVolumeIcon(const int& volume);
    void ClearInput();
    // Entering full screen shows the chat overlay as the student left it;
    // leaving asks the owner to hide it.
    void SetFullMode(bool full);

    bool IsAutoHide() const { return autoHide_; }
    bool IsChatShown() const { return is_chat_show_; }
    int Progress() const { return progress_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void on_audioBtn_clicked();
    void on_volumeBtn_clicked();
    void on_controlVideoPlayBtn_clicked();
    void on_refreshVideoBtn_clicked();
    void on_outFullBtn_clicked();
    void on_tinyclassBtn_clicked();
    void on_checkChatWidBtn_clicked();
    void on_fullSendBtn_clicked();
    void on_audioBtn2_clicked();

private:
    void BuildForm();
    void UpdateChatStatus();
    void SendInput();
    QPoint ReplyListPoint() const;
    // A queued call of slot on the owner (nothing once the owner is gone).
    void Invoke(const char* slot, QGenericArgument a = QGenericArgument(nullptr),
                QGenericArgument b = QGenericArgument(nullptr));

    QPointer<QObject> owner_;
    int progress_ = 0;
    bool autoHide_ = true;
    bool is_chat_show_ = true;
    bool inputFocused_ = false;
    QTimer* hideTimer_ = nullptr;

    VideoProgressBar* videoProgressBar_ = nullptr;
    QToolButton* controlVideoPlayBtn_ = nullptr;
    QWidget* spacerItemWid_ = nullptr;
    QWidget* spacerItemWid_2_ = nullptr;
    QWidget* spacerItemWid_3_ = nullptr;
    QWidget* fullInputEditWid_ = nullptr;
    QPushButton* checkChatWidBtn_ = nullptr;
    QLineEdit* fullInputEdit_ = nullptr;
    QWidget* timeWid_ = nullptr;
    QLabel* currentTimeLab_ = nullptr;
    QLabel* separatorLab_ = nullptr;
    QLabel* totalTimeLab_ = nullptr;
    QWidget* replyListWid_ = nullptr;
    ReplyListBtn* replyListBtn_ = nullptr;
    QWidget* liveWid_ = nullptr;
    QPushButton* audioBtn2_ = nullptr;
    QWidget* audioWid_ = nullptr;
    HoverBtn* audioBtn_ = nullptr;
    AudioProgressBar* audioProgressBar_ = nullptr;
    QPushButton* cameraBtn_ = nullptr;
    TinyclassBtn* tinyclassBtn_ = nullptr;
    QPushButton* volumeBtn_ = nullptr;
    HoverBtn* refreshVideoBtn_ = nullptr;
};
