#pragma once

#include "platform/file_operations.h"

namespace kestrama {

struct RunContext;
class Pacer;

// Gives the user interface its turns inside one long copy, as the run does between rows, at
// the run's pace, so that a large file never freezes the window. Once the program is ending
// it abandons the copy. A long piece runs beside the window, which keeps its turns
// meanwhile: from a slow medium one piece lasts far longer than a pace's interval.
class CopyYield final : public CopyProgress {
public:
    CopyYield(RunContext& ctx, Pacer& pacer);
    bool copied(qint64 bytes) override;
    void runPiece(const std::function<void()>& piece) override;

private:
    RunContext& ctx_;
    Pacer& pacer_;
};

}  // namespace kestrama
