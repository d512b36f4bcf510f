/*
 * Prepares the demo's data folder and the two secrets kept in it. Open makes the folders first,
 * notes whether a service database is already there, then gets each secret through Kept, which
 * reads its file or has Create write a freshly generated value. Failures travel up as Results, and
 * Open stops at the first one.
 */
#include "apps/school-demo/DemoFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace demo {

namespace {

std::string Why(const std::filesystem::path& path, int error) {
    return path.string() + ": " + std::strerror(error);
}

// The folder and whatever it contains belong to the user alone when the demo makes it.
engine::Result<void> MakeFolder(const std::filesystem::path& path) {
    std::error_code error;
    // A folder that already exists is accepted as it stands, with its permissions untouched.
    if (std::filesystem::is_directory(path, error)) return {};
    if (!std::filesystem::create_directories(path, error) && error) return engine::Fail(path.string() + ": " + error.message());
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
    if (error) return engine::Fail(path.string() + ": " + error.message());
    return {};
}

// For " ab\n" the first kept position is 1 and the last is 2, so 2 - 1 + 1 = 2 characters remain.
// Text made of blanks alone gives an empty string.
std::string Trimmed(std::string text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

engine::Result<std::string> Generate(size_t bytes) {
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0) return engine::Fail("the random source cannot be opened");
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a closing zero: 32 bytes need 65 characters, and pop_back below
    // leaves the 64 digits.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
    sodium_memzero(raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

engine::Result<std::string> Create(const std::filesystem::path& path, size_t bytes) {
    auto value = Generate(bytes);
    if (!value) return value;
    // O_EXCL: two demos starting at once must not both write a secret.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return engine::Fail(Why(path, errno));
    const std::string line = *value + "\n";
    const ssize_t written = ::write(fd, line.data(), line.size());
    // Saved at once, because close may change errno.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    // A partly written file must not stay, or the next run would take the cut-off value for the
    // secret. A short write sets no errno, so it is reported as EIO.
    if (written != static_cast<ssize_t>(line.size()) || !closed) {
        ::unlink(path.c_str());
        return engine::Fail(Why(path, written < 0 ? writeError : EIO));
    }
    return value;
}

// Reads the secret kept in `path`, or makes one of `bytes` random bytes (hexadecimal) when
// the file is not there yet.
engine::Result<std::string> Kept(const std::filesystem::path& path, size_t bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file leads to a new secret; any other error, such as a denied permission,
        // is reported and the file left alone.
        if (errno == ENOENT) return Create(path, bytes);
        return engine::Fail(Why(path, errno));
    }
    struct stat info {};
    // The check asks the open descriptor, not the path, so it applies to the very file that is
    // read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return engine::Fail(path.string() + " is not a plain file");
    }
    // A secret others could read is no secret; the file is made private again.
    if ((info.st_mode & 077) != 0) ::fchmod(fd, 0600);
    std::string text;
    char buffer[512];
    ssize_t got = 0;
    // The loop stops once the text passes this limit, so at most 4096 + 512 = 4608 bytes are held,
    // however large the file is.
    constexpr size_t kLongest = 4096;
    while (text.size() <= kLongest && (got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(got));
    const int readError = errno;
    ::close(fd);
    if (got < 0) return engine::Fail(Why(path, readError));
    text = Trimmed(std::move(text));
    // After trimming, a line break can only stand between two pieces of text, so the file holds
    // more than one line.
    if (text.empty() || text.size() > kLongest || text.find('\n') != std::string::npos)
        return engine::Fail(path.string() + " does not hold one secret; delete it and the demo makes a new one");
    return text;
}

}  // namespace

engine::Result<DemoFolder> DemoFolder::Open(std::filesystem::path root) {
    DemoFolder folder;
    folder.root_ = std::move(root);
    if (auto made = MakeFolder(folder.root_); !made) return made.failure();
    if (auto made = MakeFolder(folder.ClientFolder()); !made) return made.failure();
    std::error_code error;
    folder.isNew_ = !std::filesystem::exists(folder.ServiceDatabase(), error);

    // 32 random bytes become 64 hexadecimal digits, and the password's 18 bytes become 36.
    auto secret = Kept(folder.SecretFile(), 32);
    if (!secret) return secret.failure();
    folder.secret_ = std::move(*secret);
    auto password = Kept(folder.PasswordFile(), 18);
    if (!password) return password.failure();
    folder.password_ = std::move(*password);
    return folder;
}

}  // namespace demo
