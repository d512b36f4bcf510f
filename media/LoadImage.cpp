#include "media/LoadImage.h"

#include <filesystem>

#include "engine/camera/SpriteDrawing.h"
#include "engine/core/Log.h"
#include "engine/core/Scenes.h"
#include "engine/graphics/Sprite.h"
#include "engine/sdk/Connectivity.h"
#include "engine/web/Request.h"
#include "media/PictureCache.h"

engine::Ref<LoadImage> LoadImage::loadImageObject;
bool LoadImage::onloadImage = false;

void LoadImage::loadSpriteToObject(const std::string& address, engine::SceneObject& target) {
    if (!loadImageObject) {
        auto manager = engine::SceneObject::Create("LoadImageManager");
        // Made on demand for the whole process, so a scene change does not end it mid-download.
        engine::Scenes::KeepAcrossLoads(*manager);
        loadImageObject = &manager->Add<LoadImage>();
    }
    loadImageObject->loadSpriteImage(address, target);
}

void LoadImage::OnFirstFrame() {
    // A loader placed in a scene becomes the shared one only if none is registered yet.
    if (!loadImageObject) loadImageObject = this;
}

void LoadImage::loadSpriteImage(std::string address, engine::SceneObject& target) {
    // A request made while another picture loads is dropped, not queued, and the caller is not
    // told.
    if (onloadImage) return;
    if (address.empty()) address = URL;
    if (!sceneObject().IsActive()) {
        engine::Log::Warning("The picture loader is hidden and cannot load " + address, this);
        return;
    }
    onloadImage = true;
    // Marks this loader as the one that raised the shared flag. Both are set before the routine
    // starts, so Settle finds them however soon it ends.
    running_ = true;
    // The routine outlives this call, so it owns its address and holds a Ref to the target, which
    // may be destroyed before the picture arrives.
    StartRoutine(Fetch(std::move(address), engine::Ref<engine::SceneObject>(target)));
}

void LoadImage::Settle() {
    // Only the loader that raised the flag lowers it; an idle one being hidden must not release
    // another's download. Calling this twice does no harm.
    if (running_) onloadImage = false;
    running_ = false;
}

// A loader that stops (hidden or destroyed) ends its download, which must not leave the
// process-wide busy flag set for ever. Disabling the component alone leaves its download
// running, and the flag with it, so that no second download starts meanwhile.
void LoadImage::OnDisabled() {
    if (!sceneObject().IsActive()) Settle();
}
void LoadImage::OnDestroyed() {
    Settle();
    if (loadImageObject.Get() == this) loadImageObject.Reset();
}

engine::Routine LoadImage::Fetch(std::string address, engine::Ref<engine::SceneObject> target) {
    if (const auto cached = PictureCache::Find(address)) {
        URL = PictureCache::FileAddress(*cached);
        engine::Log::Info("load progress from local path", this);
        auto local = engine::web::Request::LoadTextureFile(URL);
        co_await local;
        if (local.Succeeded()) {
            engine::Log::Info("load succes from loacal path", this);
            Show(local.Texture(), target.Get());
            co_return;
        }
        // A damaged file is fetched again rather than shown.
        engine::Log::Warning("The cached picture " + cached->string() + " cannot be read (" + local.Error() +
                                 "); downloading it again",
                             this);
        PictureCache::Discard(*cached);
    }

    if (engine::sdk::Connectivity::Reach() == engine::sdk::NetworkReach::None) {
        engine::Log::Info("No Connection Internet", this);
        co_await engine::NextFrame{};
        Settle();
        co_return;
    }

    engine::Log::Info("Download image on progress", this);
    auto download = engine::web::Request::GetTexture(address);
    co_await download;
    // An error page or a body that is no picture is a failed download, kept out of the cache.
    if (download.Failed() || download.Bytes().empty()) {
        engine::Log::Warning("Download failed: " + address + " (" + download.Error() + ")", this);
        Settle();
        co_return;
    }
    engine::Log::Info("Download Succes", this);
    if (const auto stored = PictureCache::Store(address, download.Bytes()); !stored)
        engine::Log::Warning("The picture could not be cached: " + stored.error(), this);
    Show(download.Texture(), target.Get());
}

void LoadImage::Show(const engine::graphics::TexturePtr& texture, engine::SceneObject* target) {
    auto* renderer = target ? target->Find<engine::camera::SpriteDrawing>() : nullptr;
    if (renderer) {
        renderer->sprite = engine::graphics::Sprite::Create(texture, {0.5f, 0.5f});
    } else {
        engine::Log::Warning("The picture has no sprite renderer to go on", this);
    }
    Settle();
}
