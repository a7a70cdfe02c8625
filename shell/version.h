#pragma once

#include <QString>

namespace kestrama {

// The operating system's version as the version query fills it in.
struct OsVersionRecord {
    quint32 recordSize = sizeof(OsVersionRecord);
    quint32 majorVersion = 0;
    quint32 minorVersion = 0;
    quint32 buildNumber = 0;  // on platform 1 it carries major and minor in its high word
    quint32 platformId = 0;
    char servicePack[128] = {};
};
static_assert(sizeof(OsVersionRecord) == 148);

// The family whose build-number field already holds the packed version.
inline constexpr quint32 kPackedBuildPlatform = 1;
// What the running Linux system reports; never the packed family.
inline constexpr quint32 kLinuxPlatform = 2;

// Fills the record from a kernel release such as "6.1.0-18-amd64": the first three numbers
// are major, minor and build; a missing number is 0.
OsVersionRecord OsVersionFromRelease(const char* release);
// Packs major (bits 24-31), minor (16-23) and build (0-15) into one number.
qint32 PackOsVersion(const OsVersionRecord& record);
// "major.minor.build" of a packed number.
QString OsVersionTextOf(qint32 packed);

}  // namespace kestrama

namespace QUENSAMMLUNG {

// The packed version of the running system, from uname().
qint32 OsVersionNumber();
// "major.minor.build" of the running system.
QString OsVersionText();

// The program's version: selector 0 gives " (V2.5.3)", 1 gives "2.5.3", any other value "".
QString AppVersionText(qint32 selector);
// first when flag is true, else second.
QString ChooseText(const QString& first, bool flag, const QString& second);

}  // namespace QUENSAMMLUNG
