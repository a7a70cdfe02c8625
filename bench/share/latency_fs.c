// A network share for the benchmark: a passthrough of one folder that waits a fixed time
// before it answers each request, as a round trip to a file server would, and counts the
// requests. Like a network client it caches attributes for a second and lists folders
// with their attributes (readdirplus). Many requests may wait at once, on threads of their
// own, as they would on the wire.
//
//   kestrama_latency_fs --source=DIR --latency-us=N MOUNTPOINT [-f] [-o max_threads=N]
//
// Reading MOUNTPOINT/.requests gives the number of requests so far; then, a line each, the
// fsync requests for files and those for folders among them (what a client sends to have
// data or names on the server's disk; a flush comes with every close and is not one); then
// one line per kind of request. The name is not listed and reading it is not counted.
#define FUSE_USE_VERSION 35
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static const char kCounterName[] = "/.requests";

static struct {
    char* source;
    unsigned latency_us;
    int source_fd;
    atomic_ulong requests;
    atomic_ulong file_fsyncs;
    atomic_ulong folder_fsyncs;
    atomic_ulong by_operation[32];
} share;

// The operations by name, for the breakdown after the total.
static const char* operation_names[32];

// Set while a listing answers with attributes: the library then looks each name up
// through getattr, which is part of the same answer, not a request of its own.
static __thread int listing;

static const struct fuse_opt options[] = {
    {"--source=%s", offsetof(__typeof__(share), source), 0},
    {"--latency-us=%u", offsetof(__typeof__(share), latency_us), 0},
    FUSE_OPT_END};

// One request reaches the server: count it and wait out the round trip.
#define round_trip() round_trip_of(__func__)
static void round_trip_of(const char* operation) {
    atomic_fetch_add(&share.requests, 1);
    for (int i = 0; i < 32; ++i) {
        if (operation_names[i] == operation) {
            atomic_fetch_add(&share.by_operation[i], 1);
            break;
        }
        if (operation_names[i] == NULL) {
            // Names are static strings, so their addresses tell them apart; a race here
            // at worst counts one request under a second slot of the same name.
            operation_names[i] = operation;
            atomic_fetch_add(&share.by_operation[i], 1);
            break;
        }
    }
    if (share.latency_us == 0) return;
    struct timespec wait = {share.latency_us / 1000000, (long)(share.latency_us % 1000000) * 1000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// The path below the source folder: fuse gives "/a/b", the *at calls want "a/b" or ".".
static const char* relative(const char* path) {
    while (*path == '/') ++path;
    return *path ? path : ".";
}

static int is_counter(const char* path) {
    return strcmp(path, kCounterName) == 0;
}

static int fail(void) {
    return -errno;
}

static void* share_init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    cfg->use_ino = 1;
    cfg->attr_timeout = 1.0;
    cfg->entry_timeout = 1.0;
    cfg->negative_timeout = 0.0;
    cfg->kernel_cache = 0;
    return NULL;
}

static int share_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    if (is_counter(path)) {
        memset(st, 0, sizeof *st);
        st->st_mode = S_IFREG | 0444;
        st->st_nlink = 1;
        st->st_size = 2048;
        return 0;
    }
    if (!listing) round_trip();
    int rc = fi ? fstat((int)fi->fh, st)
                : fstatat(share.source_fd, relative(path), st, AT_SYMLINK_NOFOLLOW);
    return rc == 0 ? 0 : fail();
}

static int share_readlink(const char* path, char* buf, size_t size) {
    round_trip();
    ssize_t n = readlinkat(share.source_fd, relative(path), buf, size - 1);
    if (n < 0) return fail();
    buf[n] = '\0';
    return 0;
}

static int share_mkdir(const char* path, mode_t mode) {
    round_trip();
    return mkdirat(share.source_fd, relative(path), mode) == 0 ? 0 : fail();
}

static int share_unlink(const char* path) {
    round_trip();
    return unlinkat(share.source_fd, relative(path), 0) == 0 ? 0 : fail();
}

static int share_rmdir(const char* path) {
    round_trip();
    return unlinkat(share.source_fd, relative(path), AT_REMOVEDIR) == 0 ? 0 : fail();
}

static int share_symlink(const char* target, const char* path) {
    round_trip();
    return symlinkat(target, share.source_fd, relative(path)) == 0 ? 0 : fail();
}

static int share_rename(const char* from, const char* to, unsigned int flags) {
    round_trip();
    return renameat2(share.source_fd, relative(from), share.source_fd, relative(to), flags) == 0
               ? 0
               : fail();
}

static int share_link(const char* from, const char* to) {
    round_trip();
    return linkat(share.source_fd, relative(from), share.source_fd, relative(to), 0) == 0
               ? 0
               : fail();
}

static int share_chmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
    round_trip();
    int rc = fi ? fchmod((int)fi->fh, mode) : fchmodat(share.source_fd, relative(path), mode, 0);
    return rc == 0 ? 0 : fail();
}

static int share_chown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi) {
    round_trip();
    int rc = fi ? fchown((int)fi->fh, uid, gid)
                : fchownat(share.source_fd, relative(path), uid, gid, AT_SYMLINK_NOFOLLOW);
    return rc == 0 ? 0 : fail();
}

static int share_truncate(const char* path, off_t size, struct fuse_file_info* fi) {
    round_trip();
    if (fi) return ftruncate((int)fi->fh, size) == 0 ? 0 : fail();
    int fd = openat(share.source_fd, relative(path), O_WRONLY | O_NOFOLLOW);
    if (fd < 0) return fail();
    int rc = ftruncate(fd, size) == 0 ? 0 : fail();
    close(fd);
    return rc;
}

static int share_utimens(const char* path, const struct timespec tv[2],
                         struct fuse_file_info* fi) {
    round_trip();
    int rc = fi ? futimens((int)fi->fh, tv)
                : utimensat(share.source_fd, relative(path), tv, AT_SYMLINK_NOFOLLOW);
    return rc == 0 ? 0 : fail();
}

static int share_open(const char* path, struct fuse_file_info* fi) {
    if (is_counter(path)) {
        if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
        fi->direct_io = 1;
        fi->fh = (uint64_t)-1;
        return 0;
    }
    round_trip();
    int fd = openat(share.source_fd, relative(path), fi->flags & ~O_NOFOLLOW);
    if (fd < 0) return fail();
    fi->fh = (uint64_t)fd;
    return 0;
}

static int share_create(const char* path, mode_t mode, struct fuse_file_info* fi) {
    round_trip();
    int fd = openat(share.source_fd, relative(path), fi->flags, mode);
    if (fd < 0) return fail();
    fi->fh = (uint64_t)fd;
    return 0;
}

static int share_read(const char* path, char* buf, size_t size, off_t offset,
                      struct fuse_file_info* fi) {
    if (is_counter(path)) {
        char text[2048];
        int length = snprintf(text, sizeof text, "%lu\n%lu\n%lu\n", atomic_load(&share.requests),
                              atomic_load(&share.file_fsyncs), atomic_load(&share.folder_fsyncs));
        for (int i = 0; i < 32 && operation_names[i] && length < (int)sizeof text - 64; ++i)
            length += snprintf(text + length, sizeof text - (size_t)length, "%s %lu\n",
                               operation_names[i] + 6, atomic_load(&share.by_operation[i]));
        if (offset >= length) return 0;
        size_t n = (size_t)(length - offset) < size ? (size_t)(length - offset) : size;
        memcpy(buf, text + offset, n);
        return (int)n;
    }
    round_trip();
    ssize_t n = pread((int)fi->fh, buf, size, offset);
    return n < 0 ? fail() : (int)n;
}

static int share_write(const char* path, const char* buf, size_t size, off_t offset,
                       struct fuse_file_info* fi) {
    (void)path;
    round_trip();
    ssize_t n = pwrite((int)fi->fh, buf, size, offset);
    return n < 0 ? fail() : (int)n;
}

static int share_statfs(const char* path, struct statvfs* st) {
    (void)path;
    round_trip();
    return fstatvfs(share.source_fd, st) == 0 ? 0 : fail();
}

static int share_flush(const char* path, struct fuse_file_info* fi) {
    if (is_counter(path)) return 0;
    (void)fi;
    round_trip();
    return 0;
}

static int share_release(const char* path, struct fuse_file_info* fi) {
    if (is_counter(path)) return 0;
    round_trip();
    close((int)fi->fh);
    return 0;
}

static int flush_to_disk(atomic_ulong* count, int fd, int datasync) {
    atomic_fetch_add(count, 1);
    int rc = datasync ? fdatasync(fd) : fsync(fd);
    return rc == 0 ? 0 : fail();
}

static int share_fsync(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)path;
    round_trip();
    return flush_to_disk(&share.file_fsyncs, (int)fi->fh, datasync);
}

static int share_opendir(const char* path, struct fuse_file_info* fi) {
    round_trip();
    int fd = openat(share.source_fd, relative(path), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return fail();
    DIR* dir = fdopendir(fd);
    if (!dir) {
        int error = errno;
        close(fd);
        return -error;
    }
    fi->fh = (uint64_t)(uintptr_t)dir;
    return 0;
}

// Each name with its attributes, so that the client needs no request per name.
static int share_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset,
                         struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)path;
    round_trip();
    DIR* dir = (DIR*)(uintptr_t)fi->fh;
    if (offset == 0)
        rewinddir(dir);
    else
        seekdir(dir, offset);
    listing = 1;
    for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
        struct stat st;
        memset(&st, 0, sizeof st);
        enum fuse_fill_dir_flags fill_flags = 0;
        if ((flags & FUSE_READDIR_PLUS) &&
            fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            fill_flags = FUSE_FILL_DIR_PLUS;
        } else {
            st.st_ino = entry->d_ino;
            st.st_mode = (mode_t)DTTOIF(entry->d_type);
        }
        if (fill(buf, entry->d_name, &st, telldir(dir), fill_flags)) break;
    }
    listing = 0;
    return 0;
}

static int share_releasedir(const char* path, struct fuse_file_info* fi) {
    (void)path;
    round_trip();
    closedir((DIR*)(uintptr_t)fi->fh);
    return 0;
}

// Unanswered, the client would stop sending a folder's fsync after the first: none counted.
static int share_fsyncdir(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)path;
    round_trip();
    return flush_to_disk(&share.folder_fsyncs, dirfd((DIR*)(uintptr_t)fi->fh), datasync);
}

static int share_access(const char* path, int mask) {
    if (is_counter(path)) return 0;
    round_trip();
    return faccessat(share.source_fd, relative(path), mask, AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                       : fail();
}

static const struct fuse_operations operations = {
    .init = share_init,
    .getattr = share_getattr,
    .readlink = share_readlink,
    .mkdir = share_mkdir,
    .unlink = share_unlink,
    .rmdir = share_rmdir,
    .symlink = share_symlink,
    .rename = share_rename,
    .link = share_link,
    .chmod = share_chmod,
    .chown = share_chown,
    .truncate = share_truncate,
    .utimens = share_utimens,
    .open = share_open,
    .create = share_create,
    .read = share_read,
    .write = share_write,
    .statfs = share_statfs,
    .flush = share_flush,
    .release = share_release,
    .fsync = share_fsync,
    .opendir = share_opendir,
    .readdir = share_readdir,
    .releasedir = share_releasedir,
    .fsyncdir = share_fsyncdir,
    .access = share_access,
};

int main(int argc, char* argv[]) {
    struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &share, options, NULL) != 0) return 2;
    if (!share.source) {
        fputs("usage: kestrama_latency_fs --source=DIR --latency-us=N MOUNTPOINT [fuse options]\n",
              stderr);
        return 2;
    }
    share.source_fd = open(share.source, O_RDONLY | O_DIRECTORY);
    if (share.source_fd < 0) {
        perror(share.source);
        return 2;
    }
    umask(0);
    int rc = fuse_main(args.argc, args.argv, &operations, NULL);
    fuse_opt_free_args(&args);
    return rc;
}
