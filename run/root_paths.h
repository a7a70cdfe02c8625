#pragma once

#include <QByteArray>
#include <vector>

#include "platform/file_identity.h"

namespace kestrama {

// The two roots, as native bytes ending in '/' once set; empty until the first drop on
// that side, never cleared. A full path is the root followed directly by a relative name.
// Beside each, the identity of the folder the drop found there, so that the run never works
// below a path that has become another folder (an unmounted disk's empty mount point).
struct RootPaths {
    QByteArray LeftDir;
    QByteArray RightDir;
    FileIdentity LeftDirIdentity{};
    FileIdentity RightDirIdentity{};
    // The folders below each root (relative, empty for the root itself) where the drop saw
    // hidden files of copies: the next synchronisation cleans those a killed run left.
    std::vector<QByteArray> LeftDirLeftovers{};
    std::vector<QByteArray> RightDirLeftovers{};
};

}  // namespace kestrama
