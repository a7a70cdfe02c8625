#include "shell/version.h"

#include <sys/utsname.h>

#include <algorithm>
#include <limits>

namespace kestrama {
namespace {

// Reads one decimal number at text and moves text past it; saturates instead of overflowing.
quint32 readNumber(const char*& text) {
    quint64 value = 0;
    while (*text >= '0' && *text <= '9') {
        value = std::min<quint64>(value * 10 + quint64(*text - '0'),
                                  std::numeric_limits<quint32>::max());
        ++text;
    }
    return quint32(value);
}

}  // namespace

OsVersionRecord OsVersionFromRelease(const char* release) {
    OsVersionRecord record;
    record.platformId = kLinuxPlatform;
    quint32* fields[] = {&record.majorVersion, &record.minorVersion, &record.buildNumber};
    const char* text = release;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        if (i > 0) {
            if (*text != '.') break;
            ++text;
        }
        *fields[i] = readNumber(text);
    }
    return record;
}

qint32 PackOsVersion(const OsVersionRecord& record) {
    if (record.platformId == kPackedBuildPlatform) return qint32(record.buildNumber);
    // Unsigned arithmetic: a major version of 128 or more wraps into the sign bit instead of
    // overflowing, and the text below still reads it back correctly.
    const quint32 packed = ((record.majorVersion & 255u) << 24) |
                           ((record.minorVersion & 255u) << 16) | (record.buildNumber & 65535u);
    return qint32(packed);
}

QString OsVersionTextOf(qint32 packed) {
    const quint32 v = quint32(packed);
    return QStringLiteral("%1.%2.%3").arg((v >> 24) & 255u).arg((v >> 16) & 255u).arg(v & 65535u);
}

}  // namespace kestrama

namespace QUENSAMMLUNG {

using kestrama::OsVersionRecord;

qint32 OsVersionNumber() {
    utsname system{};
    if (::uname(&system) != 0) {
        OsVersionRecord failed;  // a failed query leaves the zeros: 0.0.0
        return kestrama::PackOsVersion(failed);
    }
    return kestrama::PackOsVersion(kestrama::OsVersionFromRelease(system.release));
}

QString OsVersionText() {
    return kestrama::OsVersionTextOf(OsVersionNumber());
}

QString AppVersionText(qint32 selector) {
    QString version = QStringLiteral("%1.%2.%3")
                          .arg(KESTRAMA_VERSION_MAJOR)
                          .arg(KESTRAMA_VERSION_MINOR)
                          .arg(KESTRAMA_VERSION_PATCH);
    switch (selector) {
        case 0:
            return QStringLiteral(" (V") + version + QLatin1Char(')');
        case 1:
            return version;
        default:
            return {};
    }
}

QString ChooseText(const QString& first, bool flag, const QString& second) {
    return flag ? first : second;
}

}  // namespace QUENSAMMLUNG
