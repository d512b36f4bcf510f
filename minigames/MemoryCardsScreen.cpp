#include "minigames/MemoryCardsScreen.h"

#include <algorithm>

#include "engine/audio/SoundClip.h"
#include "engine/core/Log.h"
#include "engine/fsm/GraphFile.h"
#include "engine/fsm/StateMachine.h"
#include "engine/graphics/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/ScreenScaler.h"
#include "engine/ui/UiEvents.h"
#include "minigames/CardScript.h"
#include "minigames/MemoryCardsBanner.h"
#include "minigames/MemoryGameScript.h"
#include "minigames/OwnedTemplates.h"

namespace Tovak::Quadrel {

using engine::Ref;
using engine::SceneObject;
using engine::graphics::Color;
using engine::ui::Image;
using engine::ui::Label;
using engine::ui::ScreenRect;

namespace {

// The screen's palette: a soft sky, deep blue ink, sunny highlights.
const Color kSky{0.86f, 0.93f, 1.0f, 1.0f};
const Color kInk{0.16f, 0.22f, 0.45f, 1.0f};
const Color kBanner{1.0f, 0.84f, 0.25f, 1.0f};

engine::graphics::SpritePtr LoadPicture(const std::filesystem::path& file) {
    auto sprite = engine::graphics::Sprite::FromImageFile(file);
    if (sprite) return *sprite;
    engine::Log::Warning("memory cards: cannot read the picture " + file.filename().string() + ": " + sprite.error());
    return nullptr;
}

ScreenRect& Element(const std::string& name, engine::Transform& parent) { return ScreenRect::Create(name, &parent); }

Label& Text(const std::string& name, engine::Transform& parent, const std::string& text, float size) {
    ScreenRect& rect = Element(name, parent);
    auto& label = rect.sceneObject().Add<Label>();
    label.SetText(text);
    label.SetFontSize(size);
    label.alignment = Label::Anchor::Centre;
    label.SetColor(kInk);
    label.SetHitTarget(false);
    return label;
}

// One card: the card object (what the game moves and flips) and its face, the image that is
// hit by presses and shows the picture or the back.
Ref<SceneObject> CardTemplate(const engine::graphics::SpritePtr& back) {
    Ref<SceneObject> card = SceneObject::CreateTemplateWith<ScreenRect>("Card");
    auto& rect = static_cast<ScreenRect&>(card->transform());
    rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect.SetExtraSize({MemoryCardsScreen::kCardSize, MemoryCardsScreen::kCardSize});
    ScreenRect& face = Element("Face", card->transform());
    face.Fill();
    auto& image = face.sceneObject().Add<Image>();
    image.sprite = back;
    // The flip narrows the card: the picture narrows with it rather than keep its shape.
    image.preserveAspect = false;
    card->Add<CardScript>().childImage = &image;
    return card;
}

}  // namespace

engine::Result<Ref<SceneObject>> MemoryCardsScreen::Build(const MemoryCardsScreenSettings& settings) {
    MemoryCardsBanner::Register();
    const auto flow = settings.contentFolder / "flows" / "memory_cards.json";
    auto graph = engine::fsm::GraphFile::Load(flow);
    if (!graph) return engine::Fail("memory cards: " + graph.error());

    // Under an app's screen the game fills it; on its own it is a canvas of its own.
    ScreenRect& rootRect = ScreenRect::Create("Memory Cards", settings.parent);
    Ref<SceneObject> root = &rootRect.sceneObject();
    if (settings.parent) {
        rootRect.Fill();
    } else {
        auto& scaler = root->Add<engine::ui::ScreenScaler>();
        scaler.mode = engine::ui::ScreenScaler::Mode::FollowScreen;
        scaler.designSize = {1280, 720};
        scaler.heightShare = 0.5f;
        root->Add<engine::ui::Canvas>();
    }
    if (!engine::ui::UiEvents::Current()) SceneObject::Create("UI Events", &root->transform())->Add<engine::ui::UiEvents>();

    ScreenRect& sky = Element("Background", root->transform());
    sky.Fill();
    auto& skyImage = sky.sceneObject().Add<Image>();
    skyImage.SetColor(settings.background.value_or(kSky));
    skyImage.SetHitTarget(false);

    Label& title = Text("Title", root->transform(), "Find the pairs!", 48);
    auto& titleRect = *title.sceneObject().Find<ScreenRect>();
    titleRect.SetAnchors({0, 1}, {1, 1});
    titleRect.SetPivot({0.5f, 1});
    titleRect.SetExtraSize({0, 80});
    titleRect.SetAnchorOffset({0, -12});

    // The game's panel; its first child holds the cards.
    ScreenRect& panel = Element("Game", root->transform());
    panel.Fill({40, 40}, {40, 100});
    Element("Cards", panel.transform()).Fill();

    // The banner: a sunny strip with the line on it; the state machine's action finds the
    // label by the name "Banner" and shows or hides the strip with it. It lies across the title
    // band, above the cards, so that the preview of a level is seen whole.
    ScreenRect& strip = Element("Banner Strip", root->transform());
    strip.SetAnchors({0, 1}, {1, 1});
    strip.SetPivot({0.5f, 1});
    strip.SetExtraSize({0, settings.bannerHeight});
    auto& stripImage = strip.sceneObject().Add<Image>();
    stripImage.SetColor(kBanner);
    stripImage.SetHitTarget(false);
    Label& banner = Text("Banner", strip.transform(), "", settings.bannerHeight > 100 ? 56 : 40);
    banner.sceneObject().Find<ScreenRect>()->Fill();
    strip.sceneObject().Activate(false);

    const auto cards = settings.contentFolder / "pictures" / "cards";
    auto& game = panel.sceneObject().Add<MemoryGameScript>();
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(cards, error))
        if (entry.path().extension() == ".png" && entry.path().stem() != "back") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        if (auto sprite = LoadPicture(file)) game.animalSprites.push_back(sprite);
    game.startSets = settings.startSets;
    game.finalSets = settings.finalSets;
    game.cardPrefabs = CardTemplate(LoadPicture(cards / "back.png"));
    root->Add<OwnedTemplates>().templates = {game.cardPrefabs};
    game.matches = engine::audio::SoundClip::Load((settings.contentFolder / "sounds" / "right.ogg").string());
    game.mismatch = engine::audio::SoundClip::Load((settings.contentFolder / "sounds" / "wrong.ogg").string());
    game.wGap = kGap;
    game.hGap = kGap;
    game.winEvent = "WIN";
    game.nextMatch = "NEXT LEVEL";
    game.eventSystem = engine::ui::UiEvents::Current();

    auto& machine = root->Add<engine::fsm::StateMachine>();
    if (auto used = machine.Use(*graph); !used) return engine::Fail("memory cards: " + used.error());
    game.fsm = &machine;
    return root;
}

}  // namespace Tovak::Quadrel
