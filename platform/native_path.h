#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kestrama {

// File names on Linux are bytes. The program keeps the bytes and shows them as UTF-8;
// bytes that are not valid UTF-8 show as replacement characters but still name the file.
// So do control characters (a carriage return, a line feed, a tab...): shown as they are,
// they would split the lines of a message box or the exported list, or hide in a cell.
// Only the text shown changes; the bytes on disk stay as they are.
QString displayName(QByteArrayView native);
inline QString displayName(const QByteArray& native) {
    return displayName(QByteArrayView(native));
}
inline QByteArray nativeName(const QString& text) {
    return text.toUtf8();
}

// The text with every character that breaks or hides a line (control characters, the
// Unicode line and paragraph separators) shown as U+FFFD, except `kept`.
QString withControlsVisible(QString text, QChar kept = QChar());

}  // namespace kestrama
