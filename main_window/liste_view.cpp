/*
 * Implements the list's table view. A row-wide delegate and focus frame make the table's cells
 * look like a tree view's rows. Header and row clicks become signals. Drags over any part of the
 * control are answered by answerDrag and taken by takeDrop, which copies the MIME data and emits
 * dropReceived later from the event loop. Before it reports a clicked or selected row, the view
 * runs the catch-up callback so that the model's held-back changes reach it first. The drop gate
 * is asked at every drag and every drop.
 */
#include "main_window/liste_view.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <memory>

#include "main_window/dropped_paths.h"

namespace kestrama {
namespace {

// Paints the cells as parts of one row: the style joins their selection, and the focus
// frame is the view's, round the whole row.
class RowCellDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The per-cell focus state is cleared because drawRowFocus frames the whole row instead. The
    // cell's place tells the style how to join the selection. With five columns, column 0 is
    // Beginning, 4 is End, and 1 to 3 are Middle. With a single column, column 0 is Beginning,
    // because that test comes first.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
        const int last = index.model()->columnCount(index.parent()) - 1;
        option->viewItemPosition = index.column() == 0      ? QStyleOptionViewItem::Beginning
                                   : index.column() == last ? QStyleOptionViewItem::End
                                                            : QStyleOptionViewItem::Middle;
    }
};

}  // namespace

ListeView::ListeView(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new RowCellDelegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);  // Tab leaves the list, as it leaves any other control
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);  // column 4 is 4444 wide
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    // With fixed rows, every row takes the default height that fitRowHeight sets from the style.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(0);
    fitRowHeight();

    QHeaderView* head = horizontalHeader();
    head->setSectionsClickable(true);
    head->setHighlightSections(false);  // a selected row would make every caption bold
    head->setSortIndicatorShown(false);
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setMinimumSectionSize(0);
    // A section number is cast straight to ListColumn, so the model's column order has to match
    // that enum.
    connect(head, &QHeaderView::sectionClicked, this,
            [this](int section) { Q_EMIT headerClicked(ListColumn(section)); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // A click may name a row the view has not yet seen moved, so the click goes through
        // caughtUpRow, and a row that has gone by then sends no signal.
        const int row = caughtUpRow(index);
        if (row >= 0) Q_EMIT rowClicked(row);
    });
}

int ListeView::caughtUpRow(const QModelIndex& index) const {
    if (!index.isValid()) return -1;
    // The persistent index follows its row while catch-up reports moves and removals. When the
    // clicked row was removed it turns invalid and -1 comes back; otherwise its new row does.
    const QPersistentModelIndex kept(index);
    if (catchUp_) catchUp_();
    return kept.isValid() ? kept.row() : -1;
}

int ListeView::selectedRow() const {
    if (catchUp_) catchUp_();  // the selection follows the rows as the view learns of changes
    const QItemSelectionModel* selection = selectionModel();
    if (!selection) return -1;
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int ListeView::headerWidth(int column) const {
    return horizontalHeader()->sectionSize(column);
}

// Measures one line of sample text as an item cell in the current font and style; the result
// becomes the height of every row.
void ListeView::fitRowHeight() {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Ag");
    const QSize cell = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, {}, this);
    verticalHeader()->setDefaultSectionSize(cell.height());
}

void ListeView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The row height depends on both the font and the style, so it is measured again after either
    // changes.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitRowHeight();
}

QModelIndex ListeView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    const int rows = model() ? model()->rowCount() : 0;
    // Only Home and End are changed, and only when there are rows. The column stays the current
    // one, or 0 when there is no current index (column -1). With 100 rows, End goes to row 99.
    if ((action == MoveHome || action == MoveEnd) && rows > 0)
        return model()->index(action == MoveHome ? 0 : rows - 1, qMax(current.column(), 0));
    return QTableView::moveCursor(action, modifiers);
}

QRect ListeView::rowRect(int row) const {
    // The rectangle spans all sections and moves with the horizontal scroll, so the frame stays on
    // the columns when the list is scrolled.
    return {-horizontalOffset(), rowViewportPosition(row), horizontalHeader()->length(),
            rowHeight(row)};
}

void ListeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Both rows are repainted whole, because the row frame covers cells that the base class would
    // not repaint for a change of current cell.
    if (previous.isValid()) viewport()->update(rowRect(previous.row()));
    if (current.isValid()) viewport()->update(rowRect(current.row()));
}

void ListeView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    drawRowFocus();
}

void ListeView::drawRowFocus() {
    const QModelIndex current = currentIndex();
    // The frame is only drawn while the list or its viewport has focus. Its background is the
    // highlight colour on a selected row and the window colour otherwise, in the disabled group
    // when the list is disabled.
    if (!current.isValid() || !(hasFocus() || viewport()->hasFocus())) return;
    QStyleOptionViewItem view;
    initViewItemOption(&view);
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(view);
    frame.state |= QStyle::State_KeyboardFocusChange;
    const bool selected = selectionModel() && selectionModel()->isSelected(current);
    frame.backgroundColor = view.palette.color(isEnabled() ? QPalette::Normal : QPalette::Disabled,
                                               selected ? QPalette::Highlight : QPalette::Window);
    frame.rect = rowRect(current.row());
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

bool ListeView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            answerDrag(static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // Positions here are in the list's own coordinates, so a drop on the header or a
            // scroll bar is mapped into the viewport's coordinates. It can then fall left of 0 or
            // above the rows, and only x is passed on.
            takeDrop(drop, viewport()->mapFrom(this, drop->position().toPoint()).x());
            return true;
        }
        default:
            return QTableView::event(event);
    }
}

void ListeView::dragEnterEvent(QDragEnterEvent* event) {
    answerDrag(event);
}

void ListeView::dragMoveEvent(QDragMoveEvent* event) {
    answerDrag(event);
}

void ListeView::dropEvent(QDropEvent* event) {
    // Drops on the viewport arrive here with the position already in viewport coordinates, rounded
    // to whole pixels.
    takeDrop(event, qRound(event->position().x()));
}

void ListeView::answerDrag(QDragMoveEvent* event) {
    // Read once a drag: a drag's data may come from another program at each look.
    if (event->type() == QEvent::DragEnter) dragCarriesUrls_ = carriesLocations(event);
    // The gate is asked again at every move, so a run that starts during a drag turns the cursor
    // to refused.
    if (!dropsAllowed() || !dragCarriesUrls_) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ListeView::takeDrop(QDropEvent* event, int viewportX) {
    // The data is checked again here rather than taken from the flag, because the drop's data is
    // what gets copied.
    if (!dropsAllowed() || !carriesLocations(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();

    // The source's data lives only as long as the drop event: keep a copy for the handler.
    auto copy = std::make_shared<QMimeData>();
    const QMimeData* source = event->mimeData();
    if (source) {
        for (const QString& format : source->formats()) copy->setData(format, source->data(format));
    }
    // The call is queued so that the drag source gets its answer before the handler starts. The
    // shared copy lives until the queued call has run, and Qt drops the call if the view is
    // destroyed first.
    QMetaObject::invokeMethod(
        this, [this, copy, viewportX] { Q_EMIT dropReceived(*copy, viewportX); },
        Qt::QueuedConnection);
}

bool ListeView::carriesLocations(const QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    // A drop event without MIME data counts as carrying no locations.
    return data && carriesUrls(*data);
}

void ListeView::contextMenuEvent(QContextMenuEvent* event) {
    // With a mouse click, the row under the pointer becomes current and selected before the menu
    // is asked for, and a click outside the rows asks for nothing. Every other reason uses the
    // selected row.
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex index = indexAt(event->pos());
        if (!index.isValid()) return;
        selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Q_EMIT rowMenuRequested(event->globalPos());
        return;
    }
    requestMenuForSelectedRow();
}

void ListeView::keyPressEvent(QKeyEvent* event) {
    // The platform turns the context-menu key into a context-menu event; Shift+F10, the
    // other keyboard way to a popup menu on Linux desktops, arrives as a plain key.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        requestMenuForSelectedRow();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ListeView::requestMenuForSelectedRow() {
    // Opened from the keyboard: on the selected row, below its text.
    const int row = selectedRow();
    // No selection, no menu. The menu otherwise opens at the bottom left of the row's first cell,
    // mapped to screen coordinates.
    if (row < 0) return;
    const QRect rect = visualRect(model()->index(row, 0));
    Q_EMIT rowMenuRequested(viewport()->mapToGlobal(rect.bottomLeft()));
}

}  // namespace kestrama
