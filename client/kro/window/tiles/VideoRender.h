#pragma once

#include "TransportVideoData.h"
#include "VideoRotate.h"

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <string>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QStackedWidget;
class QTimer;

// One participant's tile in the classroom window (114 px wide): their video, or
// their photo while there is none, with their name and a speaking indicator below.
// Hovering over the picture shows, for 2 s, a rotate and a pop-out button. The
// classroom window starts the audio/video library's view of the participant in
// GetRenderWid() (a native window) and reacts to the two signals. Names are shown
// as plain text; photos are fetched only over http and https. GUI thread only.
class VideoRender : public QWidget {
    Q_OBJECT
public:
    explicit VideoRender(QWidget* parent = nullptr);

    void SetUserId(const QString& userId);
    // The teacher's tile shows the teacher mark and the name "老师".
    void SetIsTeacher(bool isTeacher);
    // The student's own tile is named "我".
    void SetIsSelf(bool isSelf);
    // Kept cut past kMaxNameChars (ShownMemberName) and shown elided at the right
    // to 65 px.
    void SetUserName(const QString& userName);
    // Video page when true, photo page when false.
    void SetVideoActive(bool videoActive);
    // Stores the URL and downloads the photo; a failed download keeps the photo shown.
    void SetPhotoUrl(const QString& url);
    void SetPhoto(const QPixmap& photo);
    // Shows or hides the speaking indicator.
    void SetVolumeHint(bool speaking);

    // The native window the participant's video is drawn into.
    QWidget* GetRenderWid() const { return renderWid_; }
    // The tile's data as handed to a pop-out window.
    TransportVideoData VideoData() const;

    bool IsTeacher() const { return isTeacher_; }
    bool IsSelf() const { return isSelf_; }
    bool VideoActive() const { return videoActive_; }
    QString UserId() const { return userId_; }
    QString UserName() const { return userName_; }
    VideoRotate Rotate() const { return rotate_; }

signals:
    // The rotate button was clicked on a tile with video: rotate is the new
    // quarter-turn rotation (0-3).
    void EmitRotateSignal(std::string user_id, VideoRotate rotate);
    // The tile's video asks to pop out into its own window. The rotate button of a
    // tile without video sends empty data (no video, id, name or photo).
    void EmitExternalWindow(TransportVideoData data);

public slots:
    void on_maxBtn_clicked();
    void on_rotateBtn_clicked();
    void ReplyFinished(QNetworkReply* reply);
    void DownLoadPhoto(QString url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildForm();
    void OnHover(const QPoint& tilePos);
    void HideOverlay();
    void RefreshCentre();

    bool isTeacher_ = false;
    bool videoActive_ = false;
    bool isSelf_ = false;
    QString userName_;
    QString userId_;
    QString photoUrl_;
    VideoRotate rotate_ = VideoRotate_0;
    QPixmap photo_;
    QNetworkAccessManager* manager_ = nullptr;
    QTimer* hideTimer_ = nullptr;
    qint16 centreX_ = 0;
    qint16 centreY_ = 0;

    QStackedWidget* renderStackedWid_ = nullptr;
    QWidget* renderWid_ = nullptr;
    QWidget* headiconWid_ = nullptr;
    QLabel* headiconLab_ = nullptr;
    QWidget* bottomWid_ = nullptr;
    QLabel* teacherLogo_ = nullptr;
    QLabel* nameLab_ = nullptr;
    QLabel* volHint_ = nullptr;
    QPushButton* rotateBtn_ = nullptr;
    QPushButton* maxBtn_ = nullptr;
};
