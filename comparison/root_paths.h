#pragma once

#include <QByteArray>

namespace common {

// The two roots, as native bytes ending in '/' once set; empty until the first drop on
// that side, never cleared. A full path is the root followed directly by a relative name.
struct RootPaths {
    QByteArray LeftDir;
    QByteArray RightDir;
};

}  // namespace common
