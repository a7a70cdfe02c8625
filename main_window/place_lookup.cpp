#include "main_window/place_lookup.h"

#include <QElapsedTimer>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/place_resolver.h"
#include "run/pacer.h"
#include "run/run_context.h"

namespace kestrama {
namespace {

constexpr std::chrono::milliseconds kWaitStep{10};

// What the lookup's thread and the waiting drop share; the thread keeps it alive as long
// as it runs, so a drop that gave up may go.
struct Answer {
    std::mutex mutex;
    std::condition_variable arrived;
    bool done = false;
    QByteArray path;
};

}  // namespace

FoundPlace lookUpPlace(RunContext& ctx, const PlaceLookup& lookup, const QUrl& place) {
    if (!lookup.resolver) return {};
    auto answer = std::make_shared<Answer>();
    try {
        // Detached: a lookup that hangs on a dead network cannot be cut off, only left.
        std::thread([answer, resolver = lookup.resolver, place] {
            QByteArray path = resolver->localPathOf(place);
            const std::lock_guard lock(answer->mutex);
            answer->path = std::move(path);
            answer->done = true;
            answer->arrived.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return {};  // no thread: better no place than a window that may freeze
    }

    QElapsedTimer waited;
    waited.start();
    for (;;) {
        {
            std::unique_lock lock(answer->mutex);
            if (answer->arrived.wait_for(lock, kWaitStep, [&] { return answer->done; })) {
                if (answer->path.isEmpty()) return {};
                return {FoundPlace::Outcome::Found, answer->path};
            }
        }
        if (!Pacer::waitingTurn(ctx)) return {FoundPlace::Outcome::Stopped, {}};
        if (std::chrono::milliseconds(waited.elapsed()) >= lookup.timeLimit) return {};
    }
}

QString unreachablePlaceText(const QUrl& place) {
    return QStringLiteral(
               "Dieser Netzwerkort ist auf diesem Rechner nicht als Ordner erreichbar:\r%1\r"
               "Bitte den Ort zuerst im Dateimanager öffnen und erneut ziehen.")
        .arg(place.toDisplayString(QUrl::RemovePassword));
}

}  // namespace kestrama
