#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "list/list_column.h"
#include "list/markers.h"
#include "list/packed_stamp.h"
#include "list/path_store.h"
#include "list/side.h"
#include "platform/file_identity.h"

namespace kestrama {

// A timestamp text of at most 19 Latin-1 characters, kept inline in the row.
class StampText {
public:
    StampText() = default;
    static StampText fromString(const QString& text);
    static StampText fromLatin1(const char* text, int length);
    QString toString() const;
    int length() const { return length_; }
    const char* data() const { return chars_.data(); }
    bool isEmpty() const { return length_ == 0; }
    friend bool operator==(const StampText& a, const StampText& b);

private:
    std::array<char, 19> chars_{};
    quint8 length_ = 0;
};

// One row. Names are the native bytes of the relative paths, joined by '/', kept in the
// list's path store; a right name equal to the left one is the same entry there.
struct ListRow {
    BySide<PathStore::Ref> name{{PathStore::kEmpty, PathStore::kEmpty}};
    BySide<PackedStamp> stamp;
    // The Marker itself, or beyond the table's the place of a text that is no marker (one
    // written into the marker column as a generic cell) among the store's marker texts.
    quint16 marker = 0;
};
// A million of them are sorted by copying: no byte more than the fields need.
static_assert(sizeof(ListRow) == 24);

// What the rows hold: their names, stamps, markers and what the drop read of their files,
// by 0-based position. It tells nobody of a change; the list does.
class RowStore {
public:
    RowStore();

    int size() const { return int(rows_.size()); }
    const std::vector<ListRow>& rows() const { return rows_; }
    const PathStore& names() const { return names_; }
    // By marker id: the table's texts, then any others met.
    const QStringList& markerTexts() const { return markerTexts_; }

    void clear();
    void insert(int position, const QByteArray& leftNative);
    void erase(int position);
    void reserve(int rows) {
        rows_.reserve(std::size_t(rows));
        readings_.reserve(std::size_t(rows));
    }
    // Puts the rows into a new order: order[to] is the row that goes to `to`.
    void reorder(const quint32* order);

    PathView nameView(int row, Side side) const {
        return names_.view(rows_[std::size_t(row)].name[side]);
    }
    bool hasName(int row, Side side) const {
        return rows_[std::size_t(row)].name[side] != PathStore::kEmpty;
    }
    void setName(int row, Side side, const QByteArray& name);

    FileFingerprint fingerprint(int row, Side side) const {
        return readings_[std::size_t(row)][side];
    }
    void setFingerprint(int row, Side side, FileFingerprint seen) {
        readings_[std::size_t(row)][side] = seen;
    }

    Marker marker(int row) const {
        const quint16 id = rows_[std::size_t(row)].marker;
        return id < kMarkerCount ? Marker(id) : Marker::Empty;
    }
    const QString& markerTextOf(int row) const {
        return markerTexts_[rows_[std::size_t(row)].marker];
    }
    void setMarker(int row, Marker marker) { rows_[std::size_t(row)].marker = quint16(marker); }
    // Any text: a marker's own, or one kept as a text beside them.
    void setMarkerText(int row, const QString& text) {
        rows_[std::size_t(row)].marker = markerId(text);
    }

    PackedStamp packedStamp(int row, Side side) const {
        return rows_[std::size_t(row)].stamp[side];
    }
    StampText stampText(PackedStamp stamp) const;
    void setStamp(int row, Side side, const StampText& stamp) {
        rows_[std::size_t(row)].stamp[side] = pack(stamp);
    }

    QString text(int row, ListColumn column) const;

    // Rebuilds the name store once names replaced or removed take up most of it.
    void compactNames(qsizetype slack);

private:
    quint16 markerId(const QString& text);
    PackedStamp pack(const StampText& stamp);

    std::vector<ListRow> rows_;
    // What the drop read of each row's files, by row. Kept beside the rows rather than in
    // them: a sort copies the rows, and eight more bytes each would raise the peak of a
    // million-row list by as much again.
    std::vector<BySide<FileFingerprint>> readings_;
    PathStore names_;
    bool namesDropped_ = false;  // names may have been replaced or removed since the last count
    std::vector<StampText> oddStamps_;  // stamps not in the usual form, see PackedStamp
    QStringList markerTexts_;
};

}  // namespace kestrama
