// Lessons: a big tile for each lesson video; choosing one plays it, with its sound, through the
// video service, and its end (or the Stop button) brings the tiles back. The music pauses while
// a lesson plays. Which lessons there are comes from screens/lessons.json in the content folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/school/Look.h"
#include "apps/school/ScreenRegistry.h"
#include "apps/school/Session.h"
#include "apps/school/screens/AppScreens.h"
#include "apps/school/screens/GameResults.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Settings.h"
#include "engine/sdk/MusicPlayer.h"
#include "engine/sdk/VideoService.h"
#include "engine/video/VideoScreen.h"

namespace school {

std::filesystem::path ContentFolder();

namespace {

using engine::graphics::Color;
using engine::ui::ScreenRect;

// One lesson as listed in the content. The video id also names the tile and is part of the key
// under which the watched mark is stored, so a changed id starts without a mark.
struct Lesson {
    std::string video;  // the video service's id
    std::string title;
    Color colour;
};

// Matches the palette names exactly, capitals included. An empty or unknown name, such as "teal",
// gives Sky, so a lesson without a colour still gets a tile.
Color ColourNamed(const std::string& name) {
    if (name == "Teal") return Palette::Teal;
    if (name == "Coral") return Palette::Coral;
    if (name == "Sun") return Palette::Sun;
    if (name == "Plum") return Palette::Plum;
    if (name == "Leaf") return Palette::Leaf;
    return Palette::Sky;
}

// The lessons the content lists; entries without a video or a title are left out and logged.
std::vector<Lesson> ReadLessons(const std::filesystem::path& file) {
    std::ifstream in(file);
    // With exceptions switched off, a file that cannot be read or parsed gives a discarded value
    // instead of throwing, and the check below handles it together with a wrong structure.
    const nlohmann::json d = nlohmann::json::parse(in, nullptr, false);
    std::vector<Lesson> lessons;
    // The order counts: the key may only be looked up in an object, and reading a missing key from
    // a constant object is not allowed, so contains has to come before the brackets.
    if (d.is_discarded() || !d.is_object() || !d.contains("lessons") || !d["lessons"].is_array()) {
        engine::Log::Error("lessons: " + file.filename().string() + " is missing or damaged");
        return lessons;
    }
    for (const auto& e : d["lessons"]) {
        // An entry that is not an object has no keys to ask for, so it is read as two empty texts
        // and left out by the check below.
        const std::string video = e.is_object() ? e.value("video", "") : "";
        const std::string title = e.is_object() ? e.value("title", "") : "";
        if (video.empty() || title.empty()) {
            engine::Log::Warning("lessons: an entry without a video or a title is left out");
            continue;
        }
        lessons.push_back({video, title, ColourNamed(e.value("colour", ""))});
    }
    return lessons;
}

// A lesson watched to its end is marked on its tile, per student, in the stored settings.
std::string WatchedKey(const std::string& video) {
    // Slot 2 and video "abc" give "lesson watched 2 abc". The slot is read at the moment of the
    // call, so the mark belongs to whoever is playing then.
    return "lesson watched " + std::to_string(Session::Current().studentSlot) + " " + video;
}

class LessonsScreen : public engine::Component {
public:
    ScreenContext* screen = nullptr;
    std::vector<Lesson> lessons;
    engine::Ref<engine::ui::Label> message;  // says when a lesson could not be played

    void BuildTiles() {
        ScreenRect& root = screen->root();
        const int count = static_cast<int>(lessons.size());
        // Four to a row on a landscape screen, two upright.
        const int most = screen->portrait() ? 2 : 4;
        const int perRow = std::min(count, most);
        const int rows = (count + most - 1) / most;
        constexpr float kWidth = 300, kHeight = 320, kGap = 40;
        for (int i = 0; i < count; ++i) {
            const Lesson& lesson = lessons[static_cast<std::size_t>(i)];
            const int row = i / most, inRow = std::min(perRow, count - row * most);
            const float x = (static_cast<float>(i % most) - static_cast<float>(inRow - 1) / 2.0f) * (kWidth + kGap);
            const float y = -40 - (static_cast<float>(row) - static_cast<float>(rows - 1) / 2.0f) * (kHeight + kGap);
            ScreenRect& tile = Look::Box(root, lesson.video, {0.5f, 0.5f}, {kWidth, kHeight}, {x, y});
            Look::Button(tile, "", lesson.colour).clicked.Add([this, i] { Play(i); });
            // A small screen with a play sign: the tile is a video.
            ScreenRect& art = Look::Box(tile, "picture", {0.5f, 1}, {200, 136}, {0, -100});
            Look::Panel(art, Color::White()).SetHitTarget(false);
            ScreenRect& play = Look::Box(art, "play", {0.5f, 0.5f}, {72, 72}, {6, 0});
            auto& sign = play.sceneObject().Add<engine::ui::Image>();
            sign.sprite = Look::PlaySign();
            sign.SetColor(lesson.colour);
            sign.SetHitTarget(false);
            Look::Text(Look::Element(tile, "name", {0, 0}, {1, 0}, {10, 62}, {-10, 128}), lesson.title, TextSizes::Heading,
                       Color::White());
            if (engine::Settings::GetInt(WatchedKey(lesson.video)) == 1)
                Look::Text(Look::Element(tile, "watched", {0, 0}, {1, 0}, {10, 16}, {-10, 58}), "Watched",
                           TextSizes::Small, Color::White());
            tiles_.emplace_back(tile.sceneObject());
        }
        if (lessons.empty())
            Look::Text(Look::Element(root, "none", {0, 0.3f}, {1, 0.7f}), "The lessons could not be loaded.",
                       TextSizes::Heading, Palette::SoftInk);
    }

    // Plays lesson `index` over the tiles; the tiles come back at its end.
    void Play(int index) {
        if (player_ || index < 0 || index >= static_cast<int>(lessons.size())) return;
        const Lesson& lesson = lessons[static_cast<std::size_t>(index)];
        ScreenRect& root = screen->root();
        // Upright, the player takes the screen's width: a 16:9 picture over the title and Stop.
        const bool upright = screen->portrait();
        ScreenRect& panel = Look::Box(root, "player", {0.5f, 0.5f}, upright ? glm::vec2{690, 560} : glm::vec2{1000, 570},
                                      {0, -60});
        Look::Panel(panel, Palette::Ink);
        ScreenRect& picture = upright ? Look::Box(panel, "video", {0.5f, 1}, {640, 360}, {0, -210})
                                      : Look::Box(panel, "video", {0.5f, 1}, {880, 430}, {0, -240});
        video_ = &picture.sceneObject().Add<engine::ui::Image>();
        video_->preserveAspect = true;
        video_->SetColor(Palette::Ink);  // until the first picture
        video_->SetHitTarget(false);
        Look::Text(Look::Element(panel, "title", {0, 0}, {1, 0}, {40, 20}, {-300, 110}), lesson.title, TextSizes::Heading,
                   Color::White(), engine::ui::Label::Anchor::Left);
        ScreenRect& stop = Look::Box(panel, "stop", {1, 0}, {220, 84}, {-150, 64});
        Look::Button(stop, "Stop", Palette::Coral).clicked.Add([this] { ended_ = true; });
        player_ = panel.sceneObject();
        for (const auto& t : tiles_)
            if (t) t->Activate(false);

        auto shown = engine::sdk::VideoService::Show(lesson.video, picture.sceneObject());
        if (!shown) {
            playing_.clear();
            ended_ = failed_ = true;
            return;
        }
        playing_ = lesson.video;
        engine::video::VideoScreen& screenOfVideo = **shown;
        screenOfVideo.looping = false;
        // The end comes from inside the player's step; the view goes at the next frame.
        screenOfVideo.reachedEnd.Add([this](engine::video::VideoScreen&) {
            watched_ = true;
            ended_ = true;
        });
        screenOfVideo.failed.Add([this](engine::video::VideoScreen&) { ended_ = failed_ = true; });
        videoScreen_ = &screenOfVideo;
        if (engine::sdk::MusicPlayer::State() == engine::sdk::MusicState::Playing) {
            engine::sdk::MusicPlayer::Pause();
            pausedMusic_ = true;
        }
    }

    // Back to the tiles: the player goes, and so does its sound.
    void BackToTiles() {
        // The mark is stored before playing_ is cleared and before the tiles are rebuilt, because
        // both the key and the new tile depend on it. A failed save is only logged.
        if (watched_ && !playing_.empty()) {
            engine::Settings::SetInt(WatchedKey(playing_), 1);
            if (auto saved = engine::Settings::Save(); !saved) engine::Log::Warning("lessons: " + saved.error());
        }
        // The panel goes at once, and the references into it are cleared right after, above all
        // video_, which is a plain pointer.
        if (player_) engine::DestroyNow(*player_);
        player_ = {};
        videoScreen_ = {};
        video_ = nullptr;
        // Has to read failed_ before it is reset below. A lesson that ended normally also clears
        // the message of an earlier failure.
        if (message) message->SetText(failed_ ? "That lesson could not be played. Try another one!" : "");
        playing_.clear();
        ended_ = watched_ = failed_ = false;
        for (const auto& t : tiles_)
            if (t) engine::DestroyNow(*t);
        tiles_.clear();
        BuildTiles();
        ResumeMusic();
    }

protected:
    void OnFrame() override {
        if (!player_) return;
        if (ended_) return BackToTiles();
        // The player makes its picture's texture at the first picture.
        if (videoScreen_ && video_ && videoScreen_->target &&
            (!video_->sprite || video_->sprite->texture() != videoScreen_->target ||
             video_->sprite->rect().width != static_cast<float>(videoScreen_->target->width()) ||
             video_->sprite->rect().height != static_cast<float>(videoScreen_->target->height()))) {
            // Made anew when the player's texture or its size changes. The white tint replaces the
            // dark one, which would otherwise colour the picture.
            video_->sprite = engine::graphics::Sprite::Create(videoScreen_->target);
            video_->SetColor(Color::White());
        }
    }
    // Covers leaving the screen in the middle of a lesson, when BackToTiles does not run.
    void OnDestroyed() override { ResumeMusic(); }

private:
    // Can be called more than once: the flag is dropped at the first call, so the music is resumed
    // once for each pause.
    void ResumeMusic() {
        if (!pausedMusic_) return;
        pausedMusic_ = false;
        engine::sdk::MusicPlayer::Resume();
    }

    std::vector<engine::Ref<engine::SceneObject>> tiles_;
    engine::Ref<engine::SceneObject> player_;
    engine::Ref<engine::video::VideoScreen> videoScreen_;
    engine::ui::Image* video_ = nullptr;  // under player_, gone with it
    std::string playing_;
    bool ended_ = false, watched_ = false, failed_ = false, pausedMusic_ = false;
};

}  // namespace

void RegisterLessonsScreen() {
    ScreenRegistry::Register("lessons", [](ScreenContext& screen) {
        Session::ChooseFirstStudent();
        const std::filesystem::path content = ContentFolder();
        engine::sdk::VideoService::SetVideoFolder((content / "videos").string());
        ScreenRect& root = screen.root();
        Look::Backdrop(root);
        ScreenRect& band = Look::Element(root, "band", {0, 1}, {1, 1}, {0, -124}, {0, 0});
        Look::Panel(band, Palette::Sky, false);
        Look::Text(Look::Element(band, "title", {0, 0}, {1, 1}), "Lessons", TextSizes::Title, Color::White());
        BackButton(root, screen);

        auto& lessons = root.sceneObject().Add<LessonsScreen>();
        lessons.screen = &screen;
        lessons.lessons = ReadLessons(content / "screens" / "lessons.json");
        lessons.message = &Look::Text(Look::Element(root, "message", {0, 0}, {1, 0}, {40, 30}, {-40, 100}), "",
                                      TextSizes::Body, Palette::Error);
        lessons.BuildTiles();
    });
}

void RegisterLeaderboardAndLessonsScreens() {
    RegisterLeaderboardScreen();
    RegisterLessonsScreen();
}

}  // namespace school
