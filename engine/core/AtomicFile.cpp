#include "engine/core/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace engine {

std::optional<std::string> WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::filesystem::path temp = path;
    temp += ".tmp";
    const std::string tempName = temp.string();
    int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::string(std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // The data must be on disk before the rename makes it the file, or a power cut could leave
    // the name pointing at nothing.
    bool written = done == bytes.size() && ::fsync(fd) == 0;
    std::string why = written ? std::string() : std::strerror(errno);
    if (::close(fd) != 0 && written) {
        written = false;
        why = std::strerror(errno);
    }
    std::error_code ec;
    if (!written) {
        std::filesystem::remove(temp, ec);
        return why;
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::string renameWhy = ec.message();
        std::filesystem::remove(temp, ec);
        return renameWhy;
    }
    return std::nullopt;
}

}  // namespace engine
