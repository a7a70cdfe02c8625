#pragma once

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/file_identity.h"

namespace kestrama {

// A path below one side's root, as native bytes: the root (ending in '/', empty while no
// folder was dropped on that side) and the relative name (components joined by '/').
// The two stay apart because the file layer walks from the root and trusts nothing below it.
// What the drop saw travels along: an operation below a root that is no longer the folder
// dropped there is refused, and so is replacing or removing a file that is no longer what
// the drop read. Unknown (zero) values are not checked.
struct SidePath {
    QByteArray root;
    QByteArray relative;
    FileIdentity rootIdentity{};  // the dropped folder
    FileFingerprint seen = 0;     // the file as the drop read it, links followed
    // The full path as the user sees it: the root followed directly by the relative name.
    QByteArray full() const { return root + relative; }
    // Another path below the same root, of which nothing was read (a folder on the way).
    SidePath below(const QByteArray& otherRelative) const {
        return {root, otherRelative, rootIdentity, 0};
    }
};

// Why an operation failed: the system said no (code), or the program refused it because
// going on could destroy something the user has not seen.
enum class FailureCause : quint8 {
    System,
    ChangedSinceRead,  // the file is no longer what the drop read
    RootReplaced,      // the root is no longer the folder that was dropped
    SameEntry,         // both sides name one directory entry: deleting one deletes both
    OtherSideUnknown,  // the other side could not be looked at: it may be the only copy
    FolderMoved,       // a folder on the way is no longer where the drop found it
    Abandoned,         // the program is ending; the copy was given up cleanly
    NoSafeRename,      // the file system renames in none of the ways that never replace a file
    OldNameStayed,     // named by a hard link, its old hidden name (the path) could not go
    MovedAside,  // a file moved aside could not go back: it lies parked there (path), where no
                 // cleaner takes it
};

// The outcome of one file operation: code 0 on success, otherwise the errno value (ECANCELED
// for the program's own refusals), the path it concerned, the system's text for it, and why.
// The caller decides what the user sees.
struct FileResult {
    int code = 0;
    QByteArray path;
    QString message;
    FailureCause cause = FailureCause::System;

    bool ok() const { return code == 0; }
    static FileResult success() { return {}; }
    static FileResult failure(int code, const QByteArray& path) {
        FileResult result;
        result.code = code;
        result.path = path;
        result.message = QString::fromLocal8Bit(std::strerror(code));
        return result;
    }
    static FileResult refused(FailureCause cause, const QByteArray& path) {
        FileResult result = failure(ECANCELED, path);
        result.cause = cause;
        return result;
    }
};

// Whether a name may be one of the hidden files a copy works under (".kestrama-….tmp"): the
// scan notes the folders that hold one, since a killed run may have left it there.
inline bool mayBeCopyTemporary(QByteArrayView name) {
    return name.startsWith(".kestrama-") && name.endsWith(".tmp");
}

// What a copy may do with an entry that stands at its target by now.
enum class ExistingTarget {
    Replace,             // the row names the target file: replace it
    Refuse,              // the row's target side is empty: whatever stands there now stays
    ReplacePlaceholder,  // only the empty file created for this copy (identity given) is replaced
};

// Hears of a long copy between its chunks: the file layer's one way to let the user
// interface in without knowing it.
class CopyProgress {
public:
    virtual ~CopyProgress() = default;
    // `bytes` more were written. False abandons the copy: the program is ending.
    virtual bool copied(qint64 bytes) = 0;
    // Runs one piece large enough to last long on a slow medium and returns once it has
    // ended; by default in place. An implementation may run it on another thread and let the
    // interface in meanwhile: it touches only the copy's own data.
    virtual void runPiece(const std::function<void()>& piece) { piece(); }
};

// A copy whose data is written under a hidden name beside its target, not yet under the
// target's name. Destroyed unpublished, it removes the hidden file: nothing it wrote stays.
class PreparedCopy {
public:
    virtual ~PreparedCopy() = default;
    // Gives the finished copy its target's name, once FileOperations::flushPrepared has
    // made its data durable (an unflushed copy fails), with the same checks as the copy: a
    // replaced file must still be what the drop read, and the target's folder must still
    // be where the drop found it.
    virtual FileResult publish() = 0;
    // The bytes of data the copy wrote.
    virtual qint64 bytes() const = 0;
};

// Copies, deletes and creates files and folders for the synchronisation. Every operation
// walks from the side's root without following a link below it, fails when the root is not
// set, and never works relative to the working directory. A test double overrides single
// methods to inject failures.
class FileOperations {
public:
    virtual ~FileOperations() = default;

    // The permission bits (rwx for owner, group and others) of a folder; a link is no folder.
    virtual FileResult folderPermissions(const SidePath& folder, quint32& permissions) = 0;
    // Creates the one directory with exactly these permission bits; fails with EEXIST when any
    // entry of that name exists. `created` receives the new folder.
    virtual FileResult createDirectory(const SidePath& directory, quint32 permissions,
                                       FileIdentity& created) = 0;
    // Removes the folder only while it is still `only` and empty (ENOTEMPTY otherwise, EEXIST
    // when another entry stands there).
    virtual FileResult removeDirectory(const SidePath& directory, const FileIdentity& only) = 0;
    // Creates an empty file only where nothing stands (EEXIST otherwise), so that it never
    // opens, truncates or blocks on an existing entry. Its time is the epoch from the first
    // moment it carries the name: cut off before the copy, it never passes for newer.
    // `created` receives the new file, also when it stands at the name but failed with
    // OldNameStayed.
    virtual FileResult createEmptyFile(const SidePath& file, FileIdentity& created) = 0;
    // Replaces target atomically by a copy of source with its permission bits and
    // modification time. On failure the old target is untouched and no temporary file stays;
    // partial data never carries the target's name. Copying a file onto itself succeeds
    // without writing. The empty placeholder made for this copy (ReplacePlaceholder) is moved
    // to a hidden name, filled there and moved back; after a failure it is gone, unless the
    // failure is OldNameStayed: then the copy has the target's name and a hidden one too.
    // `progress`, when given, hears of every chunk and may abandon the copy
    // (FailureCause::Abandoned).
    // The source must still be the file the drop read (`seen`), from its first byte to its
    // last: a source swapped, shrunk or changed during the copy fails it
    // (FailureCause::ChangedSinceRead). The copy's data is on disk before the name is.
    FileResult copyFile(const SidePath& source, const SidePath& target, ExistingTarget existing,
                        const FileIdentity& placeholder = {}, CopyProgress* progress = nullptr);
    // The copy of copyFile up to its data: `prepared` receives it, to be flushed together
    // with others and then published. Success without a prepared copy means there is
    // nothing to copy (the source is the target).
    virtual FileResult prepareCopy(const SidePath& source, const SidePath& target,
                                   ExistingTarget existing, const FileIdentity& placeholder,
                                   CopyProgress* progress,
                                   std::unique_ptr<PreparedCopy>& prepared) = 0;
    // Makes the data of these prepared copies durable, all at once where the system allows
    // (a power cut must never leave a name over data that is not on the disk). Each copy
    // keeps its own outcome, which its publish returns.
    virtual void flushPrepared(const std::vector<PreparedCopy*>& copies) = 0;
    // The user's delete: removes exactly one entry that is not a directory (a link itself, not
    // its target), only while it is still the file the drop read (`seen`).
    virtual FileResult removeFile(const SidePath& file) = 0;
    // Takes back the empty file createEmptyFile made for a copy (`placeholder`), only while it
    // is still that file (EEXIST otherwise): never the user's delete, whatever becomes of it.
    virtual FileResult takeBackPlaceholder(const SidePath& file,
                                           const FileIdentity& placeholder) = 0;
    // Refuses (FailureCause::SameEntry) when the two paths name one directory entry (the same
    // folder reached twice, or a file with no other name; two hard links are two entries),
    // or when `other` reaches `one` through a link. Refuses too
    // (FailureCause::OtherSideUnknown) when `other` cannot be looked at.
    virtual FileResult checkDistinctEntries(const SidePath& one, const SidePath& other) = 0;
    // Removes from the folder the hidden files of copies whose writer has gone (a killed
    // run's), as the run does in each folder it writes to; a live run's files stay.
    virtual void cleanLeftovers(const SidePath& folder) { (void)folder; }
    // Flushes each file system changed since the last call once, so that what a run
    // reports as done is on disk.
    virtual FileResult syncChangedFileSystems() = 0;

    // A file layer for another thread, on the same roots, so that several rows can be carried
    // out at once on a share; empty when this one must be the only one (the run then goes row
    // by row).
    virtual std::unique_ptr<FileOperations> filesForAnotherThread() { return nullptr; }
    // Takes over what `other`, made by filesForAnotherThread, changed and has not flushed, so
    // that the final flush reaches it too. Neither may be in use meanwhile.
    virtual void takeChangesOf(FileOperations& other) { (void)other; }
};

inline FileResult FileOperations::copyFile(const SidePath& source, const SidePath& target,
                                           ExistingTarget existing, const FileIdentity& placeholder,
                                           CopyProgress* progress) {
    std::unique_ptr<PreparedCopy> prepared;
    FileResult result = prepareCopy(source, target, existing, placeholder, progress, prepared);
    if (!result.ok() || !prepared) return result;
    flushPrepared({prepared.get()});
    return prepared->publish();
}

}  // namespace kestrama
