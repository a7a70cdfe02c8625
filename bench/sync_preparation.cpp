#include "sync_preparation.h"

#include <QByteArray>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "list/markers.h"
#include "main_window/form1.h"
#include "synthetic_trees.h"
#include "window_session.h"

namespace kestrama::bench {
namespace {

// The source folder on the left, the target folder on the right, compared by age.
kestrama::ComparisonList& listedByAge(WindowSession& session, const std::string& source,
                                      const std::string& target) {
    makeDirectories(target);
    session.dropLeft(QByteArray::fromStdString(source));
    session.dropRight(QByteArray::fromStdString(target));
    session.selectModeOption(Form1::CompModeOptIndex::Age);
    session.compare();
    return session.form().list();
}

// A row as the drops and the comparison left it, to be put back elsewhere in the list.
struct ListedRow {
    BySide<QByteArray> names;
    BySide<StampText> stamps;
    BySide<FileFingerprint> seen;

    static ListedRow of(const kestrama::ComparisonList& list, int row) {
        ListedRow listed;
        for (const Side side : kestrama::kSides) {
            listed.names[side] = list.name(row, side);
            listed.stamps[side] = list.stamp(row, side);
            listed.seen[side] = list.fingerprint(row, side);
        }
        return listed;
    }
    const QByteArray& name() const {
        return names[Side::Left].isEmpty() ? names[Side::Right] : names[Side::Left];
    }

    void appendTo(kestrama::ComparisonList& list, Marker marker) const {
        list.appendRow(names[Side::Left]);
        const int row = list.size() - 1;
        if (!names[Side::Right].isEmpty()) list.setName(row, Side::Right, names[Side::Right]);
        for (const Side side : kestrama::kSides) {
            list.setStamp(row, side, stamps[side]);
            list.setFingerprint(row, side, seen[side]);
        }
        list.setMarker(row, marker);
    }
};

}  // namespace

void prepareCopyToRight(WindowSession& session, const std::string& source,
                        const std::string& target) {
    kestrama::ComparisonList& list = listedByAge(session, source, target);
    for (int row = 0; row < list.size(); ++row)
        if (list.name(row, Side::Right).isEmpty()) list.setMarker(row, Marker::CopyToRight);
}

void prepareCopiesAmongDeletes(WindowSession& session, const std::string& source,
                               const std::string& target) {
    kestrama::ComparisonList& list = listedByAge(session, source, target);
    // The drops list the right side's own files after all of the left's: sorted by path,
    // each side's k-th file stands in the same folder as the other's.
    std::vector<ListedRow> copies, deletes;
    for (int row = 0; row < list.size(); ++row) {
        if (list.hasName(row, Side::Left) && list.hasName(row, Side::Right))
            throw std::runtime_error("a file to copy is on the right already: " +
                                     list.name(row, Side::Right).toStdString());
        (list.hasName(row, Side::Left) ? copies : deletes).push_back(ListedRow::of(list, row));
    }
    const auto byName = [](const ListedRow& a, const ListedRow& b) { return a.name() < b.name(); };
    std::sort(copies.begin(), copies.end(), byName);
    std::sort(deletes.begin(), deletes.end(), byName);
    list.clear();
    for (std::size_t k = 0; k < std::max(copies.size(), deletes.size()); ++k) {
        if (k < copies.size()) copies[k].appendTo(list, Marker::CopyToRight);
        if (k < deletes.size()) deletes[k].appendTo(list, Marker::DeleteRight);
    }
}

}  // namespace kestrama::bench
