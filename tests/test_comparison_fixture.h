#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProgressBar>
#include <functional>
#include <memory>

#include "comparison/vergleichen.h"
#include "main_window/form1.h"
#include "main_window/run_context.h"
#include "platform/posix_content_reader.h"
#include "support/counting_yield.h"
#include "support/scripted_prompter.h"
#include "support/temp_tree.h"

namespace kestrama::testing {

// The real reader, watched: what was measured, opened and read, and which files are still
// open. Hooks let a test change a real file at a chosen moment, or make one read fail.
class WatchedReader final : public PosixContentReader {
public:
    qint64 fileLength(const QByteArray& path) override {
        ++calls;
        return PosixContentReader::fileLength(path);
    }
    Handle openForReading(const QByteArray& path) override {
        ++calls;
        if (beforeOpen) beforeOpen(path);
        const Handle file = PosixContentReader::openForReading(path);
        if (file != kNoFile) {
            openPaths.insert(file, path);
            opened << path;
        }
        return file;
    }
    qint64 readFully(Handle file, char* buffer, qint64 size) override {
        return watchRead(file, [&] { return PosixContentReader::readFully(file, buffer, size); });
    }
    qint64 readRest(Handle file, char* buffer, qint64 size) override {
        return watchRead(file, [&] { return PosixContentReader::readRest(file, buffer, size); });
    }
    void close(Handle file) override {
        openPaths.remove(file);
        PosixContentReader::close(file);
    }

    template <typename Read>
    qint64 watchRead(Handle file, Read read) {
        ++calls;
        const QByteArray path = openPaths.value(file);
        if (path == failingPath) return -1;
        const qint64 n = read();
        reads[path] << n;
        if (afterRead) afterRead(path);
        return n;
    }

    int calls = 0;
    QList<QByteArray> opened;
    QHash<Handle, QByteArray> openPaths;     // still open
    QHash<QByteArray, QList<qint64>> reads;  // the sizes of the reads, per path
    QByteArray failingPath;
    std::function<void(const QByteArray&)> beforeOpen;
    std::function<void(const QByteArray&)> afterRead;
};

// A main window on real folders, with a list the test fills row by row.
class ComparisonFixture {
public:
    ComparisonFixture() {
        form = std::make_unique<Form1>(
            PlatformServices{&prompter, nullptr, nullptr, &yield, nullptr, &reader});
        form->roots().LeftDir = left.nativeRoot() + '/';
        form->roots().RightDir = right.nativeRoot() + '/';
    }

    // Appends a row; an empty name leaves that side empty. Every row starts with a marker
    // the run must replace.
    int addRow(const QByteArray& leftName, const QByteArray& rightName, const char* leftStamp = "",
               const char* rightStamp = "") {
        ComparisonList& list = form->list();
        list.appendRow(leftName);
        const int row = list.size() - 1;
        list.setRightNative(row, rightName);
        list.setLeftStamp(row, StampText::fromString(QString::fromLatin1(leftStamp)));
        list.setRightStamp(row, StampText::fromString(QString::fromLatin1(rightStamp)));
        list.setMarker(row, QStringLiteral("XX"));
        return row;
    }

    void run(bool binary) {
        RunContext ctx = form->runContext();
        common::Vergleichen(ctx, binary);
    }

    QString marker(int row) { return form->list().marker(row); }
    QProgressBar* progressBar() { return form->findChild<QProgressBar*>(QStringLiteral("Pbar")); }
    QString reportText() const {
        return prompter.asked.isEmpty() ? QString() : prompter.asked.last().text;
    }

    TempTree left;
    TempTree right;
    ScriptedPrompter prompter;
    CountingYield yield;
    WatchedReader reader;
    std::unique_ptr<Form1> form;
};

}  // namespace kestrama::testing
