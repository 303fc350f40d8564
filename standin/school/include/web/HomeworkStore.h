#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <mutex>
#include <optional>

namespace school {

// The homework pictures handed in, per lesson and student. Thread-safe; every
// operation takes one short lock and returns copies.
class HomeworkStore {
public:
    struct Item {
        QString fileId;
        QString scheduleId;
        QString uid;
        QString filePath;  // where the picture is served, relative to the base URL
        QByteArray contentType;
        QByteArray bytes;
    };

    // The largest picture the upload takes (4 MiB); a larger one is refused with
    // HTTP status 413 and not stored.
    static constexpr int kMaxPictureBytes = 4 * 1024 * 1024;

    // Stores a picture and returns its item (with a new file id and path).
    Item Add(const QString& scheduleId, const QString& uid, const QByteArray& contentType, const QByteArray& bytes);
    // The items of one lesson and student, oldest first.
    QVector<Item> List(const QString& scheduleId, const QString& uid) const;
    // Removes the item when it belongs to that uid; false otherwise.
    bool Remove(const QString& fileId, const QString& uid);
    std::optional<Item> ByPath(const QString& filePath) const;
    QVector<Item> All() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    QVector<Item> items_;
    int nextId_ = 3001;
};

}  // namespace school
