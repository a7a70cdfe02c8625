#pragma once

#include <QtGlobal>
#include <array>

#include "run/compare_mode.h"

namespace kestrama {

// The window's comparison-mode options by their design index; a control's object name is
// "CompModeOpt" followed by it.
enum class CompModeOptIndex : qint16 { Binary = 0, Age = 1 };

// Every mode, in the order of their options from top to bottom.
inline constexpr std::array kCompareModes{CompareMode::Age, CompareMode::Binary};

// A mode's option and what the window does with it.
struct CompModeOption {
    CompModeOptIndex index;
    const char* caption;  // UTF-8, with its shortcut
    int y;                // design position; all options share x, width and height
    const char* toolTip;  // UTF-8
    // The synchronisation carries out what the age comparison proposes (the newer file's
    // copy); the binary comparison proposes nothing, so with it there is nothing to carry out.
    bool allowsSynchronisation;
};

// Without default: the build warns about a mode that has no option here.
constexpr CompModeOption compModeOption(CompareMode mode) {
    switch (mode) {
        case CompareMode::Binary:
            return {CompModeOptIndex::Binary, "&Binärvergleich", 348,
                    "Wählt den binären Vergleichsmodus", false};
        case CompareMode::Age:
            return {CompModeOptIndex::Age, "Al&tersvergleich", 320,
                    "Wählt den versionsbezogenen Vergleichsmodus", true};
    }
    return {CompModeOptIndex::Binary, "", 0, "", false};
}

// The mode an option selects.
constexpr CompareMode modeOf(CompModeOptIndex index) {
    for (const CompareMode mode : kCompareModes)
        if (compModeOption(mode).index == index) return mode;
    return CompareMode::Binary;
}

}  // namespace kestrama
