#include "main_window/liste_view.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <memory>

namespace kestrama {

ListeView::ListeView(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QHeaderView* head = header();
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(false);
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setMinimumSectionSize(0);
    connect(head, &QHeaderView::sectionClicked, this,
            [this](int section) { Q_EMIT headerClicked(section + 1); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const int row = caughtUpRow(index);
        if (row >= 0) Q_EMIT rowClicked(row);
    });
}

int ListeView::caughtUpRow(const QModelIndex& index) const {
    if (!index.isValid()) return -1;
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
    return header()->sectionSize(column);
}

bool ListeView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            answerDrag(static_cast<QDragMoveEvent*>(event));
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            takeDrop(drop, viewport()->mapFrom(this, drop->position().toPoint()).x());
            return true;
        }
        default:
            return QTreeView::event(event);
    }
}

void ListeView::dragEnterEvent(QDragEnterEvent* event) {
    answerDrag(event);
}

void ListeView::dragMoveEvent(QDragMoveEvent* event) {
    answerDrag(event);
}

void ListeView::dropEvent(QDropEvent* event) {
    takeDrop(event, qRound(event->position().x()));
}

void ListeView::answerDrag(QDragMoveEvent* event) {
    if (!dropsAllowed()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ListeView::takeDrop(QDropEvent* event, int viewportX) {
    if (!dropsAllowed()) {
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
    QMetaObject::invokeMethod(
        this, [this, copy, viewportX] { Q_EMIT dropReceived(*copy, viewportX); },
        Qt::QueuedConnection);
}

void ListeView::contextMenuEvent(QContextMenuEvent* event) {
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
    QTreeView::keyPressEvent(event);
}

void ListeView::requestMenuForSelectedRow() {
    // Opened from the keyboard: on the selected row, below its text.
    const int row = selectedRow();
    if (row < 0) return;
    const QRect rect = visualRect(model()->index(row, 0));
    Q_EMIT rowMenuRequested(viewport()->mapToGlobal(rect.bottomLeft()));
}

}  // namespace kestrama
