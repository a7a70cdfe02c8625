#pragma once

#include <QLabel>
#include <QObject>
#include <QPushButton>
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

// Status panel 1 (the file count) or 2 (status and hints) of the main window.
inline QLabel* statusPanel(const QObject* window, int panel) {
    return control<QLabel>(window, panel == 1 ? "SbarPanel1" : "SbarPanel2");
}
inline QString panelText(const QObject* window, int panel) {
    return statusPanel(window, panel)->text();
}

inline QPushButton* compareButton(const QObject* window) {
    return control<QPushButton>(window, "Btn8");
}

}  // namespace kestrama::testing
