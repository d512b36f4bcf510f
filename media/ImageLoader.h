#pragma once
// Shows a picture from an address in a UI raw image: downloads it, sizes the element, and
// keeps the screen's loading overlay up until the picture (or the error picture) is shown.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/graphics/Texture.h"
#include "engine/ui/TextureImage.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/ScrollView.h"

class ImageLoader : public engine::Component {
public:
    std::string tempurl;
    bool firstStart = true;
    engine::Ref<engine::ui::TextureImage> rawImage;
    float maxHeight = 0;
    engine::Ref<engine::ui::ScrollView> scrollRect;  // may be absent
    engine::Ref<engine::ui::ScreenRect> content;     // may be absent

    // The built-in picture shown when a download fails: the resource "ImageError", or a drawn
    // cross when the app has none. Loaded once.
    static const engine::graphics::TexturePtr& errorImage();

    const std::string& url() const { return tempurl; }
    void url(const std::string& address);
    const std::string& rurl() const { return tempurl; }
    void rurl(const std::string& address);

protected:
    void OnFirstFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    engine::Routine Download();
    void MakeTransparent();
    void Report();

    engine::RoutineHandle download_;
    bool reportPending_ = false;
};
