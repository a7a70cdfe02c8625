/*
 * Turns the first rows of the comparison list into tab-separated clipboard text, updating the
 * view's progress per row.
 */
#include "comparison/clipboard_export.h"

#include <algorithm>

#include "list/comparison_list.h"
#include "platform/native_path.h"
#include "run/run_view.h"

namespace kestrama {

QString clipboardText(const ComparisonList& list, RunView& view, qint32 rowCount) {
    // The list may hold fewer rows than rowCount, and only existing rows are written.
    const qint32 rows = std::min(rowCount, qint32(list.size()));
    QString text;
    for (qint32 i = 1; i <= rows; ++i) {
        const int row = i - 1;
        // Progress is row i out of rowCount in percent: row 25 of 200 shows 12.5.
        view.setProgress(double(i) * 100.0 / double(rowCount));
        text += displayName(list.name(row, Side::Left));
        text += u'\t';
        text += list.text(row, ListColumn::Marker);
        text += u'\t';
        text += displayName(list.name(row, Side::Right));
        text += QLatin1String("\r\n");
    }
    return text;
}

}  // namespace kestrama
