#pragma once

#include <QWidget>

namespace testsupport {

// The child of that object name, with a warning naming it when there is none.
template <typename T = QWidget>
T* Child(QWidget* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qWarning("no child %s", name);
    return child;
}

}  // namespace testsupport
