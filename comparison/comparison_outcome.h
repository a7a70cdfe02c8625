#pragma once

#include <QString>
#include <QtGlobal>

#include "run/compare_mode.h"

namespace kestrama {

// What a comparison run found, handed from the row loop to the report.
struct ComparisonOutcome {
    CompareMode mode = CompareMode::Binary;
    qint32 rowCount = 0;  // N, taken once at the start of the run

    qint32 orphans = 0;          // a file on one side only (both modes)
    qint32 unreadable = 0;       // binary: a pair that could not be measured or read completely
    qint32 lengthDiffers = 0;    // binary: different lengths
    qint32 sameSizeDiffers = 0;  // binary: equal lengths, different contents
    qint32 identical = 0;        // binary: equal lengths and contents
    qint32 ageDiffers = 0;       // age: different minute
    qint32 sameAge = 0;          // age: same minute

    // Starts the run's status texts: "Binär" or "Alters".
    QString modeWord() const {
        switch (mode) {
            case CompareMode::Binary:
                return QStringLiteral("Binär");
            case CompareMode::Age:
                return QStringLiteral("Alters");
        }
        return {};
    }
};

}  // namespace kestrama
