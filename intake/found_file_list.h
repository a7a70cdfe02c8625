#pragma once

#include <QByteArray>
#include <cstddef>
#include <iterator>
#include <vector>

#include "list/name_store.h"

namespace kestrama {

// The full paths of one scan, numbered from 1; element 0 is the empty path. Each folder's
// path is kept once and each file's own name once, so that a scan of a million files
// takes tens of megabytes instead of hundreds. An element's full path is made when it is
// read.
class FoundFileList {
public:
    FoundFileList();

    std::size_t size() const { return entries_.size(); }
    // The full path of element i.
    QByteArray operator[](std::size_t i) const;
    // The path of element i without its first prefixLength bytes (the scanned root).
    QByteArray relativePath(std::size_t i, qsizetype prefixLength) const;

    // Files added from now on lie in the folder with this path (ending in '/').
    void enterFolder(const QByteArray& prefix);
    // Appends a file of the folder entered last, by its own name.
    void addFile(const QByteArray& name);

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = QByteArray;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = QByteArray;

        const_iterator(const FoundFileList* list, std::size_t i) : list_(list), i_(i) {}
        QByteArray operator*() const { return (*list_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.i_ == b.i_;
        }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return difference_type(a.i_) - difference_type(b.i_);
        }

    private:
        const FoundFileList* list_;
        std::size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Entry {
        quint32 folder;
        NameStore::Ref name;
    };
    std::vector<QByteArray> folders_;
    std::vector<Entry> entries_;
    NameStore names_;
};

}  // namespace kestrama
