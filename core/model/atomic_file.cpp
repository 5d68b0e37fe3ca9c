#include "model/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

std::optional<std::string> write_file_atomically(const std::filesystem::path& target,
                                                 std::string_view bytes)
{
    // Write through a symbolic link to the file it names, so the link survives.
    std::error_code ec;
    std::filesystem::path destination = target;
    if (std::filesystem::is_symlink(target, ec))
        destination = std::filesystem::weakly_canonical(target, ec);
    if (ec)
        destination = target;

    // A protected file is the operator's decision; renaming over it would defeat it.
    struct stat target_stat {};
    if (::stat(destination.c_str(), &target_stat) == 0) {
        if (!S_ISREG(target_stat.st_mode))
            return std::string("cannot replace the file: it is not a regular file");
        if ((target_stat.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(destination.c_str(), W_OK) != 0)
            return std::string("cannot replace the file: it is write-protected");
    }

    std::filesystem::path folder = destination.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + destination.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return describe_errno("cannot create a temporary file");

    // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
    struct stat old_stat {};
    if (::stat(destination.c_str(), &old_stat) == 0) {
        ::fchmod(fd, old_stat.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
        const std::string reason = describe_errno("cannot write");
        ::close(fd);
        ::unlink(pattern.c_str());
        return reason;
    }
    if (::close(fd) != 0) {
        const std::string reason = describe_errno("cannot write");
        ::unlink(pattern.c_str());
        return reason;
    }
    if (::rename(pattern.c_str(), destination.c_str()) != 0) {
        const std::string reason = describe_errno("cannot replace the file");
        ::unlink(pattern.c_str());
        return reason;
    }
    // Make the rename itself durable.
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return std::nullopt;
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
