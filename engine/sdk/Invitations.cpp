#include "engine/sdk/Invitations.h"

#include <deque>
#include <mutex>
#include <utility>

#include "engine/core/MainThread.h"

namespace engine::sdk {

namespace {
struct State {
    NotificationListener listener;
    int viewsShown = 0;
    std::vector<DeliveredNotification> delivered;

    std::mutex queueMutex;  // guards only the queue: Deliver may come from any thread
    std::deque<DeliveredNotification> queue;
};

State& TheState() {
    static State* state = new State();  // never destroyed, so late deliveries at exit are safe
    return *state;
}

bool TakeFront(DeliveredNotification& out) {
    State& s = TheState();
    std::lock_guard lock(s.queueMutex);
    if (s.queue.empty()) return false;
    out = std::move(s.queue.front());
    s.queue.pop_front();
    return true;
}
}  // namespace

void Invitations::SetNotificationListener(NotificationListener listener) {
    State& s = TheState();
    s.listener = std::move(listener);
    // Notifications that waited for a listener reach it in the next frame.
    if (s.listener) MainThread::Post([] { Pump(); });
}

bool Invitations::HasNotificationListener() { return static_cast<bool>(TheState().listener); }

void Invitations::ShowInvitationsView() { ++TheState().viewsShown; }

int Invitations::InvitationsViewShownCount() { return TheState().viewsShown; }

void Invitations::Deliver(Notification notification, bool wasClicked) {
    State& s = TheState();
    {
        std::lock_guard lock(s.queueMutex);
        s.queue.push_back({std::move(notification), wasClicked, false});
    }
    MainThread::Post([] { Pump(); });
}

std::size_t Invitations::Pump() {
    State& s = TheState();
    std::size_t waiting = PendingCount();
    std::size_t handedOver = 0;
    DeliveredNotification next;
    while (waiting > 0 && s.listener && TakeFront(next)) {
        --waiting;
        // A copy, so a listener that replaces itself is not destroyed while it runs.
        const NotificationListener listener = s.listener;
        next.handled = listener(next.notification, next.wasClicked);
        s.delivered.push_back(std::move(next));
        ++handedOver;
    }
    return handedOver;
}

std::size_t Invitations::PendingCount() {
    State& s = TheState();
    std::lock_guard lock(s.queueMutex);
    return s.queue.size();
}

const std::vector<DeliveredNotification>& Invitations::Delivered() { return TheState().delivered; }

void Invitations::Reset() {
    State& s = TheState();
    s.listener = {};
    s.viewsShown = 0;
    s.delivered.clear();
    std::lock_guard lock(s.queueMutex);
    s.queue.clear();
}

}  // namespace engine::sdk
