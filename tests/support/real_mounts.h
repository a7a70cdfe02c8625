#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class QProcess;

namespace kestrama::testing {

// A real file system that people synchronise onto, mounted by the test itself with servers
// of its own on 127.0.0.1 and files in a temporary folder:
//  - Sshfs: an sshd with a key pair of its own, mounted with sshfs;
//  - GvfsSmb: an smbd sharing a folder, mounted through gvfs (gvfsd and gvfsd-fuse on a
//    session bus of its own) as a desktop mounts a Windows share;
//  - Ntfs: an NTFS image mounted with ntfs-3g, like a stick formatted by Windows;
//  - KioFuseFtp: an FTP server (pyftpdlib) sharing a folder, and kio-fuse on a session bus
//    of its own, ready to mount a place when asked (root() is its FUSE folder, in which
//    each place it mounts appears).
// Taken down with the object even when a check failed: the mount first, then every
// process it started, each by its PID. Needs root.
class RealMount {
public:
    enum class Kind { Sshfs, GvfsSmb, Ntfs, KioFuseFtp };

    explicit RealMount(Kind kind);
    ~RealMount();
    RealMount(const RealMount&) = delete;
    RealMount& operator=(const RealMount&) = delete;

    // Starts the servers and mounts; false with a one-line reason (not root, a program
    // missing, a server or the mount refused).
    bool start(QString& why);
    // Unmounts and ends the processes; false with why when a mount could only be detached.
    // Safe to call again.
    bool stop(QString& why);

    // The mounted folder, without a trailing '/'.
    QString root() const { return root_; }
    // Where the server keeps the files that the mount shows; empty where there is no
    // server (the image).
    QString serverFolder() const { return serverFolder_; }
    // The URL a file manager names the served share by (gvfs smb, kio-fuse ftp); empty for
    // the others.
    QString url() const { return url_; }
    // What a client of the mount needs in its environment: the session bus that gvfs or
    // kio-fuse runs on.
    QProcessEnvironment environment() const { return environment_; }

private:
    bool startSshfs(QString& why);
    bool startGvfsSmb(QString& why);
    bool startNtfs(QString& why);
    bool startKioFuseFtp(QString& why);
    // A session bus of the mount's own, in environment_.
    bool startSessionBus(const QString& dbusDaemon, const QString& runtime, QString& why);
    bool onTheBus(const QString& gdbus, const QString& name) const;

    QString path(const QString& name) const { return base_ + '/' + name; }
    // The process's output goes to <logName>.log in the temporary folder.
    QProcess* launch(const QString& program, const QStringList& arguments, const QString& logName,
                     QString& why);
    QString logTail(const QString& logName) const;
    // Polls ready until it holds, the process ends (when given) or the time is up.
    bool waitUntil(const std::function<bool()>& ready, QProcess* process, const QString& what,
                   const QString& logName, QString& why);
    void endProcesses();
    void endAdoptedProcesses();

    Kind kind_;
    QTemporaryDir dir_;
    QString base_;  // its path with no link on the way, as the mount table names it
    QProcessEnvironment environment_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    // Mount points to take down, in the order they were mounted.
    QStringList mountPoints_;
    // Asked to end before the mounts go (gvfs lets its share go).
    std::vector<std::function<void()>> beforeUnmount_;
    QString root_;
    QString serverFolder_;
    QString url_;
};

}  // namespace kestrama::testing
