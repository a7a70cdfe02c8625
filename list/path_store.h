#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <cstring>
#include <vector>

#include "list/name_store.h"

namespace kestrama {

// A relative path as the list keeps it, in two pieces: its folder (with the closing '/',
// empty at the top) and the file's own name. Valid as long as the store it came from.
class PathView {
public:
    PathView() = default;
    PathView(QByteArrayView folder, QByteArrayView leaf) : folder_(folder), leaf_(leaf) {}

    QByteArrayView folder() const { return folder_; }
    QByteArrayView leaf() const { return leaf_; }
    qsizetype size() const { return folder_.size() + leaf_.size(); }
    bool isEmpty() const { return size() == 0; }
    // Copies the bytes [offset, offset + n), which must lie within the path.
    void copy(qsizetype offset, qsizetype n, char* out) const;
    void appendTo(QByteArray& out) const {
        out.append(folder_);
        out.append(leaf_);
    }
    QByteArray toByteArray() const;
    bool isAscii() const;

    friend bool operator==(const PathView& a, QByteArrayView b);
    friend bool operator==(const PathView& a, const PathView& b);

private:
    QByteArrayView folder_;
    QByteArrayView leaf_;
};

// The relative paths of the list, each folder's path kept once: a million rows in a few
// thousand folders cost their file names and a few bytes each, instead of their whole
// paths. A path is named by a number; nothing is removed singly, clear() gives everything
// back.
class PathStore {
public:
    using Ref = NameStore::Ref;
    static constexpr Ref kEmpty = NameStore::kEmpty;  // the empty path; never stored

    // Throws like NameStore::add.
    Ref add(QByteArrayView path);
    PathView view(Ref ref) const {
        if (ref == kEmpty) return {};
        const QByteArrayView entry = entries_.view(ref);
        return {folders_[folderOf(entry)], entry.sliced(kFolderBytes)};
    }
    // Asks the processor for what view(ref) will read, in three steps that each need the
    // one before to have arrived: the entry, its folder's record, the folder's bytes. A walk
    // in random order asks for each a few rows apart.
    void prefetch(Ref ref, int step) const {
        if (ref == kEmpty) return;
        if (step == 0) {
            entries_.prefetch(ref);
            return;
        }
        const quint32 folder = folderOf(entries_.view(ref));
        if (step == 1)
            __builtin_prefetch(&folders_[folder]);
        else
            __builtin_prefetch(folders_[folder].data());
    }
    void clear();
    // The bytes the paths take, their folders apart.
    qsizetype storedBytes() const { return entries_.storedBytes(); }
    // What one path adds to storedBytes().
    static qsizetype storedBytesOf(const PathView& path) {
        return path.isEmpty() ? 0 : NameStore::storedBytesOf(kFolderBytes + path.leaf().size());
    }

private:
    static constexpr qsizetype kFolderBytes = 4;
    static quint32 folderOf(QByteArrayView entry) {
        quint32 folder = 0;
        std::memcpy(&folder, entry.data(), kFolderBytes);
        return folder;
    }
    quint32 folderId(QByteArrayView folder);
    void growTable();

    NameStore entries_;      // per path: its folder's number, then the file's own name
    NameStore folderNames_;  // per folder: its path, ending in '/'
    std::vector<QByteArrayView> folders_{QByteArrayView()};  // paths by number; 0 is the top
    std::vector<quint32> table_;  // open addressing: folder number + 1, 0 for a free slot
    quint32 lastFolder_ = 0;      // paths mostly come folder by folder
};

}  // namespace kestrama
