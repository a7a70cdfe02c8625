#pragma once

#include <QTableView>
#include <functional>

#include "list/list_column.h"

class QMimeData;

namespace kestrama {

// The report-style view of the comparison list: a table without row numbers or grid that
// keeps nothing per row (a tree view keeps 40 bytes a row, 40 MB for a million rows) and
// shows rows as a tree view does. It accepts every drag that carries a URL, as a copy (a
// file manager told "moved" would delete the dropped folder), anywhere on the control:
// rows, header, scroll bars and the corner between them. It hands drops, header clicks and row
// clicks to the window, and never sorts or edits by itself.
class ListeView final : public QTableView {
    Q_OBJECT

public:
    explicit ListeView(QWidget* parent = nullptr);

    // Asked at every drag; while it says no (a run is in progress) drags are refused.
    void setDropGate(std::function<bool()> gate) { dropGate_ = std::move(gate); }
    // Brings the view up to date with the model before it names a row the user points at:
    // a run may hold back its changes from the view for a moment.
    void setCatchUp(std::function<void()> catchUp) { catchUp_ = std::move(catchUp); }
    // The selected row, or -1.
    int selectedRow() const;
    // Width of header section `column` (0-based) in device-independent pixels.
    int headerWidth(int column) const;

Q_SIGNALS:
    // A drop was accepted. Delivered from the event loop right after the drop event, so
    // that the drag source gets its answer before the long fill starts. x is in the
    // coordinates of the viewport (a drop on the header or a scroll bar is mapped into them).
    void dropReceived(const QMimeData& data, int x);
    // A column's header was clicked.
    void headerClicked(kestrama::ListColumn column);
    // Row was clicked with the left button.
    void rowClicked(int row);
    // A right click on a row, the context-menu key or Shift+F10 asks for the row menu.
    void rowMenuRequested(const QPoint& globalPos);

protected:
    // Drags over the header, the scroll bars or the corner reach the list itself, which a
    // scroll area would leave unanswered: they are taken like drags over the rows.
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Home and End go to the first and last row, as in a list, not to the row's ends.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // The focus frame goes round the whole current row, not round one cell.
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* event) override;

private:
    bool dropsAllowed() const { return !dropGate_ || dropGate_(); }
    // A drag without a single URL (plain text) cannot bring a folder: the cursor says so.
    static bool carriesLocations(const QDropEvent* event);
    void answerDrag(QDragMoveEvent* event);
    void takeDrop(QDropEvent* event, int viewportX);
    void requestMenuForSelectedRow();
    // The row of index once the view has caught up, or -1 when that row is gone.
    int caughtUpRow(const QModelIndex& index) const;
    // One text line in the view's font, as a tree view with uniform rows has it.
    void fitRowHeight();
    QRect rowRect(int row) const;
    void drawRowFocus();

    std::function<bool()> dropGate_;
    std::function<void()> catchUp_;
    bool dragCarriesUrls_ = false;  // of the drag over the list now
};

}  // namespace kestrama
