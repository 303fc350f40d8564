/*
 * Builds the homework panel: a scroll area holding a FlowLayout of HomeWorkWid tiles, with an
 * upload button below it. An upload reads the chosen file in full, puts a MaskBackWid over the
 * panel, and posts the picture as multipart form data through the panel's own network manager.
 * Progress feeds the mask, and replyFinished closes the mask and emits UploadFinish on success.
 * Tiles are kept both in homeWorkWids_ and in the layout; clear and delete remove them from both
 * and destroy them deferred. The mask follows the panel's show and hide.
 */
#include "HomeWorkListWid.h"

#include "FlowLayout.h"
#include "HttpGet.h"
#include "HomeWorkWid.h"
#include "MaskBackWid.h"
#include "TipDlg.h"
#include "WebServiceUrls.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <glog/logging.h>

#include <algorithm>

namespace {

// The selectors match object names set in BuildForm, so renaming a widget drops its styling.
const char kStyleSheet[] = "#HomeWorkListWid,#backWid,#homeworklist,QScrollArea{background:#F5F5F5;}"
                           "QPushButton{border:none;font-family:\"微软雅黑\";}"
                           "#uploadHomeworkBtn{min-width:300px;max-width:300px;min-height:46px;max-height:46px;"
                           "background:rgba(10,162,155,1);font:bold 13px \"微软雅黑\";color:white;}";

}  // namespace

HomeWorkListWid::HomeWorkListWid(const QString& scheduleId, const QString& uid, QWidget* parent)
    : QWidget(parent),
      scheduleId_(scheduleId),
      uid_(uid)
{
    BuildForm();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing deletes the panel. ClassroomHomework holds it through a QPointer, which then reads
    // null.
    setAttribute(Qt::WA_DeleteOnClose);
    manager_ = new QNetworkAccessManager(this);
    // Every reply from this manager ends in replyFinished; the shown code only posts uploads
    // through it.
    connect(manager_, &QNetworkAccessManager::finished, this, &HomeWorkListWid::replyFinished);
}

void HomeWorkListWid::BuildForm()
{
    setObjectName(QStringLiteral("HomeWorkListWid"));
    resize(300, 653);
    setStyleSheet(QString::fromUtf8(kStyleSheet));

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* backWid = new QWidget(this);
    backWid->setObjectName(QStringLiteral("backWid"));
    backWid->setMinimumSize(300, 607);
    backWid->setAttribute(Qt::WA_StyledBackground, true);
    auto* backLayout = new QVBoxLayout(backWid);
    backLayout->setSpacing(0);
    backLayout->setContentsMargins(0, 0, 0, 0);

    auto* scrollArea = new QScrollArea(backWid);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    homeworkList_ = new QWidget();
    homeworkList_->setObjectName(QStringLiteral("homeworklist"));
    homeworkList_->setAttribute(Qt::WA_StyledBackground, true);
    // Horizontal spacing is 10, and margin and vertical spacing follow FlowLayout's style
    // fallback.
    flowLayout_ = new FlowLayout(homeworkList_, -1, 10, -1);
    // setWidgetResizable lets homeworkList_ follow the scroll area's width, so the flow layout's
    // heightForWidth decides how rows wrap and how far the area scrolls.
    scrollArea->setWidget(homeworkList_);
    backLayout->addWidget(scrollArea);
    outer->addWidget(backWid);

    // The object name must stay uploadHomeworkBtn: connectSlotsByName below wires
    // on_uploadHomeworkBtn_clicked by that name, so it has to run after the button exists.
    uploadHomeworkBtn_ = new QPushButton(QStringLiteral("点击上传"), this);
    uploadHomeworkBtn_->setObjectName(QStringLiteral("uploadHomeworkBtn"));
    uploadHomeworkBtn_->setFlat(true);
    outer->addWidget(uploadHomeworkBtn_);

    QMetaObject::connectSlotsByName(this);
}

void HomeWorkListWid::AddHomeWorkWid(HomeWorkWid* widget)
{
    if (!widget)
        return;
    homeWorkWids_.append(widget);
    flowLayout_->addWidget(widget);
}

void HomeWorkListWid::ClearHomeWorkWids()
{
    // The list is copied and emptied first, so homeWorkWids_ is already empty while the tiles are
    // taken down.
    const QList<HomeWorkWid*> widgets = homeWorkWids_;
    homeWorkWids_.clear();
    for (HomeWorkWid* widget : widgets) {
        flowLayout_->removeWidget(widget);
        widget->hide();
        // Deferred: a picture may be inside its delete request's wait, which runs
        // the event loop (a refresh can come through there).
        widget->deleteLater();
    }
}

void HomeWorkListWid::SlotsRecvDelete()
{
    auto* widget = qobject_cast<HomeWorkWid*>(sender());
    // The contains check drops signals from tiles already cleared, for example a tile whose delete
    // wait outlasted a ClearHomeWorkWids.
    if (!widget || !homeWorkWids_.contains(widget))
        return;
    homeWorkWids_.removeAll(widget);
    flowLayout_->removeWidget(widget);
    // The sender is still inside its own delete handler: it goes once that returns.
    widget->hide();
    widget->deleteLater();
    emit DeleteHomeWork();
}

void HomeWorkListWid::on_uploadHomeworkBtn_clicked()
{
    const QString fileName = QFileDialog::getOpenFileName(this, QStringLiteral("选取一张图片"), QDir::currentPath(),
                                                          QStringLiteral("Images (*.png *.jpg)"));
    if (fileName.isEmpty())
        return;

    // The whole picture is read before anything is sent: a file that cannot be
    // opened or read must not reach the service as an empty picture.
    QFile file(fileName);
    QByteArray bytes;
    // An empty file counts as unreadable too, the same as a failed open or read.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (bytes.isEmpty() || file.error() != QFileDevice::NoError) {
        LOG(WARNING) << "homework upload: the chosen picture cannot be read: " << file.errorString().toStdString();
        ShowUnreadableNotice();
        return;
    }
    file.close();

    // Each upload creates a new mask, and UploadMask reports only the newest one. The QPointer
    // goes null once that mask is destroyed.
    mask_ = new MaskBackWid(this);
    mask_->SetMaskType(2);
    FitMask();
    mask_->show();

    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    // The service takes every picture under this type and name, whatever its format.
    part.setHeader(QNetworkRequest::ContentTypeHeader, QVariant(QStringLiteral("image/jpeg")));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QVariant(QStringLiteral("form-data; name=\"file\"; filename=\"image.jpg\"")));
    part.setBody(bytes);
    multiPart->append(part);

    QNetworkRequest request = WebRequest(QUrl(UploadHomeworkUrl(scheduleId_, uid_)));
    // The reply belongs to the manager. The multipart is parented to the reply so it is freed with
    // it, and only after the send.
    QNetworkReply* reply = manager_->post(request, multiPart);
    LimitAnswerSize(reply);  // the answer is buffered even though it is not read
    multiPart->setParent(reply);
    connect(reply, &QNetworkReply::uploadProgress, this, &HomeWorkListWid::OnUploadProgress);
    // Errors are not shown: the reply's end closes the mask either way.
    connect(reply, &QNetworkReply::errorOccurred, this, [](QNetworkReply::NetworkError) {});
}

void HomeWorkListWid::ShowUnreadableNotice()
{
    TipDlg notice(this);
    notice.SetTipText(QStringLiteral("图片无法读取"), QStringLiteral("所选图片无法打开或读取，请重新选择"));
    notice.SetButtons(QStringLiteral("确定"), QString(), true, false);
    notice.exec();
}

// A total of 0 means the size is not known yet, so the mask is left as it is.
void HomeWorkListWid::OnUploadProgress(qint64 sent, qint64 total)
{
    if (total == 0 || !mask_)
        return;
    mask_->SetProgress(static_cast<int>(sent), static_cast<int>(total));
}

void HomeWorkListWid::replyFinished(QNetworkReply* reply)
{
    if (mask_) {
        // Shows a full bar before closing.
        mask_->SetProgress(10, 10);
        mask_->close();
    }
    // deleteLater keeps the reply readable for the error check below.
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError) {
        emit UploadFinish();
    } else {
        LOG(WARNING) << "homework upload failed: error " << reply->error();
    }
}

void HomeWorkListWid::FitMask()
{
    if (!mask_)
        return;
    // The mask takes the panel's size and is placed at the panel's position on the screen: the
    // window's position plus the panel's offset in it.
    mask_->resize(size());
    // From the window's geometry: a window being shown may not know its place on
    // the screen yet.
    mask_->move(window()->geometry().topLeft() + mapTo(window(), QPoint(0, 0)));
}

void HomeWorkListWid::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The panel may have been moved by Place since the last show, so the mask is fitted again
    // before it reappears.
    if (mask_) {
        FitMask();
        mask_->show();
    }
}

void HomeWorkListWid::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (mask_)
        mask_->hide();
    // ClassroomHomework listens to this signal to reset the homework button's icon.
    emit EmitHideSignal();
}
