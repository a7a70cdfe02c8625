#pragma once

#include <QElapsedTimer>

#include "platform/file_operations.h"

namespace kestrama {

struct RunContext;

// Gives the user interface its turns inside one long copy, as the run does between rows:
// after every 16 MiB or 40 ms of copying, whichever comes first, so that a large file never
// freezes the window; only while SpeedCheck is unchecked. Once the program is ending it
// abandons the copy. A long piece runs beside the window, which keeps its turns meanwhile:
// from a slow medium one piece lasts far longer than 40 ms.
class CopyYield final : public CopyProgress {
public:
    static constexpr qint64 kTurnBytes = qint64(16) << 20;
    static constexpr qint64 kTurnMs = 40;

    explicit CopyYield(RunContext& ctx);
    bool copied(qint64 bytes) override;
    void runPiece(const std::function<void()>& piece) override;
    // The run has just given the interface a turn of its own: the next is due from now.
    void restart();

private:
    RunContext& ctx_;
    qint64 bytesSinceTurn_ = 0;
    QElapsedTimer sinceTurn_;
};

}  // namespace kestrama
