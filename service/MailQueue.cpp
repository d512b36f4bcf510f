/*
 * Moves mails from the storage queue to the outbox, one by id or all that wait. Both paths read
 * the queue under one mutex and end in SendLocked, which deletes a row only after the outbox took
 * its mail.
 */
#include "service/MailQueue.h"

#include "service/Outbox.h"

namespace learning {

MailQueue::MailQueue(Storage& storage, Outbox& outbox, Log log, Storage::FaultPoint fault)
    : storage_(storage), outbox_(outbox), log_(std::move(log)), fault_(std::move(fault)) {}

// The caller holds mutex_. False means the outbox refused and the row stays queued.
bool MailQueue::SendLocked(const QueuedMail& queued) {
    if (!outbox_.Send(queued.mail)) return false;
    if (fault_) fault_("mail-written");
    auto deleted = storage_.DeleteQueuedMail(queued.id);
    // The outbox has it; a row left behind only means the mail goes once more after a restart.
    if (!deleted && log_) log_("storage failure: " + deleted.detail);
    return true;
}

bool MailQueue::Send(std::int64_t id) {
    std::lock_guard lock(mutex_);
    auto queued = storage_.GetQueuedMail(id);
    if (!queued) {
        if (log_) log_("storage failure: " + queued.detail);
        return false;
    }
    // No row under this id counts as sent, for instance when SendQueued got there first.
    if (!queued.value) return true;
    return SendLocked(*queued.value);
}

void MailQueue::SendQueued() {
    std::lock_guard lock(mutex_);
    auto queued = storage_.QueuedMails();
    if (!queued) {
        if (log_) log_("storage failure: " + queued.detail);
        return;
    }
    std::size_t failed = 0;
    // A refused mail does not stop the rest: with three queued and one refused, failed ends at 1.
    for (const auto& mail : queued.value) failed += SendLocked(mail) ? 0 : 1;
    if (failed && log_) log_(std::to_string(failed) + " queued mails could not be written to the outbox");
}

}  // namespace learning
