/*
 * Each check either reports the connection down at once, when no network is reachable, or starts a
 * probe that OnFrame polls until it finishes or has run for kProbeLimit; the outcome then switches
 * the offline notice.
 */
#include "media/CheckConnection.h"

#include "engine/core/Log.h"
#include "engine/core/Scenes.h"
#include "engine/core/FrameClock.h"

void CheckConnection::OnCreated() {
    engine::Scenes::KeepAcrossLoads(sceneObject());
    OnStartCheck();
    CallEvery([this] { OnStartCheck(); }, kCheckInterval, kCheckInterval);
}

void CheckConnection::OnStartCheck() {
    const bool reachable = engine::sdk::Connectivity::Reach() != engine::sdk::NetworkReach::None;
    engine::Log::Info(std::string("OnStartCheck: ") + (reachable ? "True" : "False"), this);
    if (!reachable) {
        InternetIsNotAvailable();
        return;
    }
    ping = engine::sdk::Connectivity::Probe();
    pingStartTime = engine::FrameClock::Now();
}

void CheckConnection::OnFrame() {
    if (!ping) return;
    if (ping->Finished()) {
        // A probe that finished with a negative round trip counts as unanswered.
        const bool answered = ping->RoundTripMs() >= 0;
        ping.reset();
        if (answered) InternetAvailable();
        else InternetIsNotAvailable();
    } else if (engine::FrameClock::Now() - pingStartTime >= kProbeLimit) {
        ping.reset();
        InternetIsNotAvailable();
    }
}

void CheckConnection::InternetIsNotAvailable() {
    isInternetAvailable = true;
    if (errorImage) errorImage->Activate(true);
}

void CheckConnection::InternetAvailable() {
    // The flag is true while the notice is up, so errorImage is left alone unless this watcher
    // raised it.
    if (!isInternetAvailable) return;
    isInternetAvailable = false;
    if (errorImage) errorImage->Activate(false);
}
