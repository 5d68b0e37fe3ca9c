#include "model/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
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
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        if (error)
            *error = "is a folder";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error)
            *error = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        if (error)
            *error = "read error";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace tqz
