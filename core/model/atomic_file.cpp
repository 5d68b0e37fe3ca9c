#include "core/model/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>

namespace tqz {

namespace {

std::string describe_errno(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

constexpr std::string_view kTempChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Whether `name` is a temporary of `target_name`: "." + target_name + "." + six characters
// that mkstemp would pick.
bool is_temporary_of(std::string_view name, std::string_view target_name)
{
    const std::size_t head = target_name.size() + 2;
    if (name.size() != head + 6 || name[0] != '.' || name.substr(1, target_name.size()) != target_name ||
        name[head - 1] != '.')
        return false;
    return name.substr(head).find_first_not_of(kTempChars) == std::string_view::npos;
}

// Temporaries of `target_name` that an earlier save left in `folder` when it was killed
// (between linking and renaming, or anywhere in the write where the file system offers no
// unnamed files). Only regular files of this user go.
void remove_stale_temporaries(const std::filesystem::path& folder, std::string_view target_name)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_temporary_of(name, target_name))
            continue;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlink(it->path().c_str());
    }
}

// The new file while it is written: unnamed (O_TMPFILE) where the file system offers it, so
// that a writer killed at any moment of the write leaves nothing behind; otherwise a named
// temporary beside the target (`named`), which the next save removes if it stays.
struct Temporary {
    int fd = -1;
    std::string named;

    Temporary() = default;
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary()
    {
        if (fd >= 0)
            ::close(fd);
        if (!named.empty())
            ::unlink(named.c_str());
    }
    // Closes the descriptor; false (errno set) when the close reports a failed write.
    bool close()
    {
        const int open_fd = std::exchange(fd, -1);
        return ::close(open_fd) == 0;
    }
};

// Creates the temporary, writes `bytes` with `mode` and flushes them to the disk.
std::optional<std::string> write_temporary(const std::filesystem::path& folder, const std::string& pattern,
                                           mode_t mode, std::string_view bytes, bool unnamed, Temporary& temp)
{
    if (unnamed)
        temp.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (temp.fd < 0) {
        std::string name = pattern;
        temp.fd = ::mkstemp(name.data());
        if (temp.fd < 0)
            return describe_errno("cannot create a temporary file");
        temp.named = std::move(name);
    }
    ::fchmod(temp.fd, mode);
    if (!write_all(temp.fd, bytes) || ::fsync(temp.fd) != 0)
        return describe_errno("cannot write");
    return std::nullopt;
}

// `pattern` with its six trailing X replaced by random characters of mkstemp's kind.
std::string fresh_temporary_name(std::string pattern)
{
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()) << 32};
    for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i)
        pattern[i] = kTempChars[random() % kTempChars.size()];
    return pattern;
}

// Gives the unnamed file on `fd` the name `name`. False (errno set) when the system refuses.
bool link_unnamed(int fd, const std::string& name)
{
    // AT_EMPTY_PATH needs a privilege; the /proc link of the descriptor does not.
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

enum class Placed { done, failed, cannot_link };

// Puts the complete temporary in place of `destination`, so that the target is always the old
// or the new file. A new target gets the unnamed file's link at once. An existing one is
// replaced by a rename, which needs a name: the unnamed file is linked under a temporary name
// first, for the two calls between link and rename.
Placed put_in_place(Temporary& temp, const std::string& pattern, const std::filesystem::path& destination,
                    std::string& failure)
{
    if (temp.named.empty()) {
        struct stat info {};
        if (::lstat(destination.c_str(), &info) != 0 && errno == ENOENT &&
            link_unnamed(temp.fd, destination.string())) {
            temp.close();  // flushed already
            return Placed::done;
        }
        for (int attempt = 0; attempt < 16 && temp.named.empty(); ++attempt) {
            const std::string name = fresh_temporary_name(pattern);
            if (link_unnamed(temp.fd, name))
                temp.named = std::move(name);
            else if (errno != EEXIST)
                return Placed::cannot_link;
        }
        if (temp.named.empty())
            return Placed::cannot_link;
        // Renamed at once: the name exists only between these two calls. (The descriptor is
        // closed afterwards; the data were flushed already.)
        if (::rename(temp.named.c_str(), destination.c_str()) != 0) {
            failure = describe_errno("cannot replace the file");
            return Placed::failed;
        }
        temp.named.clear();
        temp.close();
        return Placed::done;
    }
    if (!temp.close()) {
        failure = describe_errno("cannot write");
        return Placed::failed;
    }
    if (::rename(temp.named.c_str(), destination.c_str()) != 0) {
        failure = describe_errno("cannot replace the file");
        return Placed::failed;
    }
    temp.named.clear();
    return Placed::done;
}

// The file a save through `target` writes: `target` itself, or, when it is a symbolic link,
// what the last link of the chain names, whether that exists yet or not (a relative link
// counts from the folder the link is in). nullopt for a chain that does not end.
std::optional<std::filesystem::path> through_links(const std::filesystem::path& target)
{
    constexpr int kMaxLinks = 40;  // as the kernel follows them
    std::filesystem::path current = target;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        char named[4096];
        const ssize_t length = ::readlink(current.c_str(), named, sizeof named);
        if (length < 0)
            return current;  // no link (or nothing there): the file itself
        if (static_cast<std::size_t>(length) == sizeof named)
            return std::nullopt;
        const std::filesystem::path next(std::string(named, static_cast<std::size_t>(length)));
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> write_file_atomically(const std::filesystem::path& target, std::string_view bytes)
{
    // Write through a symbolic link to the file it names, so the link survives; a link to a
    // file not made yet makes that file.
    const std::optional<std::filesystem::path> resolved = through_links(target);
    if (!resolved)
        return std::string("cannot save through the symbolic link: its chain of links does not end");
    const std::filesystem::path& destination = *resolved;

    // A protected file is the operator's decision; renaming over it would defeat it.
    struct stat target_stat {};
    const bool exists = ::stat(destination.c_str(), &target_stat) == 0;
    if (exists) {
        if (!S_ISREG(target_stat.st_mode))
            return std::string("cannot replace the file: it is not a regular file");
        if ((target_stat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            ::access(destination.c_str(), W_OK) != 0)
            return std::string("cannot replace the file: it is write-protected");
    }

    std::filesystem::path folder = destination.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string target_name = destination.filename().string();
    remove_stale_temporaries(folder, target_name);
    const std::string pattern = (folder / ("." + target_name + ".XXXXXX")).string();

    // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
    mode_t mode = 0;
    if (exists) {
        mode = target_stat.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // An unnamed file first; where it cannot be linked (no /proc, say), a named one.
    Placed placed = Placed::cannot_link;
    for (const bool unnamed : {true, false}) {
        Temporary temp;
        if (auto failure = write_temporary(folder, pattern, mode, bytes, unnamed, temp))
            return failure;
        std::string failure;
        placed = put_in_place(temp, pattern, destination, failure);
        if (placed == Placed::failed)
            return failure;
        if (placed == Placed::done)
            break;
    }
    if (placed != Placed::done)
        return std::string("cannot link the new file");
    // Make the new name itself durable.
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return std::nullopt;
}

namespace {

// Why a file of this kind is not written or read as a file; empty for a regular file.
std::string not_a_file(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISFIFO(mode))
        return "is a named pipe";
    if (S_ISDIR(mode))
        return "is a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device";
    return "is not a regular file";
}

}  // namespace

int open_regular_file_for_writing(const std::filesystem::path& file, std::string* error)
{
    const auto fail = [error](std::string reason) {
        if (error)
            *error = std::move(reason);
        return -1;
    };
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0) {
        if (std::string reason = not_a_file(info.st_mode); !reason.empty())
            return fail(std::move(reason));
    }
    // Non-blocking and without truncation until the descriptor is known to be a regular
    // file: something else may have taken the name since the check.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errno == ENXIO ? "is a named pipe" : std::strerror(errno));
    const auto close_and_fail = [&](std::string reason) {
        ::close(fd);
        return fail(std::move(reason));
    };
    if (::fstat(fd, &info) != 0)
        return close_and_fail(std::strerror(errno));
    if (std::string reason = not_a_file(info.st_mode); !reason.empty())
        return close_and_fail(std::move(reason));
    if (::ftruncate(fd, 0) != 0)
        return close_and_fail(std::strerror(errno));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return close_and_fail(std::strerror(errno));
    return fd;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file, std::string* error)
{
    const auto fail = [error](std::string reason) {
        if (error)
            *error = std::move(reason);
        return std::nullopt;
    };
    // Non-blocking open, so that a FIFO without a writer does not hang here.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(fd);
        return fail(reason);
    }
    if (S_ISDIR(info.st_mode)) {
        ::close(fd);
        return fail("is a folder");
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail("is not a regular file");
    }
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxReadBytes) {
        ::close(fd);
        return fail("is too large (" + std::to_string(info.st_size) + " bytes)");
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const std::string reason = std::string("read error: ") + std::strerror(errno);
            ::close(fd);
            return fail(reason);
        }
        if (got == 0)
            break;
        // A file that grows while it is read stops at the limit too.
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxReadBytes) {
            ::close(fd);
            return fail("is too large");
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

}  // namespace tqz
