#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <functional>

#include "platform/posix_file_operations.h"
#include "support/run_fixture.h"
#include "support/scripted_prompter.h"
#include "sync/abgleichen.h"

namespace kestrama::testing {

// The scripted answers, with a chance to change the files before an answer is given (the
// user fixing the cause before pressing Retry). Stops a run that keeps failing.
class FixingPrompter final : public MessagePrompter {
public:
    MessageAnswer ask(const MessageRequest& request) override {
        if (beforeAnswer) beforeAnswer(int(answers.asked.size()) + 1);
        if (answers.asked.size() >= 20) return MessageAnswer::Abort;
        return answers.ask(request);
    }
    ScriptedPrompter answers;
    std::function<void(int)> beforeAnswer;
};

// The real file layer, with ways in for what a test cannot cause for real (it runs as
// root): a placeholder that cannot be removed, a folder that may not be made, a flush that
// fails as on a dying disk, a copy cut off at one of its checkpoints, and a system without
// /proc.
class SeamedFileOperations final : public PosixFileOperations {
public:
    FileResult createDirectory(const SidePath& directory, quint32 permissions,
                               FileIdentity& created) override {
        if (foldersRefused) return FileResult::failure(EACCES, directory.full());
        return PosixFileOperations::createDirectory(directory, permissions, created);
    }
    FileResult createEmptyFile(const SidePath& file, FileIdentity& created) override {
        FileResult result = PosixFileOperations::createEmptyFile(file, created);
        if (afterPlaceholder) afterPlaceholder();
        return result;
    }
    FileResult removeFile(const SidePath& file, const FileIdentity& only = {}) override {
        if (only.isValid() && placeholderStuck) return FileResult::failure(EBUSY, file.full());
        return PosixFileOperations::removeFile(file, only);
    }

    std::function<void()> afterPlaceholder;
    std::function<void(CopyCheckpoint)> atCheckpoint;
    bool placeholderStuck = false;
    bool foldersRefused = false;
    bool flushFails = false;
    bool withoutProc = false;  // placeholders are made under a hidden name, then renamed

protected:
    void reached(CopyCheckpoint checkpoint) override {
        if (atCheckpoint) atCheckpoint(checkpoint);
    }
    int syncFileSystem(int fd) override {
        if (!flushFails) return PosixFileOperations::syncFileSystem(fd);
        errno = EIO;
        return -1;
    }
    int linkOpenFile(int fd, int dirFd, const QByteArray& name) override {
        if (withoutProc) return ENOENT;
        return PosixFileOperations::linkOpenFile(fd, dirFd, name);
    }
};

// Two real folders that a test drops, marks rows of and synchronises, without a window.
class SyncFixture : public RunFixture {
public:
    SyncFixture() {
        messages = &boxPrompter;
        files = &seamedFiles;
    }

    QList<MessageRequest>& boxes() { return boxPrompter.answers.asked; }

    // The row whose left name, or else right name, is name; -1 when there is none.
    int rowOf(const QByteArray& name) {
        for (int row = 0; row < list.size(); ++row)
            if (list.leftNative(row) == name) return row;
        for (int row = 0; row < list.size(); ++row)
            if (list.rightNative(row) == name) return row;
        return -1;
    }
    void mark(const QByteArray& name, const QString& marker) {
        const int row = rowOf(name);
        if (row < 0) qFatal("no row %s", name.constData());
        list.setMarker(row, marker);
    }
    // The run the synchronise button starts.
    void synchronise() {
        RunContext ctx = context();
        runSynchronisation(ctx);
    }

    FixingPrompter boxPrompter;
    SeamedFileOperations seamedFiles;
};

// The causes the box names when the run refuses a step.
inline const char* const kChangedReason = "Die Datei wurde seit dem Einlesen verändert.";
inline const char* const kSameFileReason = "Beide Seiten sind dieselbe Datei.";

// Names beginning with "." in a folder: a temporary file left behind would show here.
inline QStringList hiddenFiles(const QString& folder) {
    return QDir(folder).entryList({".*"}, QDir::Hidden | QDir::Files);
}

// The text of the synchronisation's error box for a detail text and a cause.
inline QString syncBoxText(const QString& detail, const QString& reason = {}) {
    const QString cr(QChar(13));
    return "Abgleichsfehler:" + cr + cr + detail +
           (reason.isEmpty() ? "" : cr + "Grund: " + reason) + cr + cr +
           "Bitte quittieren oder abbrechen";
}

inline QString copyDetail(const QString& from, const QString& to) {
    const QString cr(QChar(13));
    return "Die Datei '" + from + "'" + cr + "konnte nicht nach '" + to + "'" + cr +
           "kopiert werden.";
}

// A file's modification time to the nanosecond (zero when it is missing).
inline struct timespec modificationTime(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return info.st_mtim;
}

inline bool setModificationTime(const QString& path, struct timespec time) {
    const struct timespec times[2] = {time, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

inline QString deleteDetail(const QString& path) {
    return "Die Datei '" + path + "'" + QChar(13) + "konnte nicht gelöscht werden.";
}

}  // namespace kestrama::testing
