/*
 * Downloads the picture for the current address in a routine and puts it, or the error picture, on
 * the raw image, which is transparent until then. An address set through url() before the first
 * frame is only stored, and OnFirstFrame starts its load. A new download first stops one still
 * running. Starting one registers the object with PreloaderGuard, and Report answers that
 * registration once, when the routine ends or the object is hidden or destroyed.
 */
#include "media/ImageLoader.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/web/Request.h"
#include "media/PreloaderGuard.h"

const engine::graphics::TexturePtr& ImageLoader::errorImage() {
    // Built on the first call and shared by all loaders; a missing or undecodable resource falls
    // through to the drawn cross.
    static const engine::graphics::TexturePtr picture = [] {
        if (const auto bytes = engine::Resources::LoadBytes("ImageError")) {
            auto decoded = engine::graphics::Texture::FromImage(*bytes);
            if (decoded) return std::move(decoded).value();
            engine::Log::Warning("The error picture cannot be read: " + decoded.error());
        }
        // A red cross on white, so that a failed picture is plain to see.
        auto drawn = std::make_shared<engine::graphics::Texture>(64, 64);
        drawn->Fill({255, 255, 255, 255});
        for (int i = 0; i < 64; ++i) {
            for (int w = -2; w <= 2; ++w) {
                drawn->SetPixel(i + w, i, engine::graphics::Color32{200, 30, 30, 255});
                drawn->SetPixel(63 - i + w, i, engine::graphics::Color32{200, 30, 30, 255});
            }
        }
        return drawn;
    }();
    return picture;
}

void ImageLoader::url(const std::string& address) {
    if (address == tempurl) return;
    if (firstStart) {
        tempurl = address;
        return;
    }
    rurl(address);
}

void ImageLoader::rurl(const std::string& address) {
    if (address == tempurl) return;
    tempurl = address;
    if (!IsRunning()) SetEnabled(true);
    MakeTransparent();
    // Without a running component or with an empty address, the new value is only stored and no
    // download starts.
    if (!IsRunning() || tempurl.empty()) return;

    engine::Log::Info("Load url: " + tempurl, this);
    // A download still running is for an address no longer wanted; its picture must not land
    // over this one. The overlay entry stays and is reported by the new download.
    if (download_.IsRunning()) StopRoutine(download_);
    if (auto* guard = PreloaderGuard::Instance()) guard->AddStreamMember(sceneObject());
    reportPending_ = true;
    download_ = StartRoutine(Download());
}

void ImageLoader::OnFirstFrame() {
    MakeTransparent();
    if (!tempurl.empty()) {
        const std::string saved = std::move(tempurl);
        // Cleared first, since rurl ignores an address equal to tempurl. It is called directly
        // because url() would only store the address while firstStart is still set.
        tempurl.clear();
        rurl(saved);
    }
    firstStart = false;
}

void ImageLoader::MakeTransparent() {
    if (!rawImage) return;
    auto colour = rawImage->color();
    colour.a = 0;
    rawImage->SetColor(colour);
}

engine::Routine ImageLoader::Download() {
    auto request = engine::web::Request::GetTexture(tempurl);
    co_await request;
    // Makes the element opaque again for the loaded and the error picture alike.
    if (rawImage) rawImage->SetColor(engine::graphics::Color::White());
    if (request.Failed()) {
        engine::Log::Warning("The picture " + request.Url() + " could not be loaded: " + request.Error(), this);
        if (rawImage) rawImage->texture = errorImage();
    } else {
        const auto& texture = request.Texture();
        if (rawImage) rawImage->texture = texture;
        auto* rect = rawImage ? rawImage->rect() : nullptr;
        if (maxHeight > 0 && rect) {
            const glm::vec2 size = rect->size();
            // Scales the element's present size, not the texture's: 200 by 100 with maxHeight 50
            // becomes 100 by 50.
            if (size.y > 0) rect->SetSize({maxHeight / size.y * size.x, maxHeight});
        } else if (maxHeight <= 0 && scrollRect && content && texture->width() > 0) {
            const glm::vec2 size = content->size();
            // Keeps the content's width and takes the height from the picture's proportions: width
            // 300 with a 600 by 400 texture gives height 200.
            content->SetSize({size.x, size.x / static_cast<float>(texture->width()) * static_cast<float>(texture->height())});
            co_await engine::Seconds(0.5f);
            // Checked again because the scroll view may have gone during the wait. The overlay is
            // told only after this step.
            if (scrollRect) scrollRect->SetVerticalPosition(1);
        }
    }
    Report();
}

void ImageLoader::Report() {
    // The flag keeps the routine's end and a later hide or destroy from reporting the same
    // download twice.
    if (!reportPending_) return;
    reportPending_ = false;
    if (auto* guard = PreloaderGuard::Instance()) guard->UpdateStreamStatus(sceneObject());
}

// Hiding the element ends its download; the overlay must not wait for it.
void ImageLoader::OnDisabled() {
    if (!sceneObject().IsActive()) Report();
}

void ImageLoader::OnDestroyed() { Report(); }
