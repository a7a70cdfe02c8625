#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "list/comparison_list.h"
#include "list/side.h"
#include "main_window/compare_mode_options.h"
#include "main_window/dropped_paths.h"
#include "main_window/platform_services.h"
#include "run/compare_mode.h"
#include "run/root_paths.h"
#include "run/run_guard.h"
#include "run/run_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QPushButton;
class QRadioButton;
class InfoForm;

namespace kestrama {

class ClickableImage;
class ListeView;
class RunView;
class RowActionMenu;
class StatusBar;
class WindowRunView;
struct RunContext;

}  // namespace kestrama

// The main window. It owns the controls, wires their events to the subsystems and decides
// which run starts, with the settings of that moment; the logic of every run lives in the
// run's own folder, what the runs show goes through a WindowRunView, and the platform
// services are a ServiceOwner's.
class Form1 final : public QWidget {
    Q_OBJECT

public:
    // The design indices of the indexed controls. A control's object name is its array's
    // name followed by its index ("Btn8", "CompModeOpt1"); the tests find controls by it.
    enum class BtnIndex : qint16 { Info = 0, Synchronise = 7, Compare = 8, End = 9, Help = 10 };
    using CompModeOptIndex = kestrama::CompModeOptIndex;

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
    // What a drop of these locations on that side of the list does; the program start drops
    // its folders here.
    void dropOnSide(const QList<kestrama::DroppedItem>& items, kestrama::Side side);
    // The same for local paths; the immediate comparison follows as the drop allows.
    void dropPaths(const QList<QByteArray>& paths, kestrama::Side side);

    // What the runs and the tests work with.
    kestrama::ComparisonList& list() { return list_; }
    kestrama::RunGuard& runGuard() { return guard_; }
    kestrama::RootPaths& roots() { return roots_; }
    kestrama::RunView& runView();
    // A run's context, with the window's settings of this moment.
    kestrama::RunContext runContext();
    std::optional<kestrama::ListColumn> lastSortColumn() const { return LastSortColumn; }

    // The settings' controls as the runs get them. Check box values: 0 unchecked, 1
    // checked, 2 grey.
    kestrama::RunSettings runSettings() const;
    QString filterText() const;
    int speedCheckValue() const;
    int immediateStartCheckValue() const;
    kestrama::CompareMode selectedCompareMode() const;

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

    const kestrama::PlatformServices& services() const { return services_.services(); }

    kestrama::ServiceOwner services_;
    std::unique_ptr<kestrama::WindowRunView> runView_;
    kestrama::ComparisonList list_;
    kestrama::RunGuard guard_;
    kestrama::RootPaths roots_;
    kestrama::SpeedSetting speed_;
    std::optional<kestrama::ListColumn> LastSortColumn;

    // Controls; the indexed arrays are indexed by their design index.
    kestrama::ListeView* Liste = nullptr;
    std::array<QPushButton*, 11> Btn{};
    std::array<QRadioButton*, kestrama::kCompareModes.size()> CompModeOpt{};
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
