/*
 * Starts a real network or FUSE file system for a test running as root: sshfs against a local
 * sshd, an SMB share through gvfs, an NTFS image through ntfs-3g, or FTP through kio-fuse. start
 * checks for root, /dev/fuse and the temporary folder, then runs the routine for its kind. That
 * routine finds its programs, writes its configuration into the temporary folder, starts each
 * daemon with launch and polls with waitUntil until the daemon is ready. launch records each
 * process in processes_ and in a set shared by the whole process, and mount points join
 * mountPoints_ before they are waited on. stop can therefore unmount them newest first, end the
 * processes, and then end adopted orphans outside that set; a failed start and the destructor both
 * call stop.
 */
#include "support/real_mounts.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QPair>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "platform/posix/unique_fd.h"

namespace kestrama::testing {

namespace {

// Generous: a slow, busy machine starts servers slowly; only a broken one takes this long.
constexpr int kReadyMs = 30000;
// The time limit for one-off tools such as ssh-keygen, mkntfs and gio; runTool kills a tool that
// runs longer.
constexpr int kToolMs = 60000;
// The size of the sparse NTFS image, 256 MiB.
constexpr qint64 kImageBytes = qint64(256) << 20;

// The processes of every RealMount still alive: never taken for an orphan of another one.
QSet<qint64>& ownedProcesses() {
    // A function-local static, so every RealMount shares one set: launch adds to it and
    // endProcesses removes from it.
    static QSet<qint64> owned;
    return owned;
}

// Daemons live off the usual PATH of a user.
QString findProgram(const QString& name) {
    // The PATH search comes first; the system and library folders are searched only when it finds
    // nothing.
    QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty()) return found;
    return QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/libexec"),
               QStringLiteral("/usr/lib/gvfs"),
               // Debian's multiarch folder, where kio-fuse lives: Qt's own libraries are there.
               QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libexec")});
}

// Finds each program, or says which package scripts/install-deps.sh installs it with.
bool findPrograms(const QList<QPair<QString, QString>>& programsAndPackages,
                  QHash<QString, QString>& found, QString& why) {
    // Stops at the first missing program, so why names only that one; found keeps the programs
    // found before it.
    for (const auto& [program, package] : programsAndPackages) {
        const QString path = findProgram(program);
        if (path.isEmpty()) {
            why = program + " is missing (scripts/install-deps.sh installs " + package + ")";
            return false;
        }
        found.insert(program, path);
    }
    return true;
}

// /proc/self/mountinfo escapes blanks and backslashes in paths as octal.
QString unescapeMountPath(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash followed by three octal digits becomes one byte; together with the loop's
        // ++i, the i += 3 skips the backslash and all three digits.
        if (field[i] == '\\' && i + 3 < field.size()) {
            out += char(field.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    // Decoded with the local file name encoding so that it compares equal to the QString paths
    // used here.
    return QFile::decodeName(out);
}

bool isMountPoint(const QString& path) {
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly)) return false;
    // The whole file is read again on each call, so the answer follows mounts made or removed
    // since the last call.
    for (const QByteArray& line : info.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The fifth field is the mount point; short lines, such as the empty one after the last
        // newline, are skipped.
        if (fields.size() > 4 && unescapeMountPath(fields[4]) == path) return true;
    }
    return false;
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port and the address go in network byte order.
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Someone listens there already (or the port is otherwise unusable).
bool portTaken(int port) {
    // Probes by binding on loopback: a bind that fails, because the port is in use or for any
    // other reason, counts as taken, as does a socket that cannot be made.
    const UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = loopback(port);
    return !socket.isOpen() ||
           ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0;
}

bool accepts(int port) {
    // A completed TCP connect on loopback counts as a server that is ready to serve.
    const UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = loopback(port);
    return socket.isOpen() && ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address),
                                        sizeof address) == 0;
}

// Runs a tool to its end; false when it fails or hangs. output gets what it printed.
bool runTool(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment, QString& output, int timeoutMs = kToolMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // The channels are merged, so output holds stdout and stderr in the order they were written.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());  // never waits for a password
    process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    // A hung tool is killed and given five seconds to end before its output is read.
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    output =
        QString::fromLocal8Bit(process.readAll()).trimmed().replace('\n', QStringLiteral(" | "));
    if (!finished) output = QFileInfo(program).fileName() + " hung: " + output;
    // Success needs both a normal exit and an exit code of zero; a hung tool always fails.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    // Truncates any earlier contents; the result is true only when every encoded byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

// The PIDs whose parent is this process.
QList<pid_t> childrenOfThisProcess() {
    QList<pid_t> children;
    const pid_t self = ::getpid();
    // Each numeric entry in /proc is a process; a process that ends before its stat file is read
    // is skipped.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number) continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // After the closing parenthesis, fields[0] is the state and fields[1] the parent PID.
        if (fields.size() > 1 && fields[1].toInt() == self) children << pid;
    }
    return children;
}

bool reaped(pid_t pid, int waitMs) {
    QElapsedTimer timer;
    timer.start();
    do {
        const pid_t result = ::waitpid(pid, nullptr, WNOHANG);
        // ECHILD means the process is no longer a child that can be waited for, so it counts as
        // gone too.
        if (result == pid || (result < 0 && errno == ECHILD)) return true;
        // Polls every 20 ms until waitMs has passed; the do loop tries once even when waitMs is
        // zero.
        QThread::msleep(20);
    } while (timer.elapsed() < waitMs);
    return false;
}

}  // namespace

// environment_ starts as the system environment; the gvfs and kio-fuse starts later add the bus
// address and the runtime folder to it, and every later launch and tool run inherits them.
RealMount::RealMount(Kind kind)
    : kind_(kind),
      base_(QFileInfo(dir_.path()).canonicalFilePath()),
      environment_(QProcessEnvironment::systemEnvironment()) {
    // A daemon's helper whose parent ends comes to this process rather than to an init that
    // may never collect it, so that it too is ended by its PID (endAdoptedProcesses).
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

// Stops and discards the reason, so the mounts and processes go even when a test never called
// stop.
RealMount::~RealMount() {
    QString ignored;
    stop(ignored);
}

bool RealMount::start(QString& why) {
    // Indexed by int(kind_), to put the kind's name in front of the reason when a start fails.
    static const char* const names[] = {"sshfs", "gvfs smb", "ntfs-3g", "kio-fuse ftp"};
    bool started = false;
    // The checks run in order and the first failure sets why; started then stays false and the
    // kind's routine never runs.
    if (::geteuid() != 0) {
        why = QStringLiteral("mounting needs root");
    } else if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        why = QStringLiteral("no /dev/fuse");
    } else if (!dir_.isValid()) {
        why = QStringLiteral("no temporary folder");
    } else {
        switch (kind_) {
            case Kind::Sshfs:
                started = startSshfs(why);
                break;
            case Kind::GvfsSmb:
                started = startGvfsSmb(why);
                break;
            case Kind::Ntfs:
                started = startNtfs(why);
                break;
            case Kind::KioFuseFtp:
                started = startKioFuseFtp(why);
                break;
        }
    }
    // On failure the reason gets the kind's name in front, and stop undoes whatever this start
    // already launched or mounted.
    if (started) return true;
    why = QString::fromLatin1(names[int(kind_)]) + ": " + why;
    QString ignored;
    stop(ignored);
    return false;
}

// Makes a client key and a host key, authorizes the client key, starts sshd on a free port in
// 2222..2321, then mounts share at mnt with sshfs in the foreground.
bool RealMount::startSshfs(QString& why) {
    QHash<QString, QString> programs;
    if (!findPrograms(
            {{"sshd", "openssh-server"}, {"ssh-keygen", "openssh-client"}, {"sshfs", "sshfs"}},
            programs, why))
        return false;
    const QString share = path(QStringLiteral("share"));
    const QString mountPoint = path(QStringLiteral("mnt"));
    const QString key = path(QStringLiteral("key"));
    const QString hostKey = path(QStringLiteral("hostkey"));
    const QString keys = path(QStringLiteral("authorized_keys"));
    QString output;
    if (!QDir().mkpath(share) || !QDir().mkpath(mountPoint)) {
        why = QStringLiteral("cannot make the folders");
        return false;
    }
    for (const QString& file : {key, hostKey}) {
        // -N with an empty string gives keys without a passphrase, and stdin is the null device,
        // so ssh-keygen never waits for input.
        if (!runTool(programs["ssh-keygen"],
                     {"-q", "-t", "ed25519", "-N", "", "-C", "kestrama-test", "-f", file},
                     environment_, output)) {
            why = "ssh-keygen failed: " + output;
            return false;
        }
    }
    // A key file of the test's own: nothing in /root changes.
    if (!QFile::copy(key + ".pub", keys) ||
        !QFile::setPermissions(keys, QFile::ReadOwner | QFile::WriteOwner)) {
        why = QStringLiteral("cannot write the authorized keys");
        return false;
    }
    // sshd refuses to start without its privilege separation folder; left in place, as
    // another sshd may use it.
    QDir().mkpath(QStringLiteral("/run/sshd"));

    int port = 0;
    // Tries each free candidate until an sshd logs that it listens; port stays 0 while none has.
    for (int candidate = 2222; candidate < 2322 && port == 0; ++candidate) {
        if (portTaken(candidate)) continue;
        const QString config = path(QStringLiteral("sshd_config"));
        if (!writeText(config, QStringLiteral("Port %1\n"
                                              "ListenAddress 127.0.0.1\n"
                                              "HostKey %2\n"
                                              "AuthorizedKeysFile %3\n"
                                              "StrictModes no\n"
                                              "PermitRootLogin prohibit-password\n"
                                              "PasswordAuthentication no\n"
                                              "KbdInteractiveAuthentication no\n"
                                              "UsePAM no\n"
                                              "Subsystem sftp internal-sftp\n"
                                              "PidFile none\n")
                                   .arg(candidate)
                                   .arg(hostKey, keys))) {
            why = QStringLiteral("cannot write sshd_config");
            return false;
        }
        // One log per port, so the text of one attempt is never read as another's.
        const QString log = "sshd-" + QString::number(candidate);
        QProcess* sshd = launch(programs["sshd"], {"-D", "-e", "-f", config}, log, why);
        if (sshd == nullptr) return false;
        const QString listening =
            "Server listening on 127.0.0.1 port " + QString::number(candidate);
        // Readiness is the listening line, looked for in the last three lines of sshd's log.
        if (waitUntil([&] { return logTail(log).contains(listening); }, sshd, "sshd", log, why)) {
            port = candidate;
            break;
        }
        // Taken by someone else between the probe and the start: the next one will do.
        if (!logTail(log).contains(QLatin1String("Address already in use"))) return false;
    }
    if (port == 0) {
        why = QStringLiteral("no free port for sshd in 2222..2321");
        return false;
    }
    // Host key checks are off and no known-hosts or config file is read, since the host key is new
    // on each run; -f keeps sshfs in the foreground so that its process is the one serving the
    // mount.
    QProcess* sshfs = launch(programs["sshfs"],
                             {"-f", "-p", QString::number(port), "-F", "/dev/null", "-o",
                              "IdentityFile=" + key +
                                  ",IdentitiesOnly=yes,BatchMode=yes,StrictHostKeyChecking=no,"
                                  "UserKnownHostsFile=/dev/null",
                              "root@127.0.0.1:" + share, mountPoint},
                             QStringLiteral("sshfs"), why);
    if (sshfs == nullptr) return false;
    // Recorded before the wait, so stop unmounts it even when the wait fails.
    mountPoints_ << mountPoint;
    if (!waitUntil([&] { return isMountPoint(mountPoint); }, sshfs, "the sshfs mount", "sshfs",
                   why))
        return false;
    // root_ is the mount and serverFolder_ the folder sshd serves: the same files seen from both
    // sides.
    root_ = mountPoint;
    serverFolder_ = share;
    return true;
}

// Runs smbd with a guest share on loopback, a private session bus, gvfsd and gvfsd-fuse, then
// mounts the share with gio and finds its folder under the FUSE root.
bool RealMount::startGvfsSmb(QString& why) {
    QHash<QString, QString> programs;
    if (!findPrograms({{"smbd", "samba"},
                       {"dbus-daemon", "dbus"},
                       {"gio", "libglib2.0-bin"},
                       {"gdbus", "libglib2.0-bin"},
                       {"gvfsd", "gvfs"},
                       {"gvfsd-smb", "gvfs-backends"},
                       {"gvfsd-fuse", "gvfs-fuse"}},
                      programs, why))
        return false;
    const QString share = path(QStringLiteral("share"));
    const QString state = path(QStringLiteral("run"));
    const QString runtime = path(QStringLiteral("runtime"));
    const QString fuseRoot = runtime + "/gvfs";
    for (const QString& folder : {share, state, path(QStringLiteral("private")), fuseRoot}) {
        if (!QDir().mkpath(folder)) {
            why = "cannot make " + folder;
            return false;
        }
    }
    // Only the owner may use the runtime folder, which becomes XDG_RUNTIME_DIR in startSessionBus.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The usual port where it is free, so that the share has the name people see.
    int port = portTaken(445) ? 0 : 445;
    // When 445 is taken, the first free port in 4450..4549 is used instead.
    for (int candidate = 4450; candidate < 4550 && port == 0; ++candidate)
        if (!portTaken(candidate)) port = candidate;
    if (port == 0) {
        why = QStringLiteral("no free port for smbd");
        return false;
    }
    const QString config = path(QStringLiteral("smb.conf"));
    // Guests map to root and the share k is written as root; all of smbd's private, lock, state,
    // cache, pid and log files stay under the temporary folder.
    if (!writeText(config, QStringLiteral("[global]\n"
                                          " server role = standalone server\n"
                                          " map to guest = Bad User\n"
                                          " guest account = root\n"
                                          " bind interfaces only = yes\n"
                                          " interfaces = 127.0.0.1\n"
                                          " smb ports = %1\n"
                                          " private dir = %2\n"
                                          " lock directory = %3\n"
                                          " state directory = %3\n"
                                          " cache directory = %3\n"
                                          " pid directory = %3\n"
                                          " ncalrpc dir = %3/ncalrpc\n"
                                          " log file = %3/log.%m\n"
                                          " disable spoolss = yes\n"
                                          " load printers = no\n"
                                          "[k]\n"
                                          " path = %4\n"
                                          " read only = no\n"
                                          " guest ok = yes\n"
                                          " force user = root\n")
                               .arg(port)
                               .arg(path(QStringLiteral("private")), state, share))) {
        why = QStringLiteral("cannot write smb.conf");
        return false;
    }
    QProcess* smbd = launch(programs["smbd"], {"-F", "--debug-stdout", "-s", config},
                            QStringLiteral("smbd"), why);
    // smbd counts as ready once a TCP connect to its port succeeds.
    if (smbd == nullptr || !waitUntil([&] { return accepts(port); }, smbd, "smbd", "smbd", why))
        return false;

    // gvfsd and gio find the bus through the variables startSessionBus puts into environment_, so
    // the bus must start before them.
    if (!startSessionBus(programs["dbus-daemon"], runtime, why)) return false;
    // The volume monitors are not wanted, and the bus could not start them anyway.
    environment_.insert(QStringLiteral("GVFS_REMOTE_VOLUME_MONITOR_IGNORE"), QStringLiteral("1"));

    QProcess* gvfsd = launch(programs["gvfsd"], {"--no-fuse"}, QStringLiteral("gvfsd"), why);
    // gvfsd counts as ready once its bus name has an owner.
    if (gvfsd == nullptr ||
        !waitUntil([&] { return onTheBus(programs["gdbus"], "org.gtk.vfs.Daemon"); }, gvfsd,
                   "gvfsd", "gvfsd", why))
        return false;
    QProcess* fuse =
        launch(programs["gvfsd-fuse"], {fuseRoot, "-f"}, QStringLiteral("gvfsd-fuse"), why);
    if (fuse == nullptr) return false;
    // Recorded before the wait, so stop unmounts it even when the wait fails.
    mountPoints_ << fuseRoot;
    if (!waitUntil([&] { return isMountPoint(fuseRoot); }, fuse, "gvfsd-fuse", "gvfsd-fuse", why))
        return false;

    const QString url = port == 445 ? QStringLiteral("smb://127.0.0.1/k")
                                    : QStringLiteral("smb://127.0.0.1:%1/k").arg(port);
    QString output;
    if (!runTool(programs["gio"], {"mount", "-a", url}, environment_, output)) {
        why = "gio mount " + url + " failed: " + output;
        return false;
    }
    // Queued so that stop unmounts the share through gio before the FUSE mount goes; the lambda
    // holds its own copies of the program, the URL and the environment.
    beforeUnmount_.push_back([gio = programs["gio"], url, environment = environment_] {
        QString ignored;
        runTool(gio, {"mount", "-u", url}, environment, ignored);
    });
    // smb-share:server=127.0.0.1,share=k, with port=N first on another port.
    const auto shareFolder = [&] {
        // The pattern matches the share's folder whether or not a port= part comes before share=k.
        const QStringList found = QDir(fuseRoot).entryList({"smb-share:*share=k"}, QDir::Dirs);
        return found.isEmpty() ? QString() : fuseRoot + '/' + found.first();
    };
    // With no process to watch, waitUntil only sleeps between checks until the folder appears or
    // the time runs out.
    if (!waitUntil([&] { return !shareFolder().isEmpty(); }, nullptr, "the share under gvfs",
                   "gvfsd-fuse", why))
        return false;
    root_ = shareFolder();
    serverFolder_ = share;
    url_ = url;
    return true;
}

// Writes a session bus configuration that listens on a socket in the temporary folder, starts
// dbus-daemon with it in the foreground, and points environment_ at it.
bool RealMount::startSessionBus(const QString& dbusDaemon, const QString& runtime, QString& why) {
    // A bus with no services to start: nothing runs that the test did not start itself.
    const QString bus = path(QStringLiteral("bus"));
    if (!writeText(path(QStringLiteral("bus.conf")),
                   "<busconfig>\n"
                   " <type>session</type>\n"
                   " <listen>unix:path=" +
                       bus +
                       "</listen>\n"
                       " <auth>EXTERNAL</auth>\n"
                       " <policy context=\"default\">\n"
                       "  <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "  <allow eavesdrop=\"true\"/>\n"
                       "  <allow own=\"*\"/>\n"
                       " </policy>\n"
                       "</busconfig>\n")) {
        why = QStringLiteral("cannot write bus.conf");
        return false;
    }
    QProcess* dbus =
        launch(dbusDaemon, {"--config-file=" + path(QStringLiteral("bus.conf")), "--nofork"},
               QStringLiteral("dbus"), why);
    // The bus counts as ready once its socket file exists.
    if (dbus == nullptr ||
        !waitUntil([&] { return QFileInfo::exists(bus); }, dbus, "the session bus", "dbus", why))
        return false;
    // Set only once the bus is up; each later launch and runTool call gets these variables.
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), "unix:path=" + bus);
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return true;
}

// Asks the bus daemon NameHasOwner and looks for "true" in the reply; a failed or hung call yields
// false.
bool RealMount::onTheBus(const QString& gdbus, const QString& name) const {
    QString answer;
    runTool(gdbus,
            {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name},
            environment_, answer, 10000);
    return answer.contains(QLatin1String("true"));
}

// Checks that pyftpdlib can be imported, starts its FTP server for anonymous users with write
// access on a free port in 2121..2220, then starts a session bus and kio-fuse on mnt.
bool RealMount::startKioFuseFtp(QString& why) {
    QHash<QString, QString> programs;
    if (!findPrograms({{"python3", "python3"},
                       {"dbus-daemon", "dbus"},
                       {"gdbus", "libglib2.0-bin"},
                       {"kio-fuse", "kio-fuse"}},
                      programs, why))
        return false;
    // Debian's own Python, which has the package's FTP server.
    if (QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        programs["python3"] = QStringLiteral("/usr/bin/python3");
    QString output;
    if (!runTool(programs["python3"], {"-c", "import pyftpdlib"}, environment_, output)) {
        why = QStringLiteral(
            "pyftpdlib is missing (scripts/install-deps.sh installs "
            "python3-pyftpdlib)");
        return false;
    }
    const QString share = path(QStringLiteral("share"));
    const QString runtime = path(QStringLiteral("runtime"));
    const QString mountPoint = path(QStringLiteral("mnt"));
    for (const QString& folder : {share, runtime, mountPoint}) {
        if (!QDir().mkpath(folder)) {
            why = "cannot make " + folder;
            return false;
        }
    }
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    int port = 0;
    for (int candidate = 2121; candidate < 2221 && port == 0; ++candidate)
        if (!portTaken(candidate)) port = candidate;
    if (port == 0) {
        why = QStringLiteral("no free port for the FTP server");
        return false;
    }
    // Anonymous, with write access, on 127.0.0.1 only.
    QProcess* ftp = launch(
        programs["python3"],
        {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", QString::number(port), "-d", share, "-w"},
        QStringLiteral("ftp"), why);
    if (ftp == nullptr ||
        !waitUntil([&] { return accepts(port); }, ftp, "the FTP server", "ftp", why))
        return false;
    if (!startSessionBus(programs["dbus-daemon"], runtime, why)) return false;
    QProcess* kioFuse =
        launch(programs["kio-fuse"], {"-f", mountPoint}, QStringLiteral("kio-fuse"), why);
    if (kioFuse == nullptr) return false;
    mountPoints_ << mountPoint;
    // kio-fuse is waited for by its bus name, not by its mount point.
    if (!waitUntil([&] { return onTheBus(programs["gdbus"], "org.kde.KIOFuse"); }, kioFuse,
                   "kio-fuse", "kio-fuse", why))
        return false;
    root_ = mountPoint;
    serverFolder_ = share;
    url_ = QStringLiteral("ftp://127.0.0.1:%1").arg(port);
    return true;
}

// Makes a sparse 256 MiB file, formats it with mkntfs and mounts it with ntfs-3g in the
// foreground; unlike the other kinds, no server folder is set.
bool RealMount::startNtfs(QString& why) {
    QHash<QString, QString> programs;
    if (!findPrograms({{"mkntfs", "ntfs-3g"}, {"ntfs-3g", "ntfs-3g"}}, programs, why)) return false;
    const QString image = path(QStringLiteral("ntfs.img"));
    const QString mountPoint = path(QStringLiteral("mnt"));
    QFile file(image);
    if (!QDir().mkpath(mountPoint) || !file.open(QIODevice::WriteOnly) ||
        !file.resize(kImageBytes)) {
        why = "cannot make the sparse image " + image;
        return false;
    }
    file.close();
    QString output;
    // -f formats quickly and -F lets mkntfs work on a plain file rather than a device.
    if (!runTool(programs["mkntfs"], {"-q", "-F", "-f", image}, environment_, output)) {
        why = "mkntfs failed: " + output;
        return false;
    }
    // In the foreground, so that the test owns its PID.
    QProcess* ntfs = launch(programs["ntfs-3g"], {"-o", "no_detach", image, mountPoint},
                            QStringLiteral("ntfs-3g"), why);
    if (ntfs == nullptr) return false;
    mountPoints_ << mountPoint;
    if (!waitUntil([&] { return isMountPoint(mountPoint); }, ntfs, "the ntfs-3g mount", "ntfs-3g",
                   why))
        return false;
    root_ = mountPoint;
    return true;
}

// Runs the queued pre-unmount steps once, unmounts the mount points newest first, then ends the
// launched processes and after them the adopted ones; returns false if any mount had to be
// detached, with why naming the last such mount.
bool RealMount::stop(QString& why) {
    for (const auto& ask : beforeUnmount_) ask();
    beforeUnmount_.clear();
    bool clean = true;
    for (qsizetype i = mountPoints_.size() - 1; i >= 0; --i) {
        const QString& mountPoint = mountPoints_[i];
        const QByteArray native = QFile::encodeName(mountPoint);
        // A thread that has just let go of its last file on it may not be quite gone yet.
        int error = 0;
        // Up to 100 tries, 100 ms apart (about ten seconds), while the path is still a mount;
        // stops early on any error other than EBUSY.
        for (int attempt = 0; attempt < 100 && isMountPoint(mountPoint); ++attempt) {
            if (::umount2(native.constData(), 0) == 0) break;
            error = errno;
            if (error != EBUSY) break;
            QThread::msleep(100);
        }
        if (isMountPoint(mountPoint)) {
            ::umount2(native.constData(), MNT_DETACH);  // never left behind
            why = "cannot unmount " + mountPoint + ": " +
                  QString::fromLocal8Bit(std::strerror(error)) + " (detached instead)";
            clean = false;
        }
    }
    // Cleared so that a second stop, such as the destructor's after a failed start, finds nothing
    // left to unmount.
    mountPoints_.clear();
    // The processes end only after every mount point is gone or detached.
    endProcesses();
    endAdoptedProcesses();
    return clean;
}

// Starts the program with the current environment_, no input, and both output channels in
// <logName>.log; returns the process, owned by processes_, or nullptr with why set.
QProcess* RealMount::launch(const QString& program, const QStringList& arguments,
                            const QString& logName, QString& why) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment_);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(path(logName + ".log"));
    process->setStandardInputFile(QProcess::nullDevice());
    // Should the test itself crash, its servers end and its FUSE mounts go with them.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start(program, arguments);
    if (!process->waitForStarted(kReadyMs)) {
        why = "cannot start " + program + ": " + process->errorString();
        return nullptr;
    }
    // Recorded as owned, so endAdoptedProcesses never takes it for an orphan.
    ownedProcesses().insert(process->processId());
    processes_.push_back(std::move(process));
    return processes_.back().get();
}

// Returns the last three non-empty lines of the log joined with " | ", or an empty string when the
// log cannot be read.
QString RealMount::logTail(const QString& logName) const {
    QFile log(path(logName + ".log"));
    if (!log.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromLocal8Bit(log.readAll()).split('\n', Qt::SkipEmptyParts);
    return lines.mid(std::max<qsizetype>(0, lines.size() - 3)).join(QStringLiteral(" | "));
}

// Polls ready until it holds; fails as soon as the watched process has ended, or once kReadyMs has
// passed, with the log's tail in why.
bool RealMount::waitUntil(const std::function<bool()>& ready, QProcess* process,
                          const QString& what, const QString& logName, QString& why) {
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        if (process != nullptr && process->state() == QProcess::NotRunning) {
            why = what + " ended: " + logTail(logName);
            return false;
        }
        if (timer.elapsed() > kReadyMs) {
            why = what + QStringLiteral(" not ready after %1 s: ").arg(kReadyMs / 1000) +
                  logTail(logName);
            return false;
        }
        // waitForFinished serves as a 100 ms pause that returns at once when the process ends.
        if (process != nullptr)
            process->waitForFinished(100);
        else
            QThread::msleep(100);
    }
    return true;
}

void RealMount::endProcesses() {
    // The last started first: a client before its server.
    while (!processes_.empty()) {
        QProcess& process = *processes_.back();
        const qint64 pid = process.processId();
        if (process.state() != QProcess::NotRunning) {
            // SIGTERM first with ten seconds to end, then SIGKILL with five more.
            process.terminate();
            if (!process.waitForFinished(10000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
        // Removed from the shared set even when the process could not be ended.
        ownedProcesses().remove(pid);
        processes_.pop_back();
    }
}

// Children of this process that no live RealMount launched are helpers adopted through the
// subreaper setting: each round sends them SIGTERM, waits up to five seconds for each, then kills
// and reaps any that remain.
void RealMount::endAdoptedProcesses() {
    // An ended one's own children come here in turn: a few rounds.
    for (int round = 0; round < 10; ++round) {
        QList<pid_t> orphans;
        for (const pid_t pid : childrenOfThisProcess())
            if (!ownedProcesses().contains(pid)) orphans << pid;
        // Returns as soon as a round finds no orphans; at most ten rounds run.
        if (orphans.isEmpty()) return;
        for (const pid_t pid : orphans) ::kill(pid, SIGTERM);
        for (const pid_t pid : orphans) {
            if (reaped(pid, 5000)) continue;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
}

}  // namespace kestrama::testing
