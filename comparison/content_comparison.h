#pragma once

#include <QByteArray>
#include <memory>

#include "platform/content_reader.h"
#include "run/pacer.h"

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

// Compares pairs of files by length, then by contents in lockstep chunks, stopping at the
// first chunk that differs. Holds the two chunk buffers, so one instance serves a whole run.
// One large pair would keep the window waiting from its first byte to its last: between two
// of its chunks the pacer gives a turn when one is due, and a turn that says stop ends the
// pair without a verdict.
class ContentComparison {
public:
    static constexpr qint64 kChunkSize = 262144;

    ContentComparison(ContentReader& reader, Pacer& pacer);
    ~ContentComparison() { reader_.forgetFolders(); }
    ContentComparison(const ContentComparison&) = delete;
    ContentComparison& operator=(const ContentComparison&) = delete;
    ContentRelation compare(const QByteArray& leftPath, const QByteArray& rightPath);

private:
    ContentRelation compareOpenFiles(ContentReader::Handle left, ContentReader::Handle right,
                                     qint64 length);
    // One chunk, complete; the last one of the file also shows that nothing follows it.
    bool readChunk(ContentReader::Handle file, char* buffer, qint64 chunk, bool last);

    ContentReader& reader_;
    Pacer& pacer_;
    std::unique_ptr<char[]> leftChunk_;
    std::unique_ptr<char[]> rightChunk_;
};

}  // namespace kestrama
