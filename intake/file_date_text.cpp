#include "intake/file_date_text.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace kestrama {
namespace {

constexpr qint64 kSecondsPerDay = 86400;
// Keeps the text at four-digit years: 0000-01-01 00:00:00 to 9999-12-31 23:59:59 local time.
constexpr qint64 kFirstSecond = -62167219200;
constexpr qint64 kLastSecond = 253402300799;

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

struct Fields {
    qint64 year;
    int month, day, hour, minute, second;
};

// Breaks seconds of a timeline without offsets (UTC, or local seconds) into fields.
Fields civilFields(qint64 seconds) {
    const qint64 days = floorDiv(seconds, kSecondsPerDay);
    const qint64 inDay = seconds - days * kSecondsPerDay;
    // Days to year/month/day in the proleptic Gregorian calendar (H. Hinnant's algorithm).
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, int(inDay / 3600), int(inDay / 60 % 60), int(inDay % 60)};
}

// The local offset at t, and whether the system's own conversion agrees with plain
// arithmetic on it (it would not in a time zone that counts leap seconds).
bool systemOffset(qint64 t, qint64& offset) {
    const std::time_t when = std::time_t(t);
    std::tm local{};
    if (!::localtime_r(&when, &local)) return false;
    offset = local.tm_gmtoff;
    const Fields f = civilFields(t + offset);
    return f.year == local.tm_year + 1900LL && f.month == local.tm_mon + 1 &&
           f.day == local.tm_mday && f.hour == local.tm_hour && f.minute == local.tm_min &&
           f.second == local.tm_sec;
}

void putDigits(char* out, qint64 value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

StampText render(const Fields& f) {
    char text[19];
    putDigits(text, f.year, 4);
    text[4] = '.';
    putDigits(text + 5, f.month, 2);
    text[7] = '.';
    putDigits(text + 8, f.day, 2);
    text[10] = ' ';
    putDigits(text + 11, f.hour, 2);
    text[13] = ':';
    putDigits(text + 14, f.minute, 2);
    text[16] = ':';
    putDigits(text + 17, f.second, 2);
    return StampText::fromLatin1(text, 19);
}

}  // namespace

const LocalStampFormatter::DayOffset& LocalStampFormatter::offsetOfDay(qint64 day) {
    DayOffset& slot = days_[std::size_t(day & qint64(days_.size() - 1))];
    if (slot.day == day) return slot;
    slot.day = day;
    qint64 atStart = 0;
    qint64 atEnd = 0;
    slot.uniform = systemOffset(day * kSecondsPerDay, atStart) &&
                   systemOffset(day * kSecondsPerDay + kSecondsPerDay - 1, atEnd) &&
                   atStart == atEnd;
    slot.offset = atStart;
    return slot;
}

StampText LocalStampFormatter::format(qint64 secondsSinceEpoch) {
    const qint64 t =
        std::clamp(secondsSinceEpoch, kFirstSecond + 14 * 3600, kLastSecond - 14 * 3600);
    const DayOffset& day = offsetOfDay(floorDiv(t, kSecondsPerDay));
    if (day.uniform) return render(civilFields(t + day.offset));

    // The offset changes on this day: ask the system for this very second.
    const std::time_t when = std::time_t(t);
    std::tm local{};
    if (!::localtime_r(&when, &local)) return render(civilFields(t));
    return render({local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min, std::min(local.tm_sec, 59)});
}

}  // namespace kestrama

namespace common {

QString FileDateText(qint64 modified) {
    return kestrama::LocalStampFormatter().format(modified).toString();
}

}  // namespace common
