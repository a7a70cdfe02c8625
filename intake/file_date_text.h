#pragma once

#include <QString>
#include <array>
#include <limits>

#include "list/comparison_list.h"

namespace kestrama {

// Renders modification times as local time "yyyy.mm.dd hh:mm:ss". Local time costs a time
// zone look-up per call; this keeps the offset of recently seen UTC days, so a large fill
// pays it about once per day that its files were written on. A day whose offset changes
// (a daylight-saving switch) is always converted exactly, file by file. One instance per
// drop, so a change of the system's time zone is seen at the next drop.
class LocalStampFormatter {
public:
    StampText format(qint64 secondsSinceEpoch);

private:
    struct DayOffset {
        qint64 day = std::numeric_limits<qint64>::min();
        qint64 offset = 0;
        bool uniform = false;  // one offset for the whole day
    };
    const DayOffset& offsetOfDay(qint64 day);

    std::array<DayOffset, 256> days_{};
};

}  // namespace kestrama

namespace common {

// The text of a file's last-modification time (seconds since the epoch, as the scan read it)
// in local time: "yyyy.mm.dd hh:mm:ss", 19 characters with leading zeros, so text order is
// time order.
QString FileDateText(qint64 modified);

}  // namespace common
