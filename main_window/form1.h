#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "intake/dropped_paths.h"
#include "intake/place_lookup.h"
#include "list/comparison_list.h"
#include "list/side.h"
#include "platform/run_view.h"
#include "run/root_paths.h"
#include "run/run_guard.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QPushButton;
class QRadioButton;
class InfoForm;

namespace kestrama {

class Clipboard;
class ContentReader;
class DirectoryLister;
class FileOperations;
class ClickableImage;
class DesktopShell;
class ListeView;
class MessagePrompter;
class RowActionMenu;
class StatusBar;
class UiYield;
struct RunContext;

// The collaborators that leave the process or wait for a person. Any left null is
// replaced by the real Qt implementation; tests pass their doubles.
struct PlatformServices {
    MessagePrompter* prompter = nullptr;
    DesktopShell* shell = nullptr;
    Clipboard* clipboard = nullptr;
    UiYield* uiYield = nullptr;
    DirectoryLister* directories = nullptr;
    ContentReader* contents = nullptr;
    FileOperations* files = nullptr;
    // How network places are found; without a resolver, the desktop's (GIO, kio-fuse).
    PlaceLookup places;
};

}  // namespace kestrama

// The main window. It owns the controls and wires their events to the subsystems; the
// logic of every run lives in the run's own folder.
class Form1 final : public QWidget, public kestrama::RunView {
    Q_OBJECT

public:
    // The design indices of the indexed controls. A control's object name is its array's
    // name followed by its index ("Btn8", "CompModeOpt1"); the tests find controls by it.
    enum class BtnIndex : qint16 { Info = 0, Synchronise = 7, Compare = 8, End = 9, Help = 10 };
    enum class CompModeOptIndex : qint16 { Binary = 0, Age = 1 };

    explicit Form1(const kestrama::PlatformServices& services = {});
    ~Form1() override;

    // Event handlers, named after the controls they belong to.
    void Btn_Click(BtnIndex index);
    void CompModeOpt_Click(CompModeOptIndex index);
    void ToolTipCheck_Click();
    void Image2_Click();
    void Liste_ColumnClick(kestrama::ListColumn column);
    void Liste_ItemClick(int row);
    // x is the drop position in the list's viewport; it tells the side.
    void Liste_OLEDragDrop(const QMimeData& data, int x);

    // Methods of the window.
    void InitListe();
    void LoadToolTips(bool show);
    void Abgleichen();
    // What a drop on that side of the list does.
    void dropOnSide(const QMimeData& data, kestrama::Side side);
    // The same for locations already read; the program start drops its folders here.
    void dropOnSide(const QList<kestrama::DroppedItem>& items, kestrama::Side side);

    // What the runs and the tests work with.
    kestrama::ComparisonList& list() { return list_; }
    kestrama::RunGuard& runGuard() { return guard_; }
    kestrama::RootPaths& roots() { return roots_; }
    kestrama::RunContext runContext();
    std::optional<kestrama::ListColumn> lastSortColumn() const { return LastSortColumn; }

    // kestrama::RunView
    void setPanelText(int panel, const QString& text) override;
    void setCompareButtonEnabled(bool enabled) override;
    void setProgress(double percent) override;
    void setWaitCursor(bool waiting) override;
    QString filterText() const override;
    int speedCheckValue() const override;
    int immediateStartCheckValue() const override;
    kestrama::CompareMode selectedCompareMode() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void setUpWindow();
    void createList();
    void createCommandControls();
    void createStatusControls();
    void createHiddenSettings();
    void setTabOrder();
    void connectEvents();
    void Form_Load();
    void Vergleichen();
    void showInfoForm();
    void endProgram();
    QPushButton* button(BtnIndex index) const { return Btn[std::size_t(index)]; }
    QRadioButton* modeOption(CompModeOptIndex index) const {
        return CompModeOpt[std::size_t(index)];
    }

    // Platform services: the ones given, or the real ones owned here.
    std::unique_ptr<kestrama::MessagePrompter> ownPrompter_;
    std::unique_ptr<kestrama::DesktopShell> ownShell_;
    std::unique_ptr<kestrama::Clipboard> ownClipboard_;
    std::unique_ptr<kestrama::UiYield> ownUiYield_;
    std::unique_ptr<kestrama::DirectoryLister> ownDirectories_;
    std::unique_ptr<kestrama::ContentReader> ownContents_;
    std::unique_ptr<kestrama::FileOperations> ownFiles_;
    kestrama::MessagePrompter* prompter_;
    kestrama::DesktopShell* shell_;
    kestrama::Clipboard* clipboard_;
    kestrama::UiYield* uiYield_;
    kestrama::DirectoryLister* directories_;
    kestrama::ContentReader* contents_;
    kestrama::FileOperations* files_;
    kestrama::PlaceLookup places_;

    kestrama::ComparisonList list_;
    kestrama::RunGuard guard_;
    kestrama::RootPaths roots_;
    std::optional<kestrama::ListColumn> LastSortColumn;

    // Controls; the indexed arrays are indexed by their design index.
    kestrama::ListeView* Liste = nullptr;
    std::array<QPushButton*, 11> Btn{};
    std::array<QRadioButton*, 2> CompModeOpt{};
    QLineEdit* FilterTB = nullptr;
    QLabel* Text2 = nullptr;
    kestrama::ClickableImage* Image2 = nullptr;
    kestrama::StatusBar* Sbar = nullptr;
    QProgressBar* Pbar = nullptr;
    QCheckBox* ToolTipCheck = nullptr;
    QCheckBox* SpeedCheck = nullptr;
    QCheckBox* SofortStartCheck = nullptr;
    QLabel* Label1 = nullptr;
    kestrama::RowActionMenu* pum = nullptr;
    QPointer<InfoForm> infoForm_;
};
