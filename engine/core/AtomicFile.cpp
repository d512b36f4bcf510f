#include "engine/core/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace engine {

Status WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    // Every write gets a temporary name of its own: two writers of one file (two processes
    // saving the same settings) would otherwise write into, and rename, each other's half.
    std::string tempName = path.string() + ".tmp.XXXXXX";
    int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) return Fail(std::strerror(errno));
    const std::filesystem::path temp = tempName;
    // mkostemp makes the file private to its owner; the file it replaces keeps the mode it
    // had, and a new one gets the mode the plain way of creating it would give.
    struct stat old {};
    mode_t mode = 0;
    if (::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0644 & ~mask;
    }
    bool written = ::fchmod(fd, mode) == 0;
    std::string why = written ? std::string() : std::strerror(errno);
    size_t done = 0;
    while (written && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
            why = n < 0 ? std::strerror(errno) : "nothing could be written";
            break;
        }
        done += size_t(n);
    }
    // The data must be on disk before the rename makes it the file, or a power cut could leave
    // the name pointing at nothing.
    if (written && ::fsync(fd) != 0) {
        written = false;
        why = std::strerror(errno);
    }
    if (::close(fd) != 0 && written) {
        written = false;
        why = std::strerror(errno);
    }
    std::error_code ec;
    if (!written) {
        std::filesystem::remove(temp, ec);
        return Fail(why);
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::string renameWhy = ec.message();
        std::filesystem::remove(temp, ec);
        return Fail(renameWhy);
    }
    return Ok();
}

}  // namespace engine
