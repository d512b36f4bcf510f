/*
 * Builds the leaderboard screen from a JSON description: a root element, a background, a heading,
 * a list box with captions, and a state machine that is handed the list and the request settings.
 * Register stores a builder with the scene system, and both that route and a direct call end in
 * the same free Build function. Settings missing from the description fall back to defaults, so a
 * damaged file still gives a screen. The flow comes last because it needs the finished list; if
 * its graph can't be loaded or used, the caller gets the screen without a flow.
 */
#include "ui_controls/LeaderboardScreen.h"

#include <algorithm>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scenes.h"
#include "engine/fsm/GraphFile.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScreenRect.h"
#include "engine/ui/ScreenScaler.h"
#include "engine/ui/UiEvents.h"
#include "ui_controls/ControlBuilder.h"
#include "ui_controls/ListBoxControl.h"

using engine::graphics::Color;
using engine::ui::ScreenRect;
using nlohmann::json;

namespace {

// Takes only an array of exactly four numbers, so the alpha must be written out: [1, 0.5, 0, 1] is
// a colour, while [1, 0.5, 0] gives the fallback.
Color ColourOf(const json& j, Color fallback) {
    if (!j.is_array() || j.size() != 4) return fallback;
    for (const auto& v : j)
        if (!v.is_number()) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}

// One bad entry drops the whole pair, not half of it. The null json that callers pass for a
// missing key also ends in the fallback.
glm::vec2 PairOf(const json& j, glm::vec2 fallback) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return fallback;
    return {j[0].get<float>(), j[1].get<float>()};
}

// The order of the tests matters: indexing a const json by a key it lacks is undefined, so
// contains must come first.
float NumberOf(const json& j, const char* key, float fallback) {
    return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<float>() : fallback;
}

// A number under the key is not turned into text; it gives the fallback.
std::string TextOf(const json& j, const char* key, std::string fallback) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : fallback;
}

// A file that can't be opened reads as empty input, which fails to parse just as broken JSON does;
// with exceptions off, both come back as a discarded value. The empty object returned then
// matters, because the value() calls in Build throw on anything that isn't an object.
json ReadDescription(const std::filesystem::path& file) {
    std::ifstream in(file);
    json description = json::parse(in, nullptr, false);
    if (description.is_discarded() || !description.is_object()) {
        engine::Log::Error("leaderboard screen: " + file.filename().string() + " is missing or damaged");
        return json::object();
    }
    return description;
}

// Names over the row's number columns, in the list's title band: the columns are placed as the
// row template places them, from its left edge.
void Captions(const json& captions, ListBoxControl& list, glm::vec2 size, const ListBoxLook& look) {
    if (!captions.is_object() || captions.empty()) return;
    constexpr float pad = 4.0f;
    // With widths of 40 for position, 40 for avatar, 200 for name, 80 for score and 60 for badge,
    // name starts at 4 + 40 + 40 + 4 = 88, score at 288, badge at 368 and country at 428.
    const float name = pad + look.positionWidth + look.avatarWidth + pad;
    const float score = name + look.nameWidth, badge = score + look.scoreWidth, country = badge + look.badgeWidth;
    struct Column {
        const char* key;
        float x, width;
        engine::ui::Label::Anchor alignment;
    };
    // Country takes what is left before the scroll bar: in a list 520 wide with a bar of 20 and
    // country at 428, that is 520 - 20 - 428 - 4 = 68. The lower limit of 10 keeps the width
    // positive when the other columns use up the list.
    const Column columns[] = {
        {"score", score, look.scoreWidth, engine::ui::Label::Anchor::Right},
        {"badge", badge, look.badgeWidth, engine::ui::Label::Anchor::Centre},
        {"country", country, std::max(size.x - look.barWidth - country - pad, 10.0f), engine::ui::Label::Anchor::Left},
    };
    auto& band = static_cast<ScreenRect&>(list.sceneObject().transform());
    for (const Column& c : columns) {
        const std::string text = TextOf(captions, c.key, "");
        if (text.empty()) continue;
        ScreenRect& r = ScreenRect::Create(std::string("Caption ") + c.key, &band);
        r.SetAnchors({0, 1}, {0, 1});
        r.SetPivot({0, 1});
        r.SetAnchorOffset({c.x, 0});
        r.SetExtraSize({c.width, look.titleHeight});
        auto& label = r.sceneObject().Add<engine::ui::Label>();
        label.SetText(text);
        label.SetFontSize(look.fontSize * 0.8f);
        label.SetColor(look.titleText);
        label.alignment = c.alignment;
        label.wrap = false;
        label.shrinkTo = look.fontSize * 0.8f;  // its own size: captions only ellipsise
        label.ellipsis = true;
        label.SetHitTarget(false);
    }
}

LeaderboardScreen::Built Build(const json& d, const std::filesystem::path& folder,
                               const LeaderboardScreen::Options& options) {
    LeaderboardScreen::Built built;
    ScreenRect* root = nullptr;
    // Under a parent the screen works in the parent's units, so it adds no canvas or scaler of its
    // own.
    if (options.parent) {
        root = &ScreenRect::Create("Leaderboard Screen", &options.parent->transform());
        root->Fill();
    } else {
        root = &ScreenRect::Create("Leaderboard Screen");
        root->sceneObject().Add<engine::ui::Canvas>();
        auto& scaler = root->sceneObject().Add<engine::ui::ScreenScaler>();
        scaler.mode = engine::ui::ScreenScaler::Mode::FollowScreen;
        scaler.designSize = PairOf(d.value("reference", json()), {800, 600});
        scaler.heightShare = 0.5f;
    }
    built.root = &root->sceneObject();
    // An app that hosts the screen may already have its event object, so one is made only when
    // none is current.
    if (!engine::ui::UiEvents::Current()) engine::SceneObject::Create("Events")->Add<engine::ui::UiEvents>();

    ScreenRect& back = ScreenRect::Create("Background", root);
    back.Fill();
    // The option wins over the description, and white is used when neither gives a colour.
    back.sceneObject().Add<engine::ui::Image>().SetColor(
        options.background.value_or(ColourOf(d.value("background", json()), Color::White())));

    // A missing group becomes an empty object, so lookups in it simply give their fallbacks.
    const json colours = d.value("colours", json::object());
    const json columns = d.value("columns", json::object());
    // Each field is passed as its own fallback, so the description changes only what it names.
    ListBoxLook look;
    look.rowHeight = NumberOf(d, "rowHeight", look.rowHeight);
    look.titleHeight = NumberOf(d, "titleHeight", look.titleHeight);
    look.barWidth = NumberOf(d, "barWidth", look.barWidth);
    look.fontSize = NumberOf(d, "fontSize", look.fontSize);
    look.positionWidth = NumberOf(columns, "position", look.positionWidth);
    look.avatarWidth = NumberOf(columns, "avatar", look.avatarWidth);
    look.nameWidth = NumberOf(columns, "name", look.nameWidth);
    look.scoreWidth = NumberOf(columns, "score", look.scoreWidth);
    look.badgeWidth = NumberOf(columns, "badge", look.badgeWidth);
    look.background = ColourOf(colours.value("panel", json()), look.background);
    look.text = ColourOf(colours.value("text", json()), look.text);
    look.titleText = ColourOf(colours.value("title", json()), look.titleText);
    // The band above the first row is one setting for every list box of the app.
    if (d.contains("offsetTop") && d["offsetTop"].is_number())
        ListBoxControl::OffsetTop = std::max(0.0f, d["offsetTop"].get<float>());

    const json placing = d.value("list", json::object());
    const glm::vec2 at = PairOf(placing.value("at", json()), {140, 30});
    const glm::vec2 size = PairOf(placing.value("size", json()), {520, 500});

    const float headingHeight = NumberOf(d, "headingHeight", 60);
    ScreenRect& heading = ScreenRect::Create("Heading", root);
    heading.SetAnchors({0, 1}, {1, 1});
    heading.SetPivot({0.5f, 1});
    // The anchors span the parent's width, so an extra width of 0 means exactly as wide as the
    // parent.
    heading.SetExtraSize({0, headingHeight});
    auto& headingText = heading.sceneObject().Add<engine::ui::Label>();
    headingText.SetText(TextOf(d, "heading", "Leaderboard"));
    headingText.SetFontSize(NumberOf(d, "headingSize", look.fontSize * 2));
    headingText.alignment = engine::ui::Label::Anchor::Centre;
    headingText.SetColor(ColourOf(colours.value("heading", json()), look.text));

    // The list keeps its place under the heading on screens taller than the reference: it is
    // placed in an area of the reference size hung from the top.
    ScreenRect& area = ScreenRect::Create("List Area", root);
    area.SetAnchors({0.5f, 1}, {0.5f, 1});
    area.SetPivot({0.5f, 1});
    // Uses the same key and fallback as the scaler's design size above; the two must change
    // together or the list drifts from its place.
    area.SetExtraSize(PairOf(d.value("reference", json()), {800, 600}));
    // OffsetTop has to be set before this point, as the list box adds it to its content height.
    ListBoxControl& list = ControlBuilder::BuildListBox(LeaderboardScreen::kListObject, area, at, size, look);
    list.ItemNormalColor = ColourOf(colours.value("row", json()), list.ItemNormalColor);
    list.ItemHighlightColor = ColourOf(colours.value("highlight", json()), list.ItemHighlightColor);
    list.ItemSelectedColor = ColourOf(colours.value("selected", json()), list.ItemSelectedColor);
    list.ItemDisabledColor = ColourOf(colours.value("disabled", json()), list.ItemDisabledColor);
    list.Spacing = NumberOf(d, "rowSpacing", list.Spacing);
    // An empty title hides the list's own title label; the captions are separate labels and stay.
    list.Title(options.title.value_or(TextOf(d, "title", "")));
    built.list = &list;
    Captions(d.value("captions", json::object()), list, size, look);

    const std::string flowName = TextOf(d, "flow", "flows/leaderboard.json");
    auto graph = engine::fsm::GraphFile::Load(folder / flowName);
    // The list is already in `built`, so the screen still shows, but `flow` is null and callers
    // must test it before use.
    if (!graph) {
        engine::Log::Error("leaderboard screen: " + graph.error());
        return built;
    }
    auto flow = engine::SceneObject::Create(LeaderboardScreen::kFlowObject);
    auto& machine = flow->Add<engine::fsm::StateMachine>();
    auto used = machine.Use(*graph);
    if (!used) {
        engine::Log::Error("leaderboard screen: " + used.error());
        // Removes the root object made for the flow at once, so a refused graph leaves nothing
        // behind.
        engine::DestroyNow(*flow);
        return built;
    }
    // The flow reads its inputs by these names, so a rename here must be made in the graph file
    // too.
    auto& vars = machine.Variables();
    vars.SetText("serviceUrl", options.serviceUrl);
    vars.SetText("secret", options.secret);
    vars.SetText("leaderboardName", options.leaderboard);
    vars.SetText("accountId", options.accountId);
    vars.SetText("currentStudent", options.currentStudent);
    vars.SetInt("pageStart", options.start);
    vars.SetInt("pageLimit", options.limit);
    vars.SetSceneObject("list", &list.sceneObject());
    built.flow = flow;
    return built;
}

}  // namespace

void LeaderboardScreen::Register(const std::filesystem::path& contentFolder, Options options) {
    options.parent = nullptr;  // a scene of its own has no parent to fill
    // The builder runs after Register has returned, so it holds copies of the folder and options.
    // Build here is the class's static method, so the description is read again at each load.
    engine::Scenes::Register(kScene, [contentFolder, options = std::move(options)](engine::Scene&) {
        Build(contentFolder, options);
    });
}

LeaderboardScreen::Built LeaderboardScreen::Build(const std::filesystem::path& contentFolder, const Options& options) {
    // The leading :: picks the free function above; the plain name would find this member instead.
    return ::Build(ReadDescription(contentFolder / "screens" / options.description), contentFolder, options);
}
