#include "sync/ensure_dir.h"

#include <cerrno>

namespace AAF {

qint32 EnsureDir(kestrama::FileOperations& files, const kestrama::SidePath& path,
                 kestrama::FileIdentity& created) {
    created = {};
    // Mostly the target's folder is there already, and with it every folder on the way: the
    // file alone settles it. An entry of that name, file or not, is left alone.
    const kestrama::FileResult first = files.createEmptyFile(path, created);
    if (first.ok() || first.code == EEXIST) return 0;
    if (first.code != ENOENT) return first.code;

    // Otherwise the folders are made one by one from the outside in, then the file. The root
    // was dropped and must exist: only the folders below it are created, so that a vanished
    // root (an unmounted disk) is never recreated on another file system.
    const QByteArray& relative = path.relative;
    for (qsizetype slash = relative.indexOf('/'); slash >= 0;
         slash = relative.indexOf('/', slash + 1)) {
        const kestrama::FileResult made = files.createDirectory(path.below(relative.left(slash)));
        // An entry of that name, folder or not, is left alone.
        if (!made.ok() && made.code != EEXIST) return made.code;
    }
    const kestrama::FileResult made = files.createEmptyFile(path, created);
    if (!made.ok() && made.code != EEXIST) return made.code;
    return 0;
}

}  // namespace AAF
