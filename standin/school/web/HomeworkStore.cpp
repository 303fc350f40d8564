/*
 * Keeps uploaded homework in memory behind one mutex that every method locks. Items are returned
 * by value, so callers get copies that later changes do not affect. File ids come from a counter
 * that Remove and Clear never reset, so an id is not reused within the store's life.
 */
#include "web/HomeworkStore.h"

namespace school {

HomeworkStore::Item HomeworkStore::Add(const QString& scheduleId, const QString& uid, const QByteArray& contentType,
                                       const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Item item;
    item.fileId = QString::number(nextId_++);
    item.scheduleId = scheduleId;
    item.uid = uid;
    // The path is derived from the id, e.g. id 7 gives "/Uploads/homework/7.img"; ByPath looks
    // items up by this path.
    item.filePath = QStringLiteral("/Uploads/homework/%1.img").arg(item.fileId);
    item.contentType = contentType;
    item.bytes = bytes;
    items_.append(item);
    return item;
}

QVector<HomeworkStore::Item> HomeworkStore::List(const QString& scheduleId, const QString& uid) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    QVector<Item> result;
    for (const auto& item : items_) {
        if (item.scheduleId == scheduleId && item.uid == uid) {
            result.append(item);
        }
    }
    return result;
}

bool HomeworkStore::Remove(const QString& fileId, const QString& uid)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < items_.size(); ++i) {
        // Both id and uid must match, so one uid cannot remove another's upload. Only the first
        // match is removed.
        if (items_.at(i).fileId == fileId && items_.at(i).uid == uid) {
            items_.remove(i);
            return true;
        }
    }
    return false;
}

std::optional<HomeworkStore::Item> HomeworkStore::ByPath(const QString& filePath) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& item : items_) {
        if (item.filePath == filePath) {
            return item;
        }
    }
    return std::nullopt;
}

QVector<HomeworkStore::Item> HomeworkStore::All() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
}

void HomeworkStore::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
}

}  // namespace school
