#pragma once

#include <QObject>
#include <QString>

namespace kestrama::testing {

// The control of the window with the given object name; a missing one ends the test
// program, since every later check would be meaningless.
template <typename T>
T* control(const QObject* window, const char* name) {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    if (!found) qFatal("no control %s", name);
    return found;
}

}  // namespace kestrama::testing
