#pragma once

#include <QByteArray>
#include <QString>

namespace school {

// The pictures of the demo school, drawn in code and encoded as PNG. Each depends
// only on its seed text, so the same URL always gives the same picture. Shapes
// only, no text, so they can be drawn on any thread without a GUI application.
class DemoPictures {
public:
    static QByteArray HeadPicture(const QString& seed);      // 120 x 120
    static QByteArray CoverPicture(const QString& seed);     // 520 x 292
    static QByteArray QrPicture(const QString& seed);        // 296 x 296, a QR-like pattern
    static QByteArray HomeworkPicture(const QString& seed);  // 400 x 300
};

}  // namespace school
