#include "sync/ensure_dir.h"

#include <cerrno>

namespace AAF {

qint32 EnsureDir(kestrama::FileOperations& files, const kestrama::SidePath& path,
                 kestrama::FileIdentity& created) {
    created = {};
    // The root was dropped and must exist: only the folders below it are created, so that a
    // vanished root (an unmounted disk) is never recreated on another file system.
    const QByteArray& relative = path.relative;
    for (qsizetype slash = relative.indexOf('/'); slash >= 0;
         slash = relative.indexOf('/', slash + 1)) {
        const kestrama::FileResult made = files.createDirectory({path.root, relative.left(slash)});
        // An entry of that name, folder or not, is left alone.
        if (!made.ok() && made.code != EEXIST) return made.code;
    }
    const kestrama::FileResult made = files.createEmptyFile(path, created);
    if (!made.ok() && made.code != EEXIST) return made.code;
    return 0;
}

}  // namespace AAF
