#pragma once

#include "Records.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// One handed-in homework picture in the homework list: the picture scaled into
// 135 x 135, and a red delete button at its top-right corner while the mouse is
// over it. GUI thread only.
class HomeWorkWid : public QWidget {
    Q_OBJECT
public:
    HomeWorkWid(const HomeWorkInfo& info, const QString& uid, QWidget* parent = nullptr);

    const HomeWorkInfo& Info() const { return info_; }

signals:
    // The picture was deleted on the web service (whatever its answer); the list
    // removes it.
    void EmitDeleteSignal();

public slots:
    // Sends the web service's delete request for this picture (blocking, with the
    // loading dialog), then emits EmitDeleteSignal.
    void Delete();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    HomeWorkInfo info_;
    QString uid_;
    QLabel* homeworkImgLab_ = nullptr;
    QPointer<QPushButton> deleteBtn_;
};
