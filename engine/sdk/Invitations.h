#pragma once
// The social invitations service as the client sees it: a notification listener, the
// invitations view, and notifications that arrive with an action type. The real service lives
// outside the client; this stand-in records what the client asked of it and lets tests and the
// demo play the service's part by delivering notifications.
//
//   engine::sdk::Invitations::SetNotificationListener(&OnNotification);
//   engine::sdk::Invitations::Deliver({"open_profile"});   // any thread
//   engine::Engine::Step(dt);                              // OnNotification runs here

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine::sdk {

struct Notification {
    std::string actionType;  // what the notification asks the app to do, e.g. "open_profile"
};

// Returns whether the app handled the notification.
using NotificationListener = std::function<bool(const Notification& notification, bool wasClicked)>;

struct DeliveredNotification {
    Notification notification;
    bool wasClicked = false;
    bool handled = false;  // what the listener answered
};

class Invitations {
public:
    // The one listener; a new one replaces the old, an empty one removes it. Main thread only.
    static void SetNotificationListener(NotificationListener listener);
    static bool HasNotificationListener();

    // Creates the invitations view and shows it over the app. The stand-in only counts it.
    static void ShowInvitationsView();
    static int InvitationsViewShownCount();

    // Queues a notification from the service; safe from any thread, because the service hands
    // them over on threads of its own. The listener hears it on the main thread: in the
    // poll step of the next frame, or at Pump(). Notifications that arrive while no
    // listener is set wait for one, as they would on a device that is still starting up.
    static void Deliver(Notification notification, bool wasClicked = false);
    // Hands the waiting notifications to the listener now, oldest first; returns how many.
    // Notifications delivered by the listener itself wait for the next pump.
    static std::size_t Pump();
    static std::size_t PendingCount();
    // What the listener was given and answered, oldest first. Main thread only.
    static const std::vector<DeliveredNotification>& Delivered();

    // Forgets the listener, the queue and the records.
    static void Reset();
};

}  // namespace engine::sdk
