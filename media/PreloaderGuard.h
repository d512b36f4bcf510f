#pragma once
// The loading overlay of a screen: it stays up until every download that registered with it
// has reported back. Content components reach it through Instance() and check that it exists,
// so content also loads on screens without one.

#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/video/VideoScreen.h"

class PreloaderGuard : public engine::Component {
public:
    static PreloaderGuard* Instance() { return instance_.Get(); }

    engine::Ref<engine::SceneObject> loaderWithBar;
    engine::Ref<engine::SceneObject> simpleLoader;
    engine::Ref<engine::video::VideoScreen> videoPlayer;  // may be absent
    bool loaded = false;
    // Registered members, one entry per object: completed or still loading. Held by handle,
    // so the entry of a destroyed member never matches a new object at the same address, and
    // a member that is gone counts as completed (it can no longer report).
    std::vector<std::pair<engine::Ref<engine::SceneObject>, bool>> streamDataList;

    // A download started. Registering a member that is already in the table starts its entry
    // over as loading, so its one report still closes the overlay.
    void AddStreamMember(engine::SceneObject& member);
    // A download ended, whether it succeeded or not.
    void UpdateStreamStatus(engine::SceneObject& member);
    bool CheckDict();
    void EnableSimpleLoader();

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    engine::Routine CloseSimpleLoader();
    static engine::Ref<PreloaderGuard> instance_;
};
