#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <functional>

#include "comparison/vergleichen.h"
#include "platform/posix/posix_content_reader.h"
#include "support/run_fixture.h"

using kestrama::ListColumn;

namespace kestrama::testing {

// The real reader, watched: what was measured, opened and read, and which files are still
// open. Hooks let a test change a real file at a chosen moment, or make one read fail.
class WatchedReader final : public PosixContentReader {
public:
    qint64 fileLength(const QByteArray& path) override;
    Handle openForReading(const QByteArray& path) override;
    qint64 readFully(Handle file, char* buffer, qint64 size) override;
    qint64 readRest(Handle file, char* buffer, qint64 size) override;
    void close(Handle file) override;

    int calls = 0;
    QList<QByteArray> opened;
    QHash<Handle, QByteArray> openPaths;     // still open
    QHash<QByteArray, QList<qint64>> reads;  // the sizes of the reads, per path
    QByteArray failingPath;
    std::function<void(const QByteArray&)> beforeOpen;
    std::function<void(const QByteArray&)> afterRead;

private:
    qint64 watchRead(Handle file, const std::function<qint64()>& read);
};

// The runs on real folders, with a list the test fills row by row and a watched reader.
class ComparisonFixture : public RunFixture {
public:
    ComparisonFixture() { contents = &reader; }

    // Appends a row; an empty name leaves that side empty. Every row starts with a marker
    // the run must replace.
    int addRow(const QByteArray& leftName, const QByteArray& rightName, const char* leftStamp = "",
               const char* rightStamp = "") {
        return RunFixture::addRow(leftName, rightName, QStringLiteral("XX"), leftStamp, rightStamp);
    }

    void run(CompareMode mode) {
        RunContext ctx = context();
        common::Vergleichen(ctx, mode);
    }

    QString marker(int row) { return list.text(row, ListColumn::Marker); }
    QString reportText() const {
        return prompter.asked.isEmpty() ? QString() : prompter.asked.last().text;
    }

    WatchedReader reader;
};

}  // namespace kestrama::testing
