#pragma once

#include <QByteArray>
#include <utility>
#include <vector>

#include "list/side.h"
#include "platform/file_identity.h"

namespace kestrama {

// The two roots, as native bytes ending in '/' once set; empty until the first drop on
// that side, never cleared. A full path is the root followed directly by a relative name.
// Beside each, the identity of the folder the drop found there, so that the run never works
// below a path that has become another folder (an unmounted disk's empty mount point).
struct RootPaths {
    RootPaths() = default;
    // A pair given by its paths alone: no identities, no leftovers.
    RootPaths(QByteArray left, QByteArray right) {
        sides_[Side::Left].dir = std::move(left);
        sides_[Side::Right].dir = std::move(right);
    }

    QByteArray& root(Side side) { return sides_[side].dir; }
    const QByteArray& root(Side side) const { return sides_[side].dir; }
    FileIdentity& identity(Side side) { return sides_[side].identity; }
    const FileIdentity& identity(Side side) const { return sides_[side].identity; }
    // The folders below the root (relative, empty for the root itself) where the drop saw
    // hidden files of copies: the next synchronisation cleans those a killed run left.
    std::vector<QByteArray>& leftovers(Side side) { return sides_[side].leftovers; }
    const std::vector<QByteArray>& leftovers(Side side) const { return sides_[side].leftovers; }

private:
    struct Root {
        QByteArray dir;
        FileIdentity identity{};
        std::vector<QByteArray> leftovers;
    };
    BySide<Root> sides_;
};

}  // namespace kestrama
