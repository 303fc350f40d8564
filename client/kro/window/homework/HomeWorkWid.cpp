/*
 * Shows one homework picture as a fixed 135-pixel square tile. The constructor decodes the
 * record's picture bytes into a label and adds a delete button that stays hidden until the mouse
 * enters the tile. Delete sends the web service's delete request for the record's file_id. If the
 * tile is still alive afterwards, it emits EmitDeleteSignal, and the list takes it off and
 * destroys it.
 */
#include "HomeWorkWid.h"

#include "OutsidePicture.h"
#include "WebServiceRequests.h"

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPixmap>
#include <QPushButton>

namespace {
constexpr int kSide = 135;
}

HomeWorkWid::HomeWorkWid(const HomeWorkInfo& info, const QString& uid, QWidget* parent)
    : QWidget(parent),
      info_(info),
      uid_(uid)
{
    setObjectName(QStringLiteral("HomeWorkWid"));
    resize(kSide, kSide);
    // The fixed size makes the tile's size hint 135x135, which is the cell FlowLayout wraps on.
    setFixedSize(kSide, kSide);

    homeworkImgLab_ = new QLabel(this);
    homeworkImgLab_->setObjectName(QStringLiteral("homeworkImgLab"));
    homeworkImgLab_->setFixedSize(kSide, kSide);
    homeworkImgLab_->setAlignment(Qt::AlignCenter);
    // When the decode gives no image, the label stays blank.
    const QPixmap picture = QPixmap::fromImage(DecodeOutsidePicture(info_.picture, QSize(kSide, kSide)));
    if (!picture.isNull())
        homeworkImgLab_->setPixmap(picture.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    deleteBtn_ = new QPushButton(this);
    deleteBtn_->setObjectName(QStringLiteral("deleteBtn"));
    deleteBtn_->setIcon(QIcon(QStringLiteral(":/kro/Resources/kro/delete_homework.png")));
    deleteBtn_->setIconSize(QSize(10, 10));
    deleteBtn_->setStyleSheet(QStringLiteral("background-color:#FF3535"));
    deleteBtn_->setFixedSize(20, 20);
    deleteBtn_->hide();
    connect(deleteBtn_.data(), &QPushButton::clicked, this, &HomeWorkWid::Delete);
}

void HomeWorkWid::enterEvent(QEvent* event)
{
    if (deleteBtn_) {
        // Example: a 135-wide label and a 20-wide button put the button at (115, 0).
        deleteBtn_->move(homeworkImgLab_->width() - deleteBtn_->width(), 0);
        deleteBtn_->show();
        deleteBtn_->raise();
    }
    QWidget::enterEvent(event);
}

void HomeWorkWid::leaveEvent(QEvent* event)
{
    if (deleteBtn_)
        deleteBtn_->hide();
    QWidget::leaveEvent(event);
}

void HomeWorkWid::Delete()
{
    // The answer is not read: a failed request still takes the picture off the list.
    // The wait runs the event loop, so the panel may have let this picture go meanwhile.
    const QPointer<HomeWorkWid> self(this);
    DeleteHomework(uid_, QString::fromStdString(info_.file_id), nullptr);
    if (self)
        emit EmitDeleteSignal();
}
