#pragma once

#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

#include "main_window/form1.h"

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

// A button or a mode option of the main window by its design index.
inline QPushButton* button(const QObject* window, Form1::BtnIndex index) {
    return control<QPushButton>(window, qPrintable(QStringLiteral("Btn%1").arg(int(index))));
}
inline QRadioButton* modeOption(const QObject* window, Form1::CompModeOptIndex index) {
    return control<QRadioButton>(window,
                                 qPrintable(QStringLiteral("CompModeOpt%1").arg(int(index))));
}

inline QPushButton* compareButton(const QObject* window) {
    return button(window, Form1::BtnIndex::Compare);
}

}  // namespace kestrama::testing
