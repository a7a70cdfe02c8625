/*
 * Maps a drop's items to local paths: several items, or one that already has a path, pass through
 * unchanged, empty paths included; only a lone pathless place is resolved, with the wait cursor
 * set around the lookup.
 */
#include "main_window/local_paths.h"

#include "platform/message_prompter.h"
#include "run/run_context.h"

namespace kestrama {

std::optional<QList<QByteArray>> localPathsOf(RunContext& ctx, const QList<DroppedItem>& items,
                                              const PlaceLookup& places) {
    if (items.size() != 1 || !items.first().localPath.isEmpty()) {
        QList<QByteArray> paths;
        for (const DroppedItem& item : items) paths << item.localPath;
        return paths;
    }
    const RunGuard::Scope looking(ctx.guard);
    if (!looking) return std::nullopt;

    const QUrl& place = items.first().place;
    ctx.view.setWaitCursor(true);
    const FoundPlace found = lookUpPlace(ctx, places, place);
    ctx.view.setWaitCursor(false);
    switch (found.outcome) {
        case FoundPlace::Outcome::Found:
            return QList<QByteArray>{found.path};
        case FoundPlace::Outcome::NotFound:
            // NotFound also covers a lookup that timed out or could not get a thread, so each of
            // those shows this box too.
            ctx.prompter.ask(productBox(unreachablePlaceText(place)));
            break;
        case FoundPlace::Outcome::Stopped:
            break;
    }
    return std::nullopt;
}

}  // namespace kestrama
