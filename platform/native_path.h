#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kestrama {

// File names on Linux are bytes. The program keeps the bytes and shows them as UTF-8;
// bytes that are not valid UTF-8 show as replacement characters but still name the file.
inline QString displayName(const QByteArray& native) { return QString::fromUtf8(native); }
inline QString displayName(QByteArrayView native) { return QString::fromUtf8(native); }
inline QByteArray nativeName(const QString& text) { return text.toUtf8(); }

}  // namespace kestrama
