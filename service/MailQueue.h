#pragma once
// Hands queued mails to the outbox. A mail is taken out of the database's queue only once
// the outbox has it, so a crash in between sends it again on the next start rather than
// never.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "service/Storage.h"

namespace learning {

class Outbox;

class MailQueue {
public:
    using Log = std::function<void(const std::string&)>;
    MailQueue(Storage& storage, Outbox& outbox, Log log, Storage::FaultPoint fault = {});

    // Sends one queued mail; true when the outbox has it (also when it was sent already).
    bool Send(std::int64_t id);
    // Sends whatever is still queued (after a restart); says in the log what could not go.
    void SendQueued();

private:
    bool SendLocked(const QueuedMail& mail);

    Storage& storage_;
    Outbox& outbox_;
    Log log_;
    Storage::FaultPoint fault_;
    // Two senders of one mail would both append it.
    std::mutex mutex_;
};

}  // namespace learning
