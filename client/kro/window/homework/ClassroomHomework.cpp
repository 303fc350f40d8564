/*
 * Runs the classroom's homework panel: it owns a hidden HomeWorkListWid, parented to the classroom
 * window, and switches the homework button's icon to match the list's visibility. Refresh clears
 * the list, asks the web service for this user's homework records for the schedule, fetches all
 * their pictures in one batch keyed by file_url, and adds one HomeWorkWid per record. Each tile's
 * delete signal goes straight to the list. The list's UploadFinish triggers Refresh, and its hide
 * signal resets the icon. After each blocking request, QPointer guards check whether this object
 * or the list was deleted while it waited.
 */
#include "ClassroomHomework.h"

#include "GuardedJson.h"
#include "HomeWorkListWid.h"
#include "HomeWorkWid.h"
#include "HttpGet.h"
#include "MaskBackWid.h"
#include "WebServiceRequests.h"

#include <QAbstractButton>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <vector>

namespace {

QIcon ButtonIcon(bool active)
{
    return QIcon(active ? QStringLiteral(":/kro/Resources/kro/active_homework.png")
                        : QStringLiteral(":/kro/Resources/kro/homework.png"));
}

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

}  // namespace

ClassroomHomework::ClassroomHomework(const QString& scheduleId, const QString& uid, QWidget* window,
                                     QAbstractButton* button, QWidget* area)
    : QObject(window),
      scheduleId_(scheduleId),
      uid_(uid),
      window_(window),
      button_(button),
      area_(area)
{
    list_ = new HomeWorkListWid(scheduleId_, uid_, window);
    connect(list_.data(), &HomeWorkListWid::UploadFinish, this, &ClassroomHomework::Refresh);
    // The list emits EmitHideSignal from its hideEvent, so every hide resets the icon, whether it
    // comes from Toggle, Hide or the parent window.
    connect(list_.data(), &HomeWorkListWid::EmitHideSignal, this, [this] { button_->setIcon(ButtonIcon(false)); });
    list_->hide();
}

void ClassroomHomework::Hide()
{
    if (list_)
        list_->hide();
}

void ClassroomHomework::Place()
{
    // Example: a 800-pixel-high window and a 1200-pixel-wide area give a 300-wide list 770 pixels
    // high, placed at (900, 30).
    list_->setFixedHeight(window_->height() - 30);
    list_->move(area_->width() - list_->width(), 30);
}

void ClassroomHomework::Toggle()
{
    if (!list_)
        return;
    if (list_->isVisible()) {
        list_->hide();
        button_->setIcon(ButtonIcon(false));
        return;
    }
    // While the list still holds an upload mask, it is shown as it is, without a refetch.
    if (list_->UploadMask() != nullptr) {
        Place();
        list_->show();
        button_->setIcon(ButtonIcon(true));
        return;
    }
    // Refresh can end with this object deleted during its wait, so the icon is set only if the
    // guard still holds.
    QPointer<ClassroomHomework> self(this);
    Refresh();
    if (self)
        button_->setIcon(ButtonIcon(true));
}

void ClassroomHomework::Refresh()
{
    if (!list_)
        return;
    QPointer<ClassroomHomework> self(this);
    // The old tiles go before the request. A failed request or a flag other than 1 shows an empty
    // list, but unreadable JSON returns without showing anything.
    list_->ClearHomeWorkWids();
    const HttpResult answer = GetMyHomework(uid_, scheduleId_, nullptr);
    if (!self || !list_)
        return;
    if (answer.ok) {
        QJsonDocument document;
        if (common::ReadJson(answer.body.toByteArray(), document, "Homework list") != common::JsonRead::Ok)
            return;
        const QJsonObject object = document.object();
        if (object.value(QStringLiteral("flag")).toInt() == 1) {
            std::vector<HomeWorkInfo> records;
            for (const QJsonValue& value : object.value(QStringLiteral("data")).toArray()) {
                const QJsonObject item = value.toObject();
                // The picture bytes stay empty here and are filled from the batch result below.
                records.push_back(HomeWorkInfo{Utf8(item.value(QStringLiteral("file_id")).toString()),
                                               Utf8(item.value(QStringLiteral("file_url")).toString()), std::string(),
                                               Utf8(item.value(QStringLiteral("uid")).toString()), QByteArray()});
            }
            const QMap<QString, QVariant> pictures = HttpGetBatch(records, nullptr);
            if (!self || !list_)
                return;
            for (HomeWorkInfo& record : records) {
                // A URL missing from the batch result gives an empty byte array.
                record.picture = pictures.value(QString::fromStdString(record.file_url)).toByteArray();
                auto* picture = new HomeWorkWid(record, uid_);
                connect(picture, &HomeWorkWid::EmitDeleteSignal, list_.data(), &HomeWorkListWid::SlotsRecvDelete);
                list_->AddHomeWorkWid(picture);
            }
        }
    }
    Place();
    list_->show();
    // Raised so the list sits above its siblings in the window.
    list_->raise();
}
