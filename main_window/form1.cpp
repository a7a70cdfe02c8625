/*
 * Builds the main window by hand at fixed design pixel positions, wires each control's signal to a
 * handler, and hands every action a RunContext assembled fresh from the list, the run view,
 * guard_, roots_, the platform services and the settings read from the controls at that moment.
 * The constructor's order matters: the widgets must exist before the tab order and the connections
 * refer to them, and Form_Load comes last so that the values it sets already reach the connected
 * handlers. guard_ says whether a run is busy; drops and header clicks are refused while it is,
 * and ending or closing the window asks it to stop.
 */
#include "main_window/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>

#include "comparison/vergleichen.h"
#include "info_dialog/info_form.h"
#include "intake/folder_drop.h"
#include "list/column_click.h"
#include "main_window/compare_mode_options.h"
#include "main_window/liste_view.h"
#include "main_window/local_paths.h"
#include "main_window/status_bar.h"
#include "main_window/window_run_view.h"
#include "run/run_context.h"
#include "shell/quensammlung.h"
#include "sync/abgleichen.h"
#include "sync/row_action_menu.h"
#include "widgets/clickable_image.h"

// Q_INIT_RESOURCE must be called outside any namespace; it makes the :/kestrama/ images available
// before setUpWindow and createStatusControls load them.
static void initResources() {
    Q_INIT_RESOURCE(kestrama);
}

namespace {

// Design positions in pixels (twips divided by 15).
constexpr QSize kClientSize(573, 403);

}  // namespace

// Form_Load runs after connectEvents, so its setChecked calls already fire the tool-tip and mode
// handlers.
Form1::Form1(const kestrama::PlatformServices& services)
    : QWidget(nullptr), services_(services, this) {
    initResources();
    setObjectName(QStringLiteral("Form1"));
    createControls();
    setTabOrder();
    connectEvents();
    Form_Load();
}

Form1::~Form1() = default;

// The row menu and the run view come last because they take widgets made above: pum gets list_,
// and runView_ gets the status bar, the progress bar and the compare button.
void Form1::createControls() {
    setUpWindow();
    createList();
    createCommandControls();
    createStatusControls();
    createHiddenSettings();
    pum = new kestrama::RowActionMenu(this, list_);
    runView_ =
        std::make_unique<kestrama::WindowRunView>(*this, *Sbar, *Pbar, *button(BtnIndex::Compare));
}

void Form1::setUpWindow() {
    // Fixed single border: no resizing, a minimise button and no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);
    // The design sizes were made for a small dialog font; keep the captions inside them.
    QFont dialogFont = font();
    dialogFont.setPointSizeF(8.0);
    setFont(dialogFont);
    setWindowIcon(QIcon(QStringLiteral(":/kestrama/icon.png")));
    QPalette background = palette();
    // The picture becomes the window's brush; setAutoFillBackground makes the widget paint it
    // behind all controls.
    background.setBrush(QPalette::Window,
                        QBrush(QPixmap(QStringLiteral(":/kestrama/background.jpg"))));
    setPalette(background);
    setAutoFillBackground(true);
}

void Form1::createList() {
    Liste = new kestrama::ListeView(this);
    Liste->setObjectName(QStringLiteral("Liste"));
    Liste->setGeometry(8, 8, 557, 301);
    Liste->setModel(&list_);
    Liste->setAutoFillBackground(true);
    // Children inherit the window's palette, picture included; the application's palette for the
    // list's class gives the list a plain background.
    Liste->setPalette(QApplication::palette(Liste));
    // One width per column, in column order; the last two get zero width and so take no room.
    const int widths[kestrama::kListColumnCount] = {252, 13, 252, 4444, 0, 0};
    for (int c = 0; c < kestrama::kListColumnCount; ++c)
        Liste->horizontalHeader()->resizeSection(c, widths[c]);
}

// The buttons, the mode options and the filter box below the list.
void Form1::createCommandControls() {
    // Each button's object name is "Btn" followed by its index number, and it is stored in Btn at
    // that index, where button() and connectEvents find it.
    const auto makeButton = [this](BtnIndex index, const char* caption, QRect geometry) {
        auto* button = new QPushButton(QString::fromUtf8(caption), this);
        button->setObjectName(QStringLiteral("Btn%1").arg(int(index)));
        button->setGeometry(geometry);
        button->setAutoDefault(false);
        Btn[std::size_t(index)] = button;
    };
    makeButton(BtnIndex::Compare, "&Vergleich", {280, 320, 69, 25});
    makeButton(BtnIndex::Synchronise, "&Abgleich", {352, 320, 69, 25});
    makeButton(BtnIndex::Help, "&Hilfe", {436, 320, 41, 25});
    makeButton(BtnIndex::Info, "&Info", {480, 320, 41, 25});
    makeButton(BtnIndex::End, "&Ende", {524, 320, 41, 25});

    // A little wider than the design (93) so that the captions are not cut; they still end
    // before the compare button.
    for (const kestrama::CompareMode mode : kestrama::kCompareModes) {
        const kestrama::CompModeOption shown = kestrama::compModeOption(mode);
        auto* option = new QRadioButton(QString::fromUtf8(shown.caption), this);
        option->setObjectName(QStringLiteral("CompModeOpt%1").arg(int(shown.index)));
        // Every option gets its y from compModeOption, so Age (320) sits above Binary (348),
        // matching the order of kCompareModes.
        option->setGeometry(168, shown.y, 108, 25);
        CompModeOpt[std::size_t(shown.index)] = option;
    }

    Text2 = new QLabel(QStringLiteral("Filter:"), this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(280, 348, 37, 25);
    FilterTB = new QLineEdit(this);
    FilterTB->setObjectName(QStringLiteral("FilterTB"));
    FilterTB->setGeometry(316, 348, 105, 25);
    Text2->setBuddy(FilterTB);
}

// Progress, status line and the picture link.
void Form1::createStatusControls() {
    Pbar = new QProgressBar(this);
    Pbar->setObjectName(QStringLiteral("Pbar"));
    Pbar->setGeometry(436, 349, 129, 24);
    Pbar->setRange(0, 100);
    Pbar->setValue(0);
    Pbar->setTextVisible(false);

    // Spans the whole client width at the bottom: 386 + 17 ends at 403, the client height.
    Sbar = new kestrama::StatusBar(this);
    Sbar->setObjectName(QStringLiteral("Sbar"));
    Sbar->setGeometry(0, 386, 573, 17);

    Image2 = new kestrama::ClickableImage(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(8, 320, 156, 54);
    Image2->setPixmap(QPixmap(QStringLiteral(":/kestrama/magazine.jpg")));
    Image2->setScaledContents(true);
    Image2->setToolTip(
        QStringLiteral("Klicken Sie hier, um die neuesten Nachrichten aus dem Magazin zu lesen."));
}

// Settings the user never sees: below the client area, hidden and disabled.
void Form1::createHiddenSettings() {
    // These boxes are still read: ToolTipCheck drives the tool tips, SpeedCheck feeds speed_, and
    // SofortStartCheck goes into runSettings.
    const auto makeHiddenCheck = [this](const char* name, const QString& caption, int y) {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(8, y, 200, 17);
        box->setVisible(false);
        box->setEnabled(false);
        return box;
    };
    ToolTipCheck = makeHiddenCheck("ToolTipCheck", QStringLiteral("&ToolTips anzeigen"), 420);
    SpeedCheck = makeHiddenCheck("SpeedCheck", QStringLiteral("&Schneller ausführen"), 440);
    // This box has no caption of its own; Label1 beside it, 20 pixels to the right, carries its
    // text.
    SofortStartCheck = makeHiddenCheck("SofortStartCheck", QString(), 460);
    Label1 = new QLabel(
        QStringLiteral(
            "&Nach dem Auffüllen der rechten Spalte sofort mit dem Ver- gleich beginnen"),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(28, 460, 400, 17);
    Label1->setVisible(false);
}

void Form1::setTabOrder() {
    // Only these widgets join the chain; the status bar, the progress bar, the label and the
    // picture are taken out of focus below.
    QWidget* order[] = {Liste,
                        modeOption(CompModeOptIndex::Age),
                        modeOption(CompModeOptIndex::Binary),
                        button(BtnIndex::Compare),
                        button(BtnIndex::Synchronise),
                        FilterTB,
                        button(BtnIndex::Help),
                        button(BtnIndex::Info),
                        button(BtnIndex::End)};
    // Links each widget to the next, so nine widgets take eight calls.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    Sbar->setFocusPolicy(Qt::NoFocus);
    Pbar->setFocusPolicy(Qt::NoFocus);
    Text2->setFocusPolicy(Qt::NoFocus);
    Image2->setFocusPolicy(Qt::NoFocus);
}

void Form1::connectEvents() {
    for (std::size_t i = 0; i < Btn.size(); ++i) {
        // Skips any slot that makeButton did not fill; the index is the slot's position.
        if (!Btn[i]) continue;
        const auto index = BtnIndex(i);
        connect(Btn[i], &QPushButton::clicked, this, [this, index] { Btn_Click(index); });
    }
    // toggled, not clicked: the handlers must also run when the load sets the values.
    for (const kestrama::CompareMode mode : kestrama::kCompareModes) {
        const CompModeOptIndex index = kestrama::compModeOption(mode).index;
        connect(modeOption(index), &QRadioButton::toggled, this, [this, index](bool checked) {
            if (checked) CompModeOpt_Click(index);
        });
    }
    // stateChanged also fires for the load's setChecked(true), so the tool tips are set up at
    // start.
    connect(ToolTipCheck, &QCheckBox::stateChanged, this, [this] { ToolTipCheck_Click(); });
    // A run in progress reads it at its next turn.
    connect(SpeedCheck, &QCheckBox::stateChanged, this,
            [this] { speed_.checkValue = speedCheckValue(); });
    connect(Image2, &kestrama::ClickableImage::clicked, this, [this] { Image2_Click(); });

    // The gate refuses drops while a run is busy, as the header click handler does for sorting.
    Liste->setDropGate([this] { return !guard_.isBusy(); });
    Liste->setCatchUp([this] { list_.publishChanges(); });
    connect(Liste, &kestrama::ListeView::headerClicked, this,
            [this](kestrama::ListColumn column) { Liste_ColumnClick(column); });
    connect(Liste, &kestrama::ListeView::rowClicked, this,
            [this](int row) { Liste_ItemClick(row); });
    connect(Liste, &kestrama::ListeView::rowMenuRequested, this, [this](const QPoint& pos) {
        // Nothing pops up when no row is selected.
        const int row = Liste->selectedRow();
        if (row >= 0) pum->popupFor(row, pos);
    });
    connect(Liste, &kestrama::ListeView::dropReceived, this,
            [this](const QMimeData& data, int x) { Liste_OLEDragDrop(data, x); });
}

void Form1::Form_Load() {
    setWindowTitle(kestrama::productName());
    ToolTipCheck->setChecked(true);
    // Checking Binary fires its toggled handler, which disables the synchronise button, since
    // Binary's option does not allow synchronisation.
    modeOption(CompModeOptIndex::Binary)->setChecked(true);
    InitListe();

    // Centres on the primary screen's free area: with 1920 by 1040 free, the centre (960, 520)
    // minus (286, 201) puts the top left at (674, 319).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

kestrama::RunView& Form1::runView() {
    return *runView_;
}

// Built anew on each call, so the filter text, the mode and the immediate-start state are those of
// the moment the action starts.
kestrama::RunContext Form1::runContext() {
    const kestrama::PlatformServices& used = services();
    return {list_,          *runView_,   *used.prompter, *used.clipboard,
            *used.uiYield,  guard_,      roots_,         *used.directories,
            *used.contents, *used.files, speed_,         runSettings()};
}

void Form1::Btn_Click(BtnIndex index) {
    switch (index) {
        case BtnIndex::Info:
            showInfoForm();
            break;
        case BtnIndex::Synchronise:
            Abgleichen();
            break;
        case BtnIndex::Compare:
            Vergleichen();
            break;
        case BtnIndex::End:
            endProgram();
            break;
        case BtnIndex::Help: {
            QString file;
            // The help is shown with an empty file name.
            QUENSAMMLUNG::ShowHelp(*services().prompter, *services().shell, file, false);
            break;
        }
        default:
            break;
    }
}

void Form1::CompModeOpt_Click(CompModeOptIndex index) {
    // Age allows synchronisation and Binary does not, so the button follows whichever option is
    // checked.
    button(BtnIndex::Synchronise)
        ->setEnabled(kestrama::compModeOption(kestrama::modeOf(index)).allowsSynchronisation);
}

void Form1::ToolTipCheck_Click() {
    // A grey box shows them too.
    LoadToolTips(ToolTipCheck->checkState() != Qt::Unchecked);
}

void Form1::Image2_Click() {
    QUENSAMMLUNG::OpenMagazinePage(*services().shell);
}

void Form1::Liste_ColumnClick(kestrama::ListColumn column) {
    if (guard_.isBusy()) return;  // a re-sort would move rows under the run
    kestrama::applyHeaderClick(list_, LastSortColumn, column);
}

void Form1::Liste_ItemClick(int row) {
    pum->popupFor(row, QCursor::pos());
}

void Form1::Liste_OLEDragDrop(const QMimeData& data, int x) {
    // Left of the first column's right edge is the left side.
    dropOnSide(kestrama::droppedItems(data),
               x < Liste->headerWidth(0) ? kestrama::Side::Left : kestrama::Side::Right);
}

void Form1::dropOnSide(const QList<kestrama::DroppedItem>& items, kestrama::Side side) {
    kestrama::RunContext ctx = runContext();
    // Nothing is dropped when localPathsOf yields no paths; services().places is what it is given
    // to reach network places.
    if (const auto paths = kestrama::localPathsOf(ctx, items, services().places))
        dropPaths(*paths, side);
}

void Form1::dropPaths(const QList<QByteArray>& paths, kestrama::Side side) {
    kestrama::RunContext ctx = runContext();
    // The comparison starts only when mayStartComparison accepts what taking the dropped folder
    // reports.
    if (!kestrama::mayStartComparison(kestrama::takeDroppedFolder(ctx, paths, side))) return;
    // A run of its own, with the settings of this moment.
    kestrama::RunContext next = runContext();
    kestrama::startImmediateComparison(next);
}

void Form1::InitListe() {
    list_.clear();
}

void Form1::Vergleichen() {
    kestrama::RunContext ctx = runContext();
    // The mode is the option checked at the moment of the click.
    common::Vergleichen(ctx, selectedCompareMode());
}

void Form1::Abgleichen() {
    kestrama::RunContext ctx = runContext();
    kestrama::runSynchronisation(ctx);
}

void Form1::showInfoForm() {
    // Created once; later clicks show and raise the same form.
    if (!infoForm_) {
        const QScreen* shownOn = screen();
        // An empty rectangle is passed when the window is on no screen.
        infoForm_ = new InfoForm(*services().shell, shownOn ? shownOn->geometry() : QRect());
        // The dialog may outlive the closed main window, but not this object and its shell.
        connect(this, &QObject::destroyed, infoForm_, [form = infoForm_.data()] { delete form; });
    }
    infoForm_->show();
    infoForm_->raise();
    infoForm_->activateWindow();
}

void Form1::endProgram() {
    // The run in progress stops as soon as its yield returns; then the event loop ends.
    guard_.requestStop();
    // The info form is a window of its own and not a child of this one, so it is closed
    // separately.
    if (infoForm_) infoForm_->close();
    close();
    QCoreApplication::quit();
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing by the title bar also asks a running run to stop; the close is always accepted.
    guard_.requestStop();
    event->accept();
}

// --- the settings the runs get ---

kestrama::RunSettings Form1::runSettings() const {
    // Each call reads the controls anew: the filter box, the checked mode option and the hidden
    // immediate-start box.
    return {filterText(), selectedCompareMode(), immediateStartCheckValue()};
}

QString Form1::filterText() const {
    return FilterTB->text();
}

int Form1::speedCheckValue() const {
    // The Qt::CheckState as a number: 0 unchecked, 1 partially checked, 2 checked.
    return int(SpeedCheck->checkState());
}

int Form1::immediateStartCheckValue() const {
    return int(SofortStartCheck->checkState());
}

kestrama::CompareMode Form1::selectedCompareMode() const {
    // The first checked option in kCompareModes order wins; Binary when none is checked.
    for (const kestrama::CompareMode mode : kestrama::kCompareModes)
        if (modeOption(kestrama::compModeOption(mode).index)->isChecked()) return mode;
    return kestrama::CompareMode::Binary;
}
