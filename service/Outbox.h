#pragma once
// Where the service "sends" mail: one JSON object per line appended to a file, so that a
// person or a test can read the link a mail would have carried.

#include <mutex>
#include <string>

#include "service/Mail.h"

namespace learning {

class Outbox {
public:
    // An empty path is an outbox that cannot send.
    explicit Outbox(std::string path);

    bool CanSend() const { return !path_.empty(); }
    // Appends the mail; false when it could not be written whole.
    bool Send(const Mail& mail);

private:
    std::string path_;
    std::mutex mutex_;
};

}  // namespace learning
