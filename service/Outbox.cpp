/*
 * Appends each mail to the file as one line of JSON. The text is built before the lock is taken;
 * opening, writing and closing happen under it, so threads sharing one object do not mix their
 * lines.
 */
#include "service/Outbox.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>

namespace learning {

Outbox::Outbox(std::string path) : path_(std::move(path)) {}

bool Outbox::Send(const Mail& mail) {
    if (path_.empty()) return false;
    nlohmann::ordered_json line{{"kind", mail.kind}, {"to", mail.to}, {"subject", mail.subject},
                                {"link", mail.link}, {"body", mail.body}};
    // Bytes that are not valid UTF-8 are replaced here; the default handler would throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(mutex_);
    // The mails carry reset and activation links: a new outbox is readable by its owner only.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::FILE* file = ::fdopen(fd, "ab");
    if (!file) {
        ::close(fd);
        return false;
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered bytes may fail only at flush or close, so both results count. Each call stands left
    // of && so that it runs even after an earlier failure.
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    return written;
}

}  // namespace learning
