#pragma once
// Puts a downloaded picture, as a sprite, on a scene object's sprite renderer. One download at
// a time for the whole process; each picture is kept in the picture cache, so it is read from
// there next time instead of downloaded again.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Texture.h"

class LoadImage : public engine::Component {
public:
    std::string URL;  // used when a request gives no address

    static engine::Ref<LoadImage> loadImageObject;
    static bool onloadImage;

    static bool IsReady() { return !onloadImage; }

    // Shows the picture on the target's sprite renderer, making the process-wide loader first
    // when there is none. Dropped while a download runs: callers check IsReady() first.
    static void loadSpriteToObject(const std::string& address, engine::SceneObject& target);
    void loadSpriteImage(std::string address, engine::SceneObject& target);

protected:
    void OnFirstFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    engine::Routine Fetch(std::string address, engine::Ref<engine::SceneObject> target);
    void Show(const engine::graphics::TexturePtr& texture, engine::SceneObject* target);
    void Settle();

    bool running_ = false;  // this loader's download holds the busy flag
};
