#include "sync/ensure_dir.h"

#include <cerrno>

namespace AAF {

namespace {

// Mostly the target's folder is there already, and with it every folder on the way: one
// attempt at the innermost settles them all (it fails with EEXIST, or makes the one
// missing folder). Otherwise the folders are made one by one from the outside in.
bool foldersExist(kestrama::FileOperations& files, const kestrama::SidePath& path) {
    const qsizetype last = path.relative.lastIndexOf('/');
    if (last < 0) return true;
    const kestrama::FileResult made = files.createDirectory(path.below(path.relative.left(last)));
    return made.ok() || made.code == EEXIST;
}

}  // namespace

qint32 EnsureDir(kestrama::FileOperations& files, const kestrama::SidePath& path,
                 kestrama::FileIdentity& created) {
    created = {};
    // The root was dropped and must exist: only the folders below it are created, so that a
    // vanished root (an unmounted disk) is never recreated on another file system.
    const QByteArray& relative = path.relative;
    const qsizetype first = foldersExist(files, path) ? -1 : relative.indexOf('/');
    for (qsizetype slash = first; slash >= 0; slash = relative.indexOf('/', slash + 1)) {
        const kestrama::FileResult made = files.createDirectory(path.below(relative.left(slash)));
        // An entry of that name, folder or not, is left alone.
        if (!made.ok() && made.code != EEXIST) return made.code;
    }
    const kestrama::FileResult made = files.createEmptyFile(path, created);
    if (!made.ok() && made.code != EEXIST) return made.code;
    return 0;
}

}  // namespace AAF
