#pragma once

// The classroom window's pictures, Qt resources under ":/kro/Resources/kro/".

#include <QIcon>
#include <QPixmap>
#include <QString>

inline QString KroPicture(const QString& name)
{
    return QStringLiteral(":/kro/Resources/kro/") + name;
}

inline QIcon KroIcon(const QString& name)
{
    return QIcon(KroPicture(name));
}

inline QPixmap KroPixmap(const QString& name)
{
    return QPixmap(KroPicture(name));
}
