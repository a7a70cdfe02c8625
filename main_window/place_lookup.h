#pragma once

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <memory>

namespace kestrama {

class PlaceResolver;
struct RunContext;

// Where a drop finds the local path of a network place, and how long it waits for it.
struct PlaceLookup {
    // A network that does not answer must not hold the drop for long; a mounted place
    // answers in a fraction of a second.
    static constexpr std::chrono::milliseconds kTimeLimit{10000};
    std::shared_ptr<PlaceResolver> resolver;  // none: no place can be found
    std::chrono::milliseconds timeLimit = kTimeLimit;
};

// How a place's lookup ended.
struct FoundPlace {
    enum class Outcome { Found, NotFound, Stopped };
    Outcome outcome = Outcome::NotFound;
    QByteArray path;  // for Found: the local path (the intake makes it plain)
};

// Asks the resolver on a thread of its own while the window keeps its turns, until it
// answers, the time limit has passed (NotFound: a lookup still under way is left to end by
// itself, its answer unused) or the program is ending (Stopped).
FoundPlace lookUpPlace(RunContext& ctx, const PlaceLookup& lookup, const QUrl& place);

// The box for a place that has no local path: the place and what the user can do.
QString unreachablePlaceText(const QUrl& place);

}  // namespace kestrama
