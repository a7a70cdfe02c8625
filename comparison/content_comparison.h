#pragma once

#include <QByteArray>
#include <memory>

#include "platform/content_reader.h"

namespace common {

// How the two files of a pair relate by length and contents.
enum class ContentRelation {
    LeftShorter,  // "<": lengths differ, nothing was opened
    LeftLonger,   // ">"
    Different,    // "<>": equal lengths, a chunk differs
    Identical,    // "=": equal lengths and contents
    Unreadable,   // "!": a file could not be measured, opened or read completely, or changed
                  //      its length meanwhile; never reported as equal or different
};

// Compares pairs of files by length, then by contents in lockstep chunks, stopping at the
// first chunk that differs. Holds the two chunk buffers, so one instance serves a whole run.
class ContentComparison {
public:
    static constexpr qint64 kChunkSize = 262144;

    explicit ContentComparison(kestrama::ContentReader& reader);
    ContentRelation compare(const QByteArray& leftPath, const QByteArray& rightPath);

private:
    ContentRelation compareOpenFiles(kestrama::ContentReader::Handle left,
                                     kestrama::ContentReader::Handle right, qint64 length);

    kestrama::ContentReader& reader_;
    std::unique_ptr<char[]> leftChunk_;
    std::unique_ptr<char[]> rightChunk_;
};

}  // namespace common
