#include "intake/folder_drop.h"

#include <QStringList>
#include <cerrno>
#include <exception>
#include <optional>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "intake/list_fill.h"
#include "intake/plain_path.h"
#include "intake/scan_dir.h"
#include "intake/scan_result.h"
#include "platform/native_path.h"
#include "run/error_reason.h"
#include "run/run_context.h"
#include "run/status.h"

namespace kestrama {
namespace {

// A large scan leaves tens of megabytes freed inside the heap; hand them back to the
// system now instead of keeping them until the next drop.
void returnFreedMemory() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

constexpr int kUnreadableListed = 5;

void refuse(RunContext& ctx, const char* text) {
    ctx.prompter.ask(productBox(QString::fromUtf8(text)));
}

// The dropped folder with its trailing '/', or nothing after a refusal.
std::optional<QByteArray> acceptedFolder(RunContext& ctx, const QList<QByteArray>& paths) {
    if (paths.size() > 1) {
        refuse(ctx, "Bitte jeweils nur ein einzelnes Verzeichnis in die Liste ziehen!");
        return std::nullopt;
    }
    QByteArray path = plainPath(paths.first());
    if (!ctx.directories.isDirectory(path)) {
        refuse(ctx, "Bitte nur Verzeichnisse (keine Einzeldateien) in die Liste ziehen!");
        return std::nullopt;
    }
    if (!path.endsWith('/')) path += '/';
    if (path.contains('?')) {
        refuse(ctx, "Dieser Verzeichnisname enthält ungültige Zeichen - bitte korrigieren!");
        return std::nullopt;
    }
    return path;
}

// The busy look of the window while a drop fills the list, undone on every way out.
class DropBusyState {
public:
    explicit DropBusyState(RunContext& ctx) : ctx_(ctx) {
        common::EnableCompareBtn(ctx.view, false);
        ctx.view.setWaitCursor(true);
        common::SetStatus(ctx.view, 1, QString());
        common::SetStatus(ctx.view, 2, QString());
        ctx.list.setAutoSort(false);
        // The views hear of the new rows once, at the end, not at every yield.
        ctx.list.beginBatch();
    }
    ~DropBusyState() {
        ctx_.list.endBatch();
        ctx_.list.setAutoSort(true);
        ctx_.view.setWaitCursor(false);
        ctx_.view.setProgress(0);
    }
    DropBusyState(const DropBusyState&) = delete;
    DropBusyState& operator=(const DropBusyState&) = delete;

private:
    RunContext& ctx_;
};

// The dropped folder's identity; one that cannot be read gets one no folder has, so that
// nothing is ever done below it.
FileIdentity identityOfRoot(RunContext& ctx, const QByteArray& folder) {
    const FileIdentity identity = ctx.directories.identityOf(folder, true);
    return identity.isValid() ? identity : kUnreadableIdentity;
}

void takeRoot(RunContext& ctx, const QByteArray& folder, Side side) {
    ComparisonList& list = ctx.list;
    // Which folder was dropped: the run refuses to work below a path that is another by then.
    const FileIdentity identity = identityOfRoot(ctx, folder);
    ctx.roots.root(side) = folder;
    ctx.roots.identity(side) = identity;
    ctx.roots.leftovers(side).clear();
    if (side == Side::Left) {
        list.setHeaderText(ListColumn::LeftName, displayName(folder));
        list.setHeaderText(ListColumn::RightName, QStringLiteral("Zweiter Ordner"));
        list.clear();
        return;
    }
    list.setHeaderText(ListColumn::RightName, displayName(folder));
    for (int row = 0; row < list.size(); ++row) {
        list.setName(row, Side::Right, QByteArray());
        list.setMarker(row, Marker::Empty);
    }
}

void showFileCount(RunContext& ctx) {
    const int count = ctx.list.size();
    common::SetStatus(ctx.view, 1,
                      QString::number(count) +
                          (count == 1 ? QStringLiteral(" Datei") : QStringLiteral(" Dateien")));
}

// How a fill ended: finished, or stopped because the program is ending; and the folders
// its scan could not read.
struct FillEnd {
    bool finished = false;
    std::vector<UnreadableFolder> unreadable;
};

// Scans the folder and fills or merges the rows. The scan lives only as long as this call:
// its memory goes back before the busy state's end sorts the list.
FillEnd scanAndFill(RunContext& ctx, const QByteArray& folder, Side side) {
    ctx.view.setProgress(25);
    common::SetStatus(ctx.view, 2,
                      QStringLiteral("Aufstellung der Dateien im betr. Verzeichnis läuft ..."));
    std::optional<ScanResult> scan = AAE::ScanDir(ctx, folder);
    if (!scan) return {};

    ctx.view.setProgress(50);
    const QString& filter = ctx.settings.filter;
    common::SetStatus(ctx.view, 2,
                      QStringLiteral("Eintragung der Dateien in die Vergleichsliste läuft ..."));
    const int prefixLength = int(folder.size());
    std::vector<QByteArray>& leftovers = ctx.roots.leftovers(side);
    for (const QByteArray& found : scan->withLeftovers)
        leftovers.push_back(found.mid(prefixLength));
    const bool filled = side == Side::Left ? fillLeft(ctx, *scan, prefixLength, filter)
                                           : mergeRight(ctx, *scan, prefixLength, filter);
    if (!filled) return {};

    common::SetStatus(ctx.view, 2, QStringLiteral("Eintragung der Dateien abgeschlossen."));
    showFileCount(ctx);
    return {true, std::move(scan->unreadable)};
}

FillEnd fillFromFolder(RunContext& ctx, const QByteArray& folder, Side side) {
    const DropBusyState busy(ctx);
    takeRoot(ctx, folder, side);
    return scanAndFill(ctx, folder, side);
}

// Why a folder could not be read, as the synchronisation's error box says it.
QString unreadableReason(int code) {
    if (code == ELOOP)
        return QStringLiteral("Der Ordner liegt auf seinem eigenen Weg schon einmal (Schleife).");
    return errorReason(code);
}

void reportUnreadable(RunContext& ctx, const std::vector<UnreadableFolder>& folders) {
    if (folders.empty()) return;
    QStringList lines{QStringLiteral(
        "Einige Verzeichnisse konnten nicht gelesen werden; ihre Dateien fehlen in der Liste:")};
    for (std::size_t k = 0; k < folders.size() && k < kUnreadableListed; ++k) {
        lines << displayName(folders[k].path);
        const QString reason = unreadableReason(folders[k].cause);
        if (!reason.isEmpty()) lines << QStringLiteral("Grund: ") + reason;
    }
    if (folders.size() > kUnreadableListed) lines << QStringLiteral("...");
    ctx.prompter.ask(productBox(lines.join(QLatin1Char('\r')), MessageIcon::Warning));
}

// fillFromFolder, except that a list that cannot take more names (or memory that runs out)
// ends the fill instead of the program: the rows entered so far stay, whole and counted,
// and a box tells that the list is not complete. Not finished then, as when the program is
// ending.
FillEnd fillOrRefuseTheRest(RunContext& ctx, const QByteArray& folder, Side side) {
    try {
        return fillFromFolder(ctx, folder, side);
    } catch (const std::exception&) {
        // The scan has gone with the stack: its memory is back before the box shows.
    }
    showFileCount(ctx);
    common::SetStatus(ctx.view, 2, QString());
    ctx.prompter.ask(productBox(QStringLiteral("Die Vergleichsliste kann keine weiteren "
                                               "Dateinamen aufnehmen: Der Speicher reicht nicht "
                                               "aus.\r"
                                               "Die übrigen Dateien dieses Verzeichnisses fehlen "
                                               "in der Liste; sie ist unvollständig."),
                                MessageIcon::Warning));
    return {};
}

}  // namespace

bool mayStartComparison(DropOutcome outcome) {
    switch (outcome) {
        case DropOutcome::TookRight:
        case DropOutcome::NoFolder:
            return true;
        case DropOutcome::Ignored:
        case DropOutcome::Refused:
        case DropOutcome::Unfinished:
        case DropOutcome::TookLeft:
            return false;
    }
    return false;
}

DropOutcome takeDroppedFolder(RunContext& ctx, const QList<QByteArray>& paths, Side side) {
    RunGuard::Scope run(ctx.guard);
    if (!run) return DropOutcome::Ignored;

    DropOutcome outcome = DropOutcome::NoFolder;
    if (!paths.isEmpty()) {
        const std::optional<QByteArray> folder = acceptedFolder(ctx, paths);
        if (!folder) return DropOutcome::Refused;
        const FillEnd fill = fillOrRefuseTheRest(ctx, *folder, side);
        returnFreedMemory();
        if (fill.finished) reportUnreadable(ctx, fill.unreadable);
        outcome = !fill.finished       ? DropOutcome::Unfinished
                  : side == Side::Left ? DropOutcome::TookLeft
                                       : DropOutcome::TookRight;
    }

    // A comparison that may follow is a run of its own.
    run.release();
    common::EnableCompareBtn(ctx.view, true);
    return outcome;
}

}  // namespace kestrama
