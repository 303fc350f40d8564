#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

class QLabel;
class QMouseEvent;

// One row of the replay segment list: the segment's two-digit number, its
// duration and, for the segment on show, "正在直播". A press on the row asks the
// target (the player window) to play the segment by a queued call of its slot
// RecvReplyInfoByReplyWid(QString number, std::string url). GUI thread only.
class ReplyWid : public QWidget {
    Q_OBJECT
public:
    explicit ReplyWid(QObject* target, QWidget* parent = nullptr);

    // Sets the texts, keeps the url and applies the selected or the normal look.
    void SetInfo(const QString& number, const QString& duration, const std::string& url, bool selected);
    void SetSelected(bool selected);

    QString Number() const;
    bool IsSelected() const { return selected_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void BuildForm();

    QPointer<QObject> target_;
    std::string url_;
    bool selected_ = false;
    QLabel* numLab_ = nullptr;
    QLabel* timeLab_ = nullptr;
    QLabel* higherLogo_ = nullptr;
    QLabel* label_ = nullptr;
};
