/*
 * Runs external commands as child processes started with posix_spawnp, either timing them with
 * their output thrown away or collecting their standard output. A shared spawn helper points the
 * child's standard output at a given descriptor. Callers then reap the child with waitpid,
 * retrying when a signal interrupts it. An abnormal end or an unexpected exit code becomes a
 * std::runtime_error that carries the command line.
 */
#include "anchor_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "measure.h"

extern char** environ;

namespace kestrama::bench {
namespace {

std::string commandLine(const std::vector<std::string>& argv) {
    std::string text;
    // Joins the arguments with single spaces for messages, e.g. {"sync", "-f", "/d"} gives "sync
    // -f /d".
    for (const std::string& arg : argv) text += (text.empty() ? "" : " ") + arg;
    return text;
}

// Starts argv with standard output going to outFd (standard error stays).
pid_t spawn(const std::vector<std::string>& argv, int outFd) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // posix_spawnp takes a null-terminated array of char pointers; the strings stay owned by argv,
    // which outlives the call.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw std::runtime_error("cannot start " + commandLine(argv) + ": " + std::strerror(error));
    return pid;
}

int exitCodeOf(int status, const std::vector<std::string>& argv) {
    if (!WIFEXITED(status)) throw std::runtime_error(commandLine(argv) + " did not exit normally");
    return WEXITSTATUS(status);
}

}  // namespace

double timeTool(const std::vector<std::string>& argv, std::vector<int> expectedExitCodes) {
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The clock starts after /dev/null is opened, so only the child's start, run and reaping are
    // timed.
    const Stopwatch watch;
    const pid_t pid = spawn(argv, devNull);
    int status = 0;
    // Without the retry, a signal during the wait would leave status unset and the child unreaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const double seconds = watch.seconds();
    ::close(devNull);
    const int code = exitCodeOf(status, argv);
    if (std::find(expectedExitCodes.begin(), expectedExitCodes.end(), code) ==
        expectedExitCodes.end())
        throw std::runtime_error(commandLine(argv) + " exited with " + std::to_string(code));
    return seconds;
}

double timeCopyToDisk(const std::vector<std::string>& argv, const std::string& target) {
    return timeTool(argv) + timeTool({"sync", "-f", target});
}

ChildRun runChild(const std::vector<std::string>& argv) {
    ChildRun child;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
    const pid_t pid = spawn(argv, pipeFds[1]);
    ::close(pipeFds[1]);
    char buffer[4096];
    // All output is read before waiting, so a child that fills the pipe cannot block while the
    // parent sits in waitpid.
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        child.output.append(buffer, std::size_t(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Taken after the reap, so it marks the child's end as the parent saw it.
    child.ended = std::chrono::steady_clock::now();
    if (exitCodeOf(status, argv) != 0)
        throw std::runtime_error(commandLine(argv) + " failed:\n" + child.output);
    return child;
}

}  // namespace kestrama::bench
