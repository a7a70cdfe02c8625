#include "sync/ensure_dir.h"

#include <QByteArrayList>
#include <algorithm>
#include <cerrno>

namespace kestrama {

namespace {

// An entry of that name stands there already, file or not: it is left alone.
bool standsThere(const FileResult& result) {
    return result.code == EEXIST && result.cause == FailureCause::System;
}

// The bits of the folder of the source's path that holds `depth` components, with the owner's
// rwx: a folder copied from a read-only medium (a CD's 0555) must still take the files copied
// into it after it was made. Where the source's folder cannot be read, 0700: it may be
// private, and a folder more open than its source would show others what goes into it.
quint32 permissionsFor(FileOperations& files, const SidePath& source, qsizetype depth) {
    const QByteArrayList components = source.relative.split('/');
    if (depth >= components.size()) return 0700;
    const SidePath folder = source.below(components.mid(0, depth).join('/'));
    quint32 permissions = 0;
    if (!files.folderPermissions(folder, permissions).ok()) return 0700;
    return permissions | 0700;
}

}  // namespace

void FoldersToTakeBack::add(const SidePath& folder, const FileIdentity& identity) {
    const std::lock_guard lock(mutex_);
    folders_.emplace_back(folder, identity);
}

void FoldersToTakeBack::takeBack(FileOperations& files) {
    const std::lock_guard lock(mutex_);
    std::stable_sort(folders_.begin(), folders_.end(), [](const auto& a, const auto& b) {
        return a.first.relative.count('/') > b.first.relative.count('/');
    });
    for (const auto& [folder, identity] : folders_) files.removeDirectory(folder, identity);
    folders_.clear();
}

FileResult undoEnsureDir(FileOperations& files, const SidePath& target, const EnsuredTarget& made,
                         const FileResult& failure, FoldersToTakeBack* later) {
    // The placeholder, filled, carries the target's name: it is the copy.
    if (made.result.ok() && failure.cause == FailureCause::OldNameStayed) return {};
    FileResult result;
    if (made.placeholder.isValid()) {
        const FileResult removed = files.takeBackPlaceholder(target, made.placeholder);
        if (!removed.ok() && removed.code != ENOENT) result = removed;
    }
    // A folder that is not empty by now, or is another one, stays; so does one that cannot be
    // removed: an empty folder passes for nothing at the next comparison.
    for (auto folder = made.folders.crbegin(); folder != made.folders.crend(); ++folder) {
        if (later)
            later->add(target.below(folder->relative), folder->identity);
        else
            files.removeDirectory(target.below(folder->relative), folder->identity);
    }
    return result;
}

}  // namespace kestrama

namespace AAF {

kestrama::EnsuredTarget EnsureDir(kestrama::FileOperations& files, const kestrama::SidePath& source,
                                  const kestrama::SidePath& path) {
    kestrama::EnsuredTarget made;
    // Mostly the target's folder is there already, and with it every folder on the way: the
    // file alone settles it.
    const kestrama::FileResult first = files.createEmptyFile(path, made.placeholder);
    if (first.ok() || kestrama::standsThere(first)) return made;
    if (first.code != ENOENT) {
        made.result = first;
        return made;
    }

    // Otherwise the folders are made one by one from the outside in, then the file. The root
    // was dropped and must exist: only the folders below it are created, so that a vanished
    // root (an unmounted disk) is never recreated on another file system.
    const QByteArray& relative = path.relative;
    qsizetype depth = 0;
    for (qsizetype slash = relative.indexOf('/'); slash >= 0;
         slash = relative.indexOf('/', slash + 1)) {
        kestrama::MadeFolder folder{relative.left(slash), {}};
        const kestrama::FileResult step = files.createDirectory(
            path.below(folder.relative), kestrama::permissionsFor(files, source, ++depth),
            folder.identity);
        if (folder.identity.isValid()) made.folders.append(folder);
        if (!step.ok() && !kestrama::standsThere(step)) {
            made.result = step;
            return made;
        }
    }
    const kestrama::FileResult last = files.createEmptyFile(path, made.placeholder);
    if (!last.ok() && !kestrama::standsThere(last)) made.result = last;
    return made;
}

}  // namespace AAF
