#pragma once

// Helpers shared by the tests of the classroom window's widgets: saving a
// screenshot to look at, and answering the modal dialogs a widget runs.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

namespace windowtest {

// Saves an image under "<working dir>/screenshots/<name>.png".
inline bool SaveScreenshot(const QImage& image, const QString& name)
{
    const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Hands the first modal widget of type T that comes on top to `handle` (from the
// event loop, so the widget's exec() is running). Lives while the test waits.
template <typename T>
class ModalAnswer : public QObject {
public:
    explicit ModalAnswer(std::function<void(T*)> handle) : handle_(std::move(handle))
    {
        connect(&tick_, &QTimer::timeout, this, [this] {
            if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget()); modal && modal->isVisible()) {
                tick_.stop();
                seen_ = true;
                handle_(modal);
            }
        });
        tick_.start(30);
    }
    bool Seen() const { return seen_; }

private:
    std::function<void(T*)> handle_;
    QTimer tick_;
    bool seen_ = false;
};

}  // namespace windowtest
