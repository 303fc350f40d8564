#pragma once

#include "web/LessonCredentials.h"

#include <QHash>

#include <mutex>

namespace school {

// Credentials made from the system's random source, one per id, kept for the
// object's life (the same id always gets the same text). Thread-safe.
class RandomLessonCredentials final : public LessonCredentials {
public:
    QString UserSignature(const QString& userId) override;
    QString ChatRoomToken(const QString& account) override;

private:
    QString Lookup(QHash<QString, QString>& table, const QString& id);

    std::mutex mutex_;
    QHash<QString, QString> signatures_;
    QHash<QString, QString> tokens_;
};

}  // namespace school
