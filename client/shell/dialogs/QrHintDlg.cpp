/*
 * Builds a popup that shows a decoded QR picture under a title line. The popup is modeless and
 * deletes itself when it closes. It closes through its button, or through its own event filter as
 * soon as it loses activation. showEvent activates the window so that a later click elsewhere
 * produces that deactivation.
 */
#include "QrHintDlg.h"

#include "OutsidePicture.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

const char kQrHintStyle[] = "QWidget#backWid{background-color:#333333;border-radius:5px;}"
                            "QPushButton#closeBtn{border:none;background:transparent;}"
                            "QLabel#qrhint{font-size:17px;font-weight:bold;color:white;font-family:\"微软雅黑\";}"
                            "QLabel#qrimg{background-color:white;}";

}  // namespace

QrHintDlg::QrHintDlg(const QByteArray& picture, QWidget* parent) : FramelessDialog(parent)
{
    SetupForm();
    // The window attributes and the Popup flag are applied after SetupForm has built the children.
    // WA_DeleteOnClose makes every close path, including the deactivation filter, free the dialog.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::Popup);

    installEventFilter(this);

    // The label's minimum size is in force already, so this is 168 x 168 at least.
    const QSize room = qrimg_->size() - QSize(20, 20);
    // Decoded at its own size (bounded) and scaled as before, so the code scans.
    const QPixmap pixmap = QPixmap::fromImage(DecodeOutsidePicture(picture));
    // A picture that fails to decode leaves the label empty, showing only its white style
    // background.
    if (!pixmap.isNull())
        qrimg_->setPixmap(pixmap.scaled(room, Qt::KeepAspectRatio, Qt::FastTransformation));

    // This replaces the provisional title given in SetupForm. The window title gets the same text.
    qrhint_->setText(QStringLiteral("Pelora扫码选购课程"));
    setWindowTitle(QStringLiteral("Pelora扫码选购课程"));

    SetSoftShadow(10, 3, QColor(0, 0, 0, 80));
    SetDrag(DragButtons::Left, DragButtons::Left);

    QMetaObject::connectSlotsByName(this);
}

void QrHintDlg::SetupForm()
{
    setObjectName(QStringLiteral("QrHintDlg"));
    resize(272, 330);
    setStyleSheet(QString::fromUtf8(kQrHintStyle));

    QWidget* backWid = AddBackWidget(QMargins(6, 6, 6, 6));
    // 318 is the dialog height of 330 minus the 6 px top and bottom margins around the panel.
    backWid->setFixedHeight(318);

    auto* backLayout = new QVBoxLayout(backWid);
    backLayout->setSpacing(0);
    backLayout->setContentsMargins(0, 0, 0, 0);

    auto* topWid = new QWidget(backWid);
    topWid->setObjectName(QStringLiteral("topWid"));
    auto* topRow = new QHBoxLayout(topWid);
    topRow->setContentsMargins(0, 4, 4, 0);
    // The fixed 228 px spacer pushes the close button to the right edge of the 260 px panel.
    topRow->addItem(new QSpacerItem(228, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    topRow->addWidget(MakeCloseButton(QStringLiteral(":/Classvue/Resources/slices/close_qr.png"), topWid));
    backLayout->addWidget(topWid);

    auto* contentWid = new QWidget(backWid);
    contentWid->setObjectName(QStringLiteral("contentWid"));
    auto* content = new QVBoxLayout(contentWid);
    content->setContentsMargins(36, 0, 36, 24);
    content->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    qrhint_ = new QLabel(QStringLiteral("Pelora扫码创建课程"), contentWid);
    qrhint_->setObjectName(QStringLiteral("qrhint"));
    qrhint_->setAlignment(Qt::AlignCenter);
    content->addWidget(qrhint_);
    content->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    qrimg_ = new QLabel(contentWid);
    qrimg_->setObjectName(QStringLiteral("qrimg"));
    qrimg_->setMinimumSize(188, 188);
    qrimg_->setAlignment(Qt::AlignCenter);
    qrimg_->setScaledContents(false);
    content->addWidget(qrimg_);
    backLayout->addWidget(contentWid);
}

void QrHintDlg::on_closeBtn_clicked()
{
    close();
}

bool QrHintDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowDeactivate) {
        close();
        // The event is consumed after close() has queued the dialog's deletion. The base filter is
        // not consulted for this event.
        return true;
    }
    return FramelessDialog::eventFilter(watched, event);
}

void QrHintDlg::showEvent(QShowEvent* event)
{
    // Activating on show gives the popup focus. Without it, a click elsewhere would not deliver
    // the WindowDeactivate event the filter relies on.
    activateWindow();
    FramelessDialog::showEvent(event);
}
