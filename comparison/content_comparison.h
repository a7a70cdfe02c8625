#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/content_reader.h"

namespace kestrama {

// How the two files of a pair relate by length and contents.
enum class ContentRelation {
    LeftShorter,  // "<": lengths differ, nothing was opened
    LeftLonger,   // ">"
    Different,    // "<>": equal lengths, a chunk differs
    Identical,    // "=": equal lengths and contents
    Unreadable,   // "!": a file could not be measured, opened or read completely, or changed
                  //      its length meanwhile; never reported as equal or different
    Stopped,      // the pause between two chunks asked to stop: the pair has no verdict
};

// How long the reading of one large pair may keep the window waiting: between two of its
// chunks the comparison pauses once `bytes` have been read or `interval` has passed since
// the last pause (or the run's last turn of the user interface), whichever comes first.
// The bytes keep the pauses rare on fast disks, the time keeps them frequent enough on
// slow ones.
struct ChunkPace {
    qint64 bytes = qint64(16) << 20;
    std::chrono::milliseconds interval{25};
};

// Compares pairs of files by length, then by contents in lockstep chunks, stopping at the
// first chunk that differs. Holds the two chunk buffers, so one instance serves a whole run.
class ContentComparison {
public:
    static constexpr qint64 kChunkSize = 262144;
    // Called at the pauses inside a pair; false stops the comparison (the program is ending).
    using Pause = std::function<bool()>;

    explicit ContentComparison(ContentReader& reader, Pause pause = {}, ChunkPace pace = {});
    ~ContentComparison() { reader_.forgetFolders(); }
    ContentComparison(const ContentComparison&) = delete;
    ContentComparison& operator=(const ContentComparison&) = delete;
    ContentRelation compare(const QByteArray& leftPath, const QByteArray& rightPath);
    // The user interface has just had a turn elsewhere: the next pause is due a whole pace
    // from now.
    void restartPace();

private:
    // Between two chunks: pauses when the pace says so; false when the pause says stop.
    bool keepPace();

    ContentRelation compareOpenFiles(ContentReader::Handle left, ContentReader::Handle right,
                                     qint64 length);
    // One chunk, complete; the last one of the file also shows that nothing follows it.
    bool readChunk(ContentReader::Handle file, char* buffer, qint64 chunk, bool last);

    ContentReader& reader_;
    Pause pause_;
    ChunkPace pace_;
    qint64 bytesSincePause_ = 0;
    QElapsedTimer sincePause_;
    std::unique_ptr<char[]> leftChunk_;
    std::unique_ptr<char[]> rightChunk_;
};

}  // namespace kestrama
