#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>

#include "platform/file_identity.h"

namespace kestrama {

// One entry of a directory, as far as the folder scan cares.
struct DirectoryEntry {
    enum class Kind : quint8 {
        File,       // a regular file, or a link to one
        Directory,  // a real directory, never a link to one
    };
    QByteArray name;  // the entry's own name, no separator
    Kind kind = Kind::File;
    qint64 modified = 0;    // files only: last modification, seconds since the epoch (UTC)
    qint32 modifiedNs = 0;  // files only: the nanoseconds of that time
    qint64 size = 0;        // files only: the length in bytes
    FileFingerprint fingerprint = 0;  // files only: what was read of it (fingerprintOf)
};

using EntrySink = std::function<void(DirectoryEntry& entry)>;

// Reads directories for the folder scan.
// Works on native paths (bytes); a test double overrides single methods to inject failures.
class DirectoryLister {
public:
    virtual ~DirectoryLister() = default;

    // True when path names a directory; a link to a directory counts (a dropped folder may
    // be one).
    virtual bool isDirectory(const QByteArray& path) = 0;

    // Hands the entries of one directory to `take` one by one as they are read, in the order
    // the system enumerates them, without "." and ".." (nothing collects a whole folder: one
    // of a million files would cost a hundred megabytes). Only regular files (also behind a link)
    // and real directories are reported: links to directories, FIFOs, sockets, devices and broken
    // links are left out, and so is an entry that vanishes while it is being read.
    // followLink: whether directory itself may be a link (only a dropped root may).
    // Returns false when the directory could not be opened or read to its end, with errno
    // telling why (ELOOP: the folder is already on the way to it); the entries read until
    // then have been handed over.
    virtual bool list(const QByteArray& directory, bool followLink, const EntrySink& take) = 0;

    // Which file or folder path names (links in its last component followed or not), or
    // the invalid identity when there is none. Tells whether a file system takes two
    // spellings of a name for one file, and records which folder a dropped root is.
    virtual FileIdentity identityOf(const QByteArray& path, bool followLink) = 0;

    // The walk is over, at its end or stopped: nothing is read ahead for it any more.
    virtual void endWalk() {}
};

}  // namespace kestrama
