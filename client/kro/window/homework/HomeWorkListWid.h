#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class FlowLayout;
class HomeWorkWid;
class MaskBackWid;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;

// The homework panel of a small class: the pictures already handed in for the
// lesson, in a wrapping layout inside a scroll area, and the button "点击上传" that
// uploads a new picture to the web service. The classroom window fills it
// (AddHomeWorkWid) and refreshes it on UploadFinish. GUI thread only.
class HomeWorkListWid : public QWidget {
    Q_OBJECT
public:
    HomeWorkListWid(const QString& scheduleId, const QString& uid, QWidget* parent = nullptr);

    // Appends a picture to the panel (the panel takes it as a child).
    void AddHomeWorkWid(HomeWorkWid* widget);
    // Takes every picture off the panel at once and deletes them (deferred).
    void ClearHomeWorkWids();
    const QList<HomeWorkWid*>& HomeWorkWids() const { return homeWorkWids_; }
    // The newest upload mask; null before the first upload.
    MaskBackWid* UploadMask() const { return mask_.data(); }

signals:
    void UploadFinish();    // an upload was accepted by the web service
    void DeleteHomeWork();  // a picture was deleted
    void EmitHideSignal();  // the panel was hidden

public slots:
    // Asks for a picture and uploads it under the mask "正在上传作业". A file that
    // cannot be read is not uploaded: a reminder says so.
    void on_uploadHomeworkBtn_clicked();
    // Every reply of the panel's network manager: ends the mask (at its final
    // progress) and, when the upload had no error, emits UploadFinish.
    void replyFinished(QNetworkReply* reply);
    void OnUploadProgress(qint64 sent, qint64 total);
    // Connected to each picture's EmitDeleteSignal: takes the sender off the panel.
    void SlotsRecvDelete();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildForm();
    void FitMask();
    void ShowUnreadableNotice();

    QString scheduleId_;
    QString uid_;
    QList<HomeWorkWid*> homeWorkWids_;
    QNetworkAccessManager* manager_ = nullptr;
    QPointer<MaskBackWid> mask_;
    QWidget* homeworkList_ = nullptr;
    FlowLayout* flowLayout_ = nullptr;
    QPushButton* uploadHomeworkBtn_ = nullptr;
};
