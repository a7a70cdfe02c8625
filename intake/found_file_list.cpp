/*
 * Builds each found path on demand by joining a shared folder prefix with the file's stored own
 * name.
 */
#include "intake/found_file_list.h"

namespace kestrama {

// Element 0 pairs an empty folder with the empty name, so files start at 1.
FoundFileList::FoundFileList() : folders_{QByteArray()}, entries_{{0, NameStore::kEmpty}} {}

QByteArray FoundFileList::operator[](std::size_t i) const {
    return relativePath(i, 0);
}

QByteArray FoundFileList::relativePath(std::size_t i, qsizetype prefixLength) const {
    const Entry& entry = entries_[i];
    const QByteArray& folder = folders_[entry.folder];
    const QByteArrayView name = names_.view(entry.name);
    const qsizetype skip = std::min(prefixLength, folder.size());
    QByteArray path;
    path.reserve(folder.size() - skip + name.size());
    path.append(folder.constData() + skip, folder.size() - skip);
    path.append(name);
    return path;
}

void FoundFileList::enterFolder(const QByteArray& prefix) {
    folders_.push_back(prefix);
}

void FoundFileList::addFile(const QByteArray& name) {
    // Records the last folder entered, so enterFolder must come before its files.
    entries_.push_back({quint32(folders_.size() - 1), names_.add(name)});
}

}  // namespace kestrama
