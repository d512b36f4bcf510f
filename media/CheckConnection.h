#pragma once
// Tests the internet connection every 3 seconds, for the whole process, and shows the offline
// notice while it is down. The host it probes is the device's configured probe host.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/sdk/Connectivity.h"

class CheckConnection : public engine::Component {
public:
    static constexpr float kCheckInterval = 3.0f;
    static constexpr float kProbeLimit = 2.0f;

    engine::Ref<engine::SceneObject> errorImage;
    engine::sdk::HostProbePtr ping;
    float pingStartTime = 0;
    bool isInternetAvailable = false;  // true while this watcher shows the offline notice

    void OnStartCheck();
    void InternetIsNotAvailable();
    void InternetAvailable();

protected:
    void OnCreated() override;
    void OnFrame() override;
};
