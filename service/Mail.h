#pragma once

#include <cstdint>
#include <string>

namespace learning {

// One mail as the service sends it; `link` is also inside `body`.
struct Mail {
    std::string kind;  // "activation" or "password-reset"
    std::string to;
    std::string subject;
    std::string body;
    std::string link;
};

// A mail waiting in the database's queue until the outbox has it.
struct QueuedMail {
    std::int64_t id = 0;
    Mail mail;
};

}  // namespace learning
