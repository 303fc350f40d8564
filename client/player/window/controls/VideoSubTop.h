#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

class QEvent;
class QLabel;
class QShowEvent;
class QTimer;

// The title bar over the video in full screen: the lesson title, return,
// minimise and close. Its buttons call the player window (given at construction)
// by slot name, queued. It hides itself 3 s after it is shown or the mouse leaves
// it. GUI thread only.
class VideoSubTop : public QWidget {
    Q_OBJECT
public:
    VideoSubTop(QObject* player, QWidget* parent = nullptr);

    // The title as UTF-8 text.
    void SetTitle(const std::string& title);
    QString Title() const;

private slots:
    void on_returnCourseBtn_clicked();
    void on_minBtn_clicked();
    void on_closeBtn_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void BuildForm();
    void Invoke(const char* slot);

    QPointer<QObject> player_;
    QTimer* hideTimer_ = nullptr;
    QLabel* courseTitleLab_ = nullptr;
};
