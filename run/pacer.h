#pragma once

#include <QElapsedTimer>
#include <QtGlobal>
#include <chrono>
#include <functional>

namespace kestrama {

struct RunContext;

// How much of one long piece of work (a large pair, a large file) a run does between two
// turns of the user interface: a turn is due once `bytes` are done or `interval` has passed
// since the last turn, whichever comes first. The bytes keep turns rare on fast disks, the
// time frequent enough on slow ones.
struct Pace {
    static constexpr qint64 kBytes = qint64(16) << 20;
    static constexpr std::chrono::milliseconds kInterval{25};
    qint64 bytes = kBytes;
    std::chrono::milliseconds interval = kInterval;
};

// The one rule by which the runs give the user interface its turns: between rows, and inside
// a long piece of work at the pace above; none at all while SpeedCheck is checked.
class Pacer {
public:
    // Gives a turn; false when the run must stop, as the program is ending.
    using Turn = std::function<bool()>;

    // Whether a run gives turns: not while SpeedCheck is checked. The one place a run reads
    // it, anew at each call, so a change made during a turn counts from the next.
    static bool givesTurns(const RunContext& ctx);
    // A turn while the run waits for something outside the program (requests in flight on a
    // share), as givesTurns allows; false when the program is ending.
    static bool waitingTurn(RunContext& ctx);

    // Turns of the run's user interface, as givesTurns allows.
    explicit Pacer(RunContext& ctx, Pace pace = {});
    explicit Pacer(Turn turn, Pace pace = {});

    // A turn now; the next inside a piece is due a whole pace later.
    bool turn();
    // `bytes` more of a long piece are done.
    void worked(qint64 bytes) { bytesSinceTurn_ += bytes; }
    // Between two parts of a long piece: a turn once the pace says so.
    bool keepPace();
    // The interface has just had a turn elsewhere: the next is due a whole pace from now.
    void restart();

private:
    Turn turn_;
    Pace pace_;
    qint64 bytesSinceTurn_ = 0;
    QElapsedTimer sinceTurn_;
};

}  // namespace kestrama
