/*
 * Both interface calls go through Lookup, which, under one mutex, returns the stored text for an
 * id or makes and stores a new one. Signatures and tokens sit in separate tables, so one id can
 * get different text in each.
 */
#include "web/RandomLessonCredentials.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace school {

QString RandomLessonCredentials::UserSignature(const QString& userId)
{
    return Lookup(signatures_, userId);
}

QString RandomLessonCredentials::ChatRoomToken(const QString& account)
{
    return Lookup(tokens_, account);
}

QString RandomLessonCredentials::Lookup(QHash<QString, QString>& table, const QString& id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = table.find(id);
    if (it == table.end()) {
        // 24 bytes filled as six 32-bit words, then hex-encoded into 48 characters.
        QByteArray bytes(24, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        it = table.insert(id, QString::fromLatin1(bytes.toHex()));
    }
    return *it;
}

}  // namespace school
