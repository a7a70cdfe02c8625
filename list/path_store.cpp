/*
 * Stores each relative path as a four-byte folder number followed by the file's own name, with
 * each distinct folder path kept once in a second name store. Folder numbers are found through an
 * open-addressing hash table, after a first check against the folder seen last. PathView joins the
 * two pieces without copying them.
 */
#include "list/path_store.h"

#include <algorithm>

#include "list/ascii_case.h"
#include "list/byte_hash.h"

namespace kestrama {

void PathView::copy(qsizetype offset, qsizetype n, char* out) const {
    // Bytes before the folder's end come from the folder and the rest from the leaf. For example,
    // folder "a/" with offset 1 and n 3 copies "/" and then the leaf's first two bytes.
    const qsizetype fromFolder = std::clamp<qsizetype>(folder_.size() - offset, 0, n);
    if (fromFolder > 0) std::memcpy(out, folder_.data() + offset, std::size_t(fromFolder));
    if (n > fromFolder)
        std::memcpy(out + fromFolder, leaf_.data() + (offset + fromFolder - folder_.size()),
                    std::size_t(n - fromFolder));
}

QByteArray PathView::toByteArray() const {
    QByteArray bytes;
    bytes.reserve(size());
    appendTo(bytes);
    return bytes;
}

bool PathView::isAscii() const {
    return kestrama::isAscii(folder_) && kestrama::isAscii(leaf_);
}

bool operator==(const PathView& a, QByteArrayView b) {
    // Equal sizes plus a matching prefix and suffix suffice, because the two pieces exactly fill
    // b.
    return a.size() == b.size() && b.startsWith(a.folder_) && b.endsWith(a.leaf_);
}

bool operator==(const PathView& a, const PathView& b) {
    if (a.size() != b.size()) return false;
    if (a.folder_.size() == b.folder_.size()) return a.folder_ == b.folder_ && a.leaf_ == b.leaf_;
    // Paths split at different places are compared after b is joined into one buffer.
    return a == b.toByteArray();
}

PathStore::Ref PathStore::add(QByteArrayView path) {
    if (path.isEmpty()) return kEmpty;
    const qsizetype slash = path.lastIndexOf('/');
    // With no '/' lastIndexOf gives -1, so the folder is empty (number 0) and the leaf is the
    // whole path.
    const quint32 folder = folderId(path.first(slash + 1));
    const QByteArrayView leaf = path.sliced(slash + 1);
    char number[kFolderBytes];
    std::memcpy(number, &folder, kFolderBytes);
    return entries_.add(QByteArrayView(number, kFolderBytes), leaf);
}

quint32 PathStore::folderId(QByteArrayView folder) {
    // folders_ always holds entry 0, the empty top folder, so this look-up works even before the
    // table exists.
    if (folders_[lastFolder_] == folder) return lastFolder_;
    if (folder.isEmpty()) return lastFolder_ = 0;
    // Growing keeps the table at most half full, so the probe loop always meets a free slot. The
    // first call grows the empty table to 64 slots.
    if (2 * folders_.size() >= table_.size()) growTable();
    const std::size_t mask = table_.size() - 1;
    for (std::size_t slot = std::size_t(byteHash(folder)) & mask;; slot = (slot + 1) & mask) {
        const quint32 taken = table_[slot];
        if (taken == 0) {
            folders_.push_back(folderNames_.view(folderNames_.add(folder)));
            table_[slot] = quint32(folders_.size());
            return lastFolder_ = quint32(folders_.size() - 1);
        }
        if (folders_[taken - 1] == folder) return lastFolder_ = taken - 1;
    }
}

void PathStore::growTable() {
    std::vector<quint32> grown(std::max<std::size_t>(64, table_.size() * 2), 0);
    const std::size_t mask = grown.size() - 1;
    for (quint32 folder = 1; folder < folders_.size(); ++folder) {
        std::size_t slot = std::size_t(byteHash(folders_[folder])) & mask;
        while (grown[slot] != 0) slot = (slot + 1) & mask;
        grown[slot] = folder + 1;
    }
    table_ = std::move(grown);
}

void PathStore::clear() {
    entries_.clear();
    folderNames_.clear();
    folders_.assign(1, QByteArrayView());
    folders_.shrink_to_fit();
    table_.clear();
    table_.shrink_to_fit();
    lastFolder_ = 0;
}

}  // namespace kestrama
