#include "comparison/content_comparison.h"

#include <algorithm>
#include <cstring>

namespace kestrama {

namespace {

// Closes the file on every way out of the comparison.
class OpenFile {
public:
    OpenFile(ContentReader& reader, const QByteArray& path)
        : reader_(reader), handle_(reader.openForReading(path)) {}
    ~OpenFile() {
        if (isOpen()) reader_.close(handle_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    bool isOpen() const { return handle_ != ContentReader::kNoFile; }
    ContentReader::Handle handle() const { return handle_; }

private:
    ContentReader& reader_;
    ContentReader::Handle handle_;
};

}  // namespace

ContentComparison::ContentComparison(ContentReader& reader, Pacer& pacer)
    : reader_(reader),
      pacer_(pacer),
      // The last chunk is read with one byte more.
      leftChunk_(std::make_unique_for_overwrite<char[]>(std::size_t(kChunkSize) + 1)),
      rightChunk_(std::make_unique_for_overwrite<char[]>(std::size_t(kChunkSize) + 1)) {}

ContentRelation ContentComparison::compare(const QByteArray& leftPath,
                                           const QByteArray& rightPath) {
    const qint64 leftLength = reader_.fileLength(leftPath);
    const qint64 rightLength = reader_.fileLength(rightPath);
    if (leftLength < 0 || rightLength < 0) return ContentRelation::Unreadable;
    if (leftLength < rightLength) return ContentRelation::LeftShorter;
    if (leftLength > rightLength) return ContentRelation::LeftLonger;

    const OpenFile left(reader_, leftPath);
    if (!left.isOpen()) return ContentRelation::Unreadable;
    const OpenFile right(reader_, rightPath);
    if (!right.isOpen()) return ContentRelation::Unreadable;
    return compareOpenFiles(left.handle(), right.handle(), leftLength);
}

ContentRelation ContentComparison::compareOpenFiles(ContentReader::Handle left,
                                                    ContentReader::Handle right, qint64 length) {
    // A file that shrank since it was measured ends early; one that grew (or was replaced by
    // a longer one) shows it in its last chunk, read with one byte more, or for an empty
    // file in its length (nothing is read there). Either was not compared as it stands, so
    // neither "=" nor "<>" would be true.
    if (length == 0) {
        const bool unchanged =
            reader_.openFileLength(left) == 0 && reader_.openFileLength(right) == 0;
        return unchanged ? ContentRelation::Identical : ContentRelation::Unreadable;
    }
    for (qint64 remaining = length; remaining > 0;) {
        const qint64 chunk = std::min(remaining, kChunkSize);
        const bool last = chunk == remaining;
        if (!readChunk(left, leftChunk_.get(), chunk, last) ||
            !readChunk(right, rightChunk_.get(), chunk, last))
            return ContentRelation::Unreadable;
        if (std::memcmp(leftChunk_.get(), rightChunk_.get(), std::size_t(chunk)) != 0)
            return ContentRelation::Different;
        remaining -= chunk;
        pacer_.worked(chunk);
        if (remaining > 0 && !pacer_.keepPace()) return ContentRelation::Stopped;
    }
    return ContentRelation::Identical;
}

bool ContentComparison::readChunk(ContentReader::Handle file, char* buffer, qint64 chunk,
                                  bool last) {
    if (!last) return reader_.readFully(file, buffer, chunk) == chunk;
    return reader_.readRest(file, buffer, chunk) == chunk;
}

}  // namespace kestrama
