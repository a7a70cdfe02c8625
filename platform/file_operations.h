#pragma once

#include <QByteArray>
#include <QString>
#include <cstring>

namespace kestrama {

// A path below one side's root, as native bytes: the root (ending in '/', empty while no
// folder was dropped on that side) and the relative name (components joined by '/').
// The two stay apart because the file layer walks from the root and trusts nothing below it.
struct SidePath {
    QByteArray root;
    QByteArray relative;
    // The full path as the user sees it: the root followed directly by the relative name.
    QByteArray full() const { return root + relative; }
};

// Which file an entry is, so that a file swapped in meanwhile is not taken for it.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool isValid() const { return device != 0 || inode != 0; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The outcome of one file operation: code 0 on success, otherwise the errno value, the path
// it concerned and the system's text for it. The caller decides what the user sees.
struct FileResult {
    int code = 0;
    QByteArray path;
    QString message;

    bool ok() const { return code == 0; }
    static FileResult success() { return {}; }
    static FileResult failure(int code, const QByteArray& path) {
        return {code, path, QString::fromLocal8Bit(std::strerror(code))};
    }
};

// What a copy may do with an entry that stands at its target by now.
enum class ExistingTarget {
    Replace,             // the row names the target file: replace it
    Refuse,              // the row's target side is empty: whatever stands there now stays
    ReplacePlaceholder,  // only the empty file created for this copy (identity given) is replaced
};

// Copies, deletes and creates files and folders for the synchronisation. Every operation
// walks from the side's root without following a link below it, fails when the root is not
// set, and never works relative to the working directory. A test double overrides single
// methods to inject failures.
class FileOperations {
public:
    virtual ~FileOperations() = default;

    // Creates the one directory; fails with EEXIST when any entry of that name exists.
    virtual FileResult createDirectory(const SidePath& directory) = 0;
    // Creates an empty file only where nothing stands (EEXIST otherwise), so that it never
    // opens, truncates or blocks on an existing entry. `created` receives the new file.
    virtual FileResult createEmptyFile(const SidePath& file, FileIdentity& created) = 0;
    // Replaces target atomically by a copy of source with its permission bits and
    // modification time. On failure the old target is untouched and no temporary file stays.
    // Copying a file onto itself succeeds without writing. The one exception is the empty
    // placeholder made for this copy (ReplacePlaceholder): it is filled in place, and after a
    // failure it may hold part of the data; the caller removes it then, as it would anyway.
    virtual FileResult copyFile(const SidePath& source, const SidePath& target,
                                ExistingTarget existing, const FileIdentity& placeholder = {}) = 0;
    // Removes exactly one entry that is not a directory (a link itself, not its target).
    // With `only` valid, removes it only while it is still that file.
    virtual FileResult removeFile(const SidePath& file, const FileIdentity& only = {}) = 0;
    // Flushes each file system changed since the last call once, so that what a run
    // reports as done is on disk.
    virtual FileResult syncChangedFileSystems() = 0;
};

}  // namespace kestrama
