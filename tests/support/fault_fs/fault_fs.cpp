// SPDX-License-Identifier: Apache-2.0
// zembrill-faultfs BACKING MOUNTPOINT CONTROL_FILE [CALL_LOG]
//
// A passthrough file system over BACKING that fails the calls CONTROL_FILE
// names (see fault_rules.hpp), so that tests meet a failing disk at the real
// system-call boundary. It runs in the foreground on one thread: the calls
// reach it one at a time, and the Nth counted call is the same call from one
// run to the next wherever the program asks in a fixed order.
//
// Counted (numbered for `nth`, and logged as "N op path" to CALL_LOG):
// getattr (a lookup is one), readdir (each batch the kernel asks for, the
// last, empty one too), opendir, open, create, read, write, flush (what
// close returns), fsync, fsyncdir, mkdir, rmdir, unlink, rename, link,
// symlink, readlink, chmod, chown, truncate, utimens. Not counted: statfs,
// access, lseek, release and releasedir (the kernel drops their answer).
//
// The kernel's caches are off, so that every call of the program reaches
// this process: no attribute, name or negative caching, direct I/O (a short
// read reaches the program as it was answered), no cached listings.
// A rename or a link matches a rule by either of its paths. What cannot be
// made to fail from here: syncfs, which the kernel answers for a FUSE mount
// without asking the server.
#define FUSE_USE_VERSION 31

#include "fault_rules.hpp"

#include <fuse.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace faultfs {
namespace {

struct State {
    int backing = -1;
    std::string control;
    std::string log_path;
    int log = -1;
    int ready = -1; // written to once the kernel has spoken to us: the mount is there
    struct stat control_seen {};
    bool have_control = false;
    Rules rules;
    std::uint64_t counted = 0; // since the rules last changed
};

State state;

// The path below the backing folder: "" is the root, "." for the *at calls.
std::string relative(const char* path)
{
    if (path == nullptr) {
        return {};
    }
    while (*path == '/') {
        ++path;
    }
    return path;
}

const char* at_name(const std::string& rel)
{
    return rel.empty() ? "." : rel.c_str();
}

void log_line(const std::string& line)
{
    if (state.log >= 0) {
        const std::string text = line + "\n";
        (void)!::write(state.log, text.data(), text.size());
    }
}

// Reads the control file again when another one took its place (a test
// writes it beside and renames it over) or it changed; the count restarts.
void refresh()
{
    struct stat now {};
    const bool there = ::stat(state.control.c_str(), &now) == 0;
    const bool same = there == state.have_control &&
                      (!there || (now.st_ino == state.control_seen.st_ino && now.st_size == state.control_seen.st_size &&
                                  now.st_mtim.tv_sec == state.control_seen.st_mtim.tv_sec &&
                                  now.st_mtim.tv_nsec == state.control_seen.st_mtim.tv_nsec));
    if (same) {
        return;
    }
    state.have_control = there;
    state.control_seen = now;
    std::string text;
    if (there) {
        if (FILE* file = std::fopen(state.control.c_str(), "rb")) {
            char buffer[4096];
            for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
                text.append(buffer, got);
            }
            std::fclose(file);
        }
    }
    state.rules = parse_rules(text);
    state.counted = 0;
    log_line("# rules: " + std::to_string(state.rules.rules.size()));
    for (const std::string& bad : state.rules.bad) {
        log_line("# " + bad);
        std::fprintf(stderr, "zembrill-faultfs: %s\n", bad.c_str());
    }
}

bool op_matches(const Rule& rule, const char* op)
{
    return rule.op == op;
}

// The first rule for this call on this path (or, for two paths, either).
const Rule* rule_for(const char* op, const std::string& path, const std::string& other = {})
{
    for (const Rule& rule : state.rules.rules) {
        if (op_matches(rule, op) && (path_matches(rule.pattern, path) || (!other.empty() && path_matches(rule.pattern, other)))) {
            return &rule;
        }
    }
    return nullptr;
}

// Counts and logs the call; the error it must fail with, or 0. A rule with
// `after` or `short` is the call's own business (a listing, a read, a write).
int fault(const char* op, const std::string& path, const std::string& other = {}, bool counted = true)
{
    refresh();
    if (counted) {
        ++state.counted;
        log_line(std::to_string(state.counted) + " " + op + " " + (path.empty() ? "." : path) +
                 (other.empty() ? "" : " " + other));
        for (const Rule& rule : state.rules.rules) {
            if (rule.op == "nth" && rule.nth == state.counted) {
                return rule.error;
            }
        }
    }
    const Rule* rule = rule_for(op, path, other);
    return rule != nullptr && !rule->after && !rule->short_at ? rule->error : 0;
}

int result(int answer)
{
    return answer < 0 ? -errno : answer;
}

// A folder's entries, read when the listing starts (or starts again), so
// that the kernel's offsets are positions in one list.
struct Listing {
    int fd = -1;
    struct Name {
        std::string name;
        ino_t inode;
        unsigned char type;
    };
    std::vector<Name> names;
};

int read_names(Listing& listing)
{
    const int copy = ::dup(listing.fd);
    if (copy < 0) {
        return -errno;
    }
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        const int error = errno;
        ::close(copy);
        return -error;
    }
    ::rewinddir(stream);
    listing.names.clear();
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        listing.names.push_back({entry->d_name, entry->d_ino, entry->d_type});
    }
    const int error = errno;
    ::closedir(stream);
    return -error;
}

bool is_dot(const std::string& name)
{
    return name == "." || name == "..";
}

void* fs_init(fuse_conn_info* connection, fuse_config* config)
{
    connection->want &= ~static_cast<unsigned>(FUSE_CAP_WRITEBACK_CACHE | FUSE_CAP_CACHE_SYMLINKS);
    config->use_ino = 1;
    config->readdir_ino = 1;
    config->hard_remove = 1; // an open file unlinked is gone, not hidden under another name
    // Paths for the calls on open files too, so that rules find them; an
    // unlinked file's calls come with none.
    config->nullpath_ok = 0;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    config->direct_io = 1;
    config->kernel_cache = 0;
    config->auto_cache = 0;
    if (state.ready >= 0) {
        (void)!::write(state.ready, "y", 1);
        ::close(state.ready);
        state.ready = -1;
    }
    return nullptr;
}

int fs_getattr(const char* path, struct stat* st, fuse_file_info* fi)
{
    const std::string rel = relative(path);
    if (const int error = fault("getattr", rel)) {
        return -error;
    }
    // The kernel hands a handle over for regular files only: a folder's
    // handle here is its listing, never asked through this.
    if (fi != nullptr) {
        return result(::fstat(static_cast<int>(fi->fh), st));
    }
    return result(::fstatat(state.backing, at_name(rel), st, AT_SYMLINK_NOFOLLOW));
}

int fs_readlink(const char* path, char* buffer, std::size_t size)
{
    const std::string rel = relative(path);
    if (const int error = fault("readlink", rel)) {
        return -error;
    }
    const ssize_t got = ::readlinkat(state.backing, at_name(rel), buffer, size - 1);
    if (got < 0) {
        return -errno;
    }
    buffer[got] = '\0';
    return 0;
}

int fs_mkdir(const char* path, mode_t mode)
{
    const std::string rel = relative(path);
    if (const int error = fault("mkdir", rel)) {
        return -error;
    }
    return result(::mkdirat(state.backing, at_name(rel), mode));
}

int fs_unlink(const char* path)
{
    const std::string rel = relative(path);
    if (const int error = fault("unlink", rel)) {
        return -error;
    }
    return result(::unlinkat(state.backing, at_name(rel), 0));
}

int fs_rmdir(const char* path)
{
    const std::string rel = relative(path);
    if (const int error = fault("rmdir", rel)) {
        return -error;
    }
    return result(::unlinkat(state.backing, at_name(rel), AT_REMOVEDIR));
}

int fs_symlink(const char* target, const char* path)
{
    const std::string rel = relative(path);
    if (const int error = fault("symlink", rel)) {
        return -error;
    }
    return result(::symlinkat(target, state.backing, at_name(rel)));
}

int fs_rename(const char* from, const char* to, unsigned int flags)
{
    const std::string rel_from = relative(from);
    const std::string rel_to = relative(to);
    if (const int error = fault("rename", rel_from, rel_to)) {
        return -error;
    }
    return result(::renameat2(state.backing, at_name(rel_from), state.backing, at_name(rel_to), flags));
}

int fs_link(const char* from, const char* to)
{
    const std::string rel_from = relative(from);
    const std::string rel_to = relative(to);
    if (const int error = fault("link", rel_from, rel_to)) {
        return -error;
    }
    return result(::linkat(state.backing, at_name(rel_from), state.backing, at_name(rel_to), 0));
}

int fs_chmod(const char* path, mode_t mode, fuse_file_info* fi)
{
    const std::string rel = relative(path);
    if (const int error = fault("chmod", rel)) {
        return -error;
    }
    if (fi != nullptr) {
        return result(::fchmod(static_cast<int>(fi->fh), mode));
    }
    return result(::fchmodat(state.backing, at_name(rel), mode, 0));
}

int fs_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi)
{
    const std::string rel = relative(path);
    if (const int error = fault("chown", rel)) {
        return -error;
    }
    if (fi != nullptr) {
        return result(::fchown(static_cast<int>(fi->fh), uid, gid));
    }
    return result(::fchownat(state.backing, at_name(rel), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int fs_truncate(const char* path, off_t size, fuse_file_info* fi)
{
    const std::string rel = relative(path);
    if (const int error = fault("truncate", rel)) {
        return -error;
    }
    if (fi != nullptr) {
        return result(::ftruncate(static_cast<int>(fi->fh), size));
    }
    const int fd = ::openat(state.backing, at_name(rel), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return -errno;
    }
    const int answer = result(::ftruncate(fd, size));
    ::close(fd);
    return answer;
}

int fs_utimens(const char* path, const struct timespec times[2], fuse_file_info* fi)
{
    const std::string rel = relative(path);
    if (const int error = fault("utimens", rel)) {
        return -error;
    }
    if (fi != nullptr) {
        return result(::futimens(static_cast<int>(fi->fh), times));
    }
    return result(::utimensat(state.backing, at_name(rel), times, AT_SYMLINK_NOFOLLOW));
}

int fs_open(const char* path, fuse_file_info* fi)
{
    const std::string rel = relative(path);
    if (const int error = fault("open", rel)) {
        return -error;
    }
    const int fd = ::openat(state.backing, at_name(rel), (fi->flags & ~O_NOFOLLOW) | O_CLOEXEC);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = static_cast<std::uint64_t>(fd);
    fi->direct_io = 1;
    fi->keep_cache = 0;
    return 0;
}

int fs_create(const char* path, mode_t mode, fuse_file_info* fi)
{
    const std::string rel = relative(path);
    if (const int error = fault("create", rel)) {
        return -error;
    }
    const int fd = ::openat(state.backing, at_name(rel), fi->flags | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = static_cast<std::uint64_t>(fd);
    fi->direct_io = 1;
    fi->keep_cache = 0;
    return 0;
}

int fs_read(const char* path, char* buffer, std::size_t size, off_t offset, fuse_file_info* fi)
{
    const std::string rel = relative(path);
    if (const int error = fault("read", rel)) {
        return -error;
    }
    const Rule* rule = path != nullptr ? rule_for("read", rel) : nullptr;
    const auto at = static_cast<std::uint64_t>(offset);
    if (rule != nullptr && rule->short_at) {
        // The file ends early: what lies beyond is never read.
        size = at >= *rule->short_at ? 0 : std::min<std::uint64_t>(size, *rule->short_at - at);
    } else if (rule != nullptr && rule->after) {
        if (at >= *rule->after) {
            return -rule->error;
        }
        size = std::min<std::uint64_t>(size, *rule->after - at);
    }
    if (size == 0) {
        return 0;
    }
    const ssize_t got = ::pread(static_cast<int>(fi->fh), buffer, size, offset);
    return got < 0 ? -errno : static_cast<int>(got);
}

int fs_write(const char* path, const char* buffer, std::size_t size, off_t offset, fuse_file_info* fi)
{
    const std::string rel = relative(path);
    if (const int error = fault("write", rel)) {
        return -error;
    }
    const Rule* rule = path != nullptr ? rule_for("write", rel) : nullptr;
    const auto at = static_cast<std::uint64_t>(offset);
    if (rule != nullptr && rule->after) {
        if (at >= *rule->after) {
            return -rule->error;
        }
        size = std::min<std::uint64_t>(size, *rule->after - at);
    }
    const ssize_t put = ::pwrite(static_cast<int>(fi->fh), buffer, size, offset);
    return put < 0 ? -errno : static_cast<int>(put);
}

int fs_statfs(const char* path, struct statvfs* st)
{
    (void)path;
    refresh();
    return result(::fstatvfs(state.backing, st));
}

int fs_flush(const char* path, fuse_file_info* fi)
{
    const std::string rel = relative(path);
    if (const int error = fault("flush", rel)) {
        return -error;
    }
    // What closing the backing file would say, while it stays open until release.
    return result(::close(::dup(static_cast<int>(fi->fh))));
}

int fs_release(const char* path, fuse_file_info* fi)
{
    (void)path;
    ::close(static_cast<int>(fi->fh));
    return 0;
}

int fs_fsync(const char* path, int datasync, fuse_file_info* fi)
{
    const std::string rel = relative(path);
    if (const int error = fault("fsync", rel)) {
        return -error;
    }
    const int fd = static_cast<int>(fi->fh);
    return result(datasync != 0 ? ::fdatasync(fd) : ::fsync(fd));
}

int fs_opendir(const char* path, fuse_file_info* fi)
{
    const std::string rel = relative(path);
    if (const int error = fault("opendir", rel)) {
        return -error;
    }
    auto listing = std::make_unique<Listing>();
    listing->fd = ::openat(state.backing, at_name(rel), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing->fd < 0) {
        return -errno;
    }
    fi->fh = reinterpret_cast<std::uint64_t>(listing.release());
    fi->cache_readdir = 0;
    fi->keep_cache = 0;
    return 0;
}

// Each entry's offset is its place in the list plus one, so the kernel asks
// on from where it stopped and `after=K` breaks the listing after K names
// (dot entries not counted) even when they would all fit in one batch.
int fs_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info* fi,
               fuse_readdir_flags flags)
{
    (void)flags;
    const std::string rel = relative(path);
    if (const int error = fault("readdir", rel)) {
        return -error;
    }
    auto* listing = reinterpret_cast<Listing*>(fi->fh);
    if (offset == 0) {
        if (const int error = read_names(*listing)) {
            return error;
        }
    }
    const Rule* rule = path != nullptr ? rule_for("readdir", rel) : nullptr;
    std::uint64_t names_before = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(offset) && i < listing->names.size(); ++i) {
        names_before += is_dot(listing->names[i].name) ? 0 : 1;
    }
    bool filled = false;
    for (std::size_t i = static_cast<std::size_t>(offset); i < listing->names.size(); ++i) {
        const Listing::Name& name = listing->names[i];
        if (rule != nullptr && rule->after && !is_dot(name.name) && names_before >= *rule->after) {
            // The names so far go to the program; the kernel's next question fails.
            return filled ? 0 : -rule->error;
        }
        struct stat st {};
        st.st_ino = name.inode;
        st.st_mode = static_cast<mode_t>(DTTOIF(name.type));
        if (fill(buffer, name.name.c_str(), &st, static_cast<off_t>(i + 1), static_cast<fuse_fill_dir_flags>(0)) != 0) {
            return 0;
        }
        filled = true;
        names_before += is_dot(name.name) ? 0 : 1;
    }
    return 0;
}

int fs_releasedir(const char* path, fuse_file_info* fi)
{
    (void)path;
    auto* listing = reinterpret_cast<Listing*>(fi->fh);
    ::close(listing->fd);
    delete listing;
    return 0;
}

int fs_fsyncdir(const char* path, int datasync, fuse_file_info* fi)
{
    const std::string rel = relative(path);
    if (const int error = fault("fsyncdir", rel)) {
        return -error;
    }
    const int fd = reinterpret_cast<Listing*>(fi->fh)->fd;
    return result(datasync != 0 ? ::fdatasync(fd) : ::fsync(fd));
}

int fs_access(const char* path, int mask)
{
    const std::string rel = relative(path);
    if (const int error = fault("access", rel, {}, false)) {
        return -error;
    }
    return result(::faccessat(state.backing, at_name(rel), mask, AT_SYMLINK_NOFOLLOW));
}

off_t fs_lseek(const char* path, off_t offset, int whence, fuse_file_info* fi)
{
    (void)path;
    const off_t at = ::lseek(static_cast<int>(fi->fh), offset, whence);
    return at < 0 ? -errno : at;
}

fuse_operations operations()
{
    fuse_operations ops {};
    ops.init = fs_init;
    ops.getattr = fs_getattr;
    ops.readlink = fs_readlink;
    ops.mkdir = fs_mkdir;
    ops.unlink = fs_unlink;
    ops.rmdir = fs_rmdir;
    ops.symlink = fs_symlink;
    ops.rename = fs_rename;
    ops.link = fs_link;
    ops.chmod = fs_chmod;
    ops.chown = fs_chown;
    ops.truncate = fs_truncate;
    ops.utimens = fs_utimens;
    ops.open = fs_open;
    ops.create = fs_create;
    ops.read = fs_read;
    ops.write = fs_write;
    ops.statfs = fs_statfs;
    ops.flush = fs_flush;
    ops.release = fs_release;
    ops.fsync = fs_fsync;
    ops.opendir = fs_opendir;
    ops.readdir = fs_readdir;
    ops.releasedir = fs_releasedir;
    ops.fsyncdir = fs_fsyncdir;
    ops.access = fs_access;
    ops.lseek = fs_lseek;
    return ops;
}

} // namespace
} // namespace faultfs

int main(int argc, char* argv[])
{
    using faultfs::state;
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: zembrill-faultfs BACKING MOUNTPOINT CONTROL_FILE [CALL_LOG]\n");
        return 2;
    }
    state.backing = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (state.backing < 0) {
        std::fprintf(stderr, "zembrill-faultfs: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    char control[PATH_MAX];
    // The control file's path must outlive a change of folder.
    if (::realpath(argv[3], control) != nullptr) {
        state.control = control;
    } else {
        state.control = argv[3];
    }
    if (argc == 5) {
        state.log = ::open(argv[4], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (state.log < 0) {
            std::fprintf(stderr, "zembrill-faultfs: %s: %s\n", argv[4], std::strerror(errno));
            return 1;
        }
    }
    if (const char* ready = std::getenv("ZEMBRILL_FAULTFS_READY_FD")) {
        state.ready = std::atoi(ready);
    }
    faultfs::refresh();
    std::string program = argv[0];
    std::string mountpoint = argv[2];
    std::string foreground = "-f";
    std::string one_thread = "-s";
    std::string options_flag = "-o";
    std::string options = "fsname=zembrill-faultfs,subtype=faultfs";
    char* fuse_argv[] = {program.data(), mountpoint.data(), foreground.data(), one_thread.data(),
                         options_flag.data(), options.data(), nullptr};
    const fuse_operations ops = faultfs::operations();
    return fuse_main(6, fuse_argv, &ops, nullptr);
}
