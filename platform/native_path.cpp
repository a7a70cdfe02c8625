#include "platform/native_path.h"

namespace kestrama {
namespace {

bool breaksLines(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace

QString displayName(QByteArrayView native) {
    return withControlsVisible(QString::fromUtf8(native));
}

QString withControlsVisible(QString text, QChar kept) {
    // at() does not detach: a text without such characters is not copied.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != kept && breaksLines(c.unicode())) text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

}  // namespace kestrama
