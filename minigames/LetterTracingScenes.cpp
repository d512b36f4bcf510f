/*
 * Builds the letter menu and the writing stage in code from letters.json, the button pictures and
 * the sounds. Register loads the content once and hands it to two scene builders, while BuildMenu
 * and BuildWriting load it anew and build under a host's object. Both ways end in MakeMenu or
 * MakeWriting, which create the camera with its InputsHandler, the buttons and, for writing, one
 * object per letter. Menu buttons and the handler's letters follow the same JSON order, so an
 * index means the same letter in both. Open sends later scene changes to the host recorded by
 * TakeOver, or else to the engine.
 */
#include "minigames/LetterTracingScenes.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/SoundClip.h"
#include "engine/camera/Camera.h"
#include "engine/camera/LineDrawing.h"
#include "engine/camera/SpriteDrawing.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Scenes.h"
#include "engine/graphics/Texture.h"
#include "engine/physics2d/BoxArea2D.h"
#include "engine/physics2d/CircleArea2D.h"
#include "minigames/ArabicButton.h"
#include "minigames/Events.h"
#include "minigames/InputsHandler.h"
#include "minigames/LineRendererAttributes.h"
#include "minigames/OwnedTemplates.h"
#include "minigames/TracingPart.h"
#include "minigames/TracingPoint.h"
#include "minigames/WritingHandler.h"

using engine::Ref;
using engine::SceneObject;
using engine::graphics::Color;

namespace {

namespace fs = std::filesystem;

// A picture that cannot be read gives a warning and a null sprite, so building goes on and the
// caller must accept null.
engine::graphics::SpritePtr Picture(const fs::path& file) {
    auto sprite = engine::graphics::Sprite::FromImageFile(file);
    if (sprite) return *sprite;
    engine::Log::Warning("letter tracing: cannot read " + file.filename().string() + ": " + sprite.error());
    return nullptr;
}

// A round dot, drawn here rather than loaded: it is only a disc.
engine::graphics::SpritePtr Disc() {
    auto texture = std::make_shared<engine::graphics::Texture>(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float d = std::hypot(float(x) - 15.5f, float(y) - 15.5f);
            // Full white inside, fading to clear over the last pixel of the radius: at d = 15 the
            // alpha is 0.5, and from 15.5 outwards it is 0.
            const float a = std::clamp(15.5f - d, 0.0f, 1.0f);
            texture->SetPixel(x, y, Color{1, 1, 1, a});
        }
    auto sprite = engine::graphics::Sprite::Create(texture);
    sprite->name = "dot";
    return sprite;
}

// A point's number as a picture, drawn here from a 3 x 5 digit pattern (the stage draws
// sprites, not text): white on clear, tinted by its drawing.
engine::graphics::SpritePtr NumberPicture(int number) {
    // Indexed by digit, then by row from the top; '#' marks a filled cell.
    static constexpr const char* kDigits[10][5] = {
        {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
        {"###", "..#", "###", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
        {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."}, {"###", "#.#", "###", "#.#", "###"},
        {"###", "#.#", "###", "..#", "###"}};
    const std::string text = std::to_string(number);
    constexpr int kCell = 6, kPad = 2;
    // Each digit takes three cells plus one cell of gap, and the gap after the last digit is taken
    // off again. "12" gives 2 * 4 * 6 - 6 + 4 = 46 pixels wide and 34 high.
    const int width = int(text.size()) * 4 * kCell - kCell + 2 * kPad, height = 5 * kCell + 2 * kPad;
    auto texture = std::make_shared<engine::graphics::Texture>(width, height);
    for (std::size_t d = 0; d < text.size(); ++d) {
        // Works for digits only, so the number must not be negative; the tracing points pass 1 and
        // up.
        const auto& rows = kDigits[text[d] - '0'];
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                if (rows[row][col] != '#') continue;
                for (int y = 0; y < kCell; ++y)
                    for (int x = 0; x < kCell; ++x)
                        texture->SetPixel(kPad + (int(d) * 4 + col) * kCell + x, kPad + row * kCell + y, Color{1, 1, 1, 1});
            }
    }
    auto sprite = engine::graphics::Sprite::Create(texture);
    sprite->name = "number " + text;
    return sprite;
}

// Keeps the stage's whole width in view: on a screen narrower than 16:9 the camera sees
// more height instead.
class FitStageWidth : public engine::Component {
protected:
    void OnFirstFrame() override { Fit(); }
    // Repeated on each late frame so that the view follows a change of the window's shape.
    void OnLateFrame() override { Fit(); }

private:
    void Fit() {
        auto* camera = Find<engine::camera::Camera>();
        if (!camera) return;
        const float aspect = camera->Aspect();
        camera->halfHeight = LetterTracingScenes::kCameraHalfHeight;
        // At 4:3 the half height becomes 8.9 / 1.333, about 6.7, instead of 5. An aspect of zero
        // or less keeps the plain half height and avoids a division by zero.
        if (aspect > 0) camera->halfHeight = std::max(camera->halfHeight, LetterTracingScenes::kStageHalfWidth / aspect);
    }
};

// The host that receives scene changes. The callback is used only while the object behind the
// reference still exists, which Open checks on each call.
struct Opener {
    Ref<SceneObject> host;
    std::function<void(const std::string&)> open;
};
Opener& TheOpener() {
    // Allocated once and never deleted, so no destructor runs for it at exit, when the engine
    // objects it refers to may already be gone.
    static Opener* o = new Opener();
    return *o;
}

engine::Transform* Under(const LetterTracingScenes::Host& host) {
    return host.parent ? &host.parent->transform() : nullptr;
}

void TakeOver(const LetterTracingScenes::Host& host) {
    // A host lacking either a parent or a callback is not recorded, and an earlier one stays in
    // force.
    if (!host.parent || !host.open) return;
    TheOpener() = {Ref<SceneObject>(host.parent), host.open};
}

// The sheet the letter is written on: a white card with round corners, drawn here.
engine::graphics::SpritePtr Sheet() {
    constexpr int w = 80, h = 75;
    constexpr float r = 8;
    auto texture = std::make_shared<engine::graphics::Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The nearest point of the rectangle inset by r; the distance to it rounds the corners
            // and leaves the edges straight. Pixel (0, 0) lies about 10.6 from (8, 8) and is
            // clear, while pixel (40, 0) lies 7.5 from its nearest point and is opaque.
            const float cx = std::clamp(float(x) + 0.5f, r, w - r), cy = std::clamp(float(y) + 0.5f, r, h - r);
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            texture->SetPixel(x, y, Color{1, 1, 1, std::clamp(r - d + 0.5f, 0.0f, 1.0f)});
        }
    auto sprite = engine::graphics::Sprite::Create(texture);
    sprite->name = "sheet";
    return sprite;
}

Ref<SceneObject> MakeCamera(const char* name, engine::Transform* parent) {
    Ref<SceneObject> o = SceneObject::Create(name, parent);
    o->SetTag("MainCamera");
    // The stage lies around z = 0, and smaller z values are nearer to this camera. InputsHandler
    // uses this depth to turn the pointer position into a stage position.
    o->transform().SetPosition({0, 0, -10});
    auto& camera = o->Add<engine::camera::Camera>();
    camera.projection = engine::camera::Projection::Orthographic;
    camera.halfHeight = LetterTracingScenes::kCameraHalfHeight;
    o->Add<FitStageWidth>();
    return o;
}

// What both builders read. Builders take it by reference and must not hold on to it, since
// BuildMenu and BuildWriting pass a temporary.
struct Content {
    fs::path folder;
    nlohmann::json letters;
    engine::audio::SoundClipPtr click, positive, wrong, cheer;
};

std::shared_ptr<Content> LoadContent(const fs::path& folder) {
    auto content = std::make_shared<Content>();
    content->folder = folder;
    std::ifstream in(folder / "letters" / "letters.json");
    // With exceptions turned off, a missing or malformed file yields a discarded value instead of
    // throwing, and the check below catches it.
    content->letters = nlohmann::json::parse(in, nullptr, false);
    if (content->letters.is_discarded() || !content->letters.contains("letters")) {
        engine::Log::Error("letter tracing: letters/letters.json is missing or damaged");
        // An empty list keeps the "letters" key that both builders index without checking, so they
        // still run and simply make no letters.
        content->letters = nlohmann::json{{"letters", nlohmann::json::array()}};
    }
    const auto sound = [&](const char* name) { return engine::audio::SoundClip::Load((folder / "sounds" / name).string()); };
    content->click = sound("click.ogg");
    content->positive = sound("right.ogg");
    content->wrong = sound("wrong.ogg");
    content->cheer = sound("cheer.ogg");
    return content;
}

std::string ButtonPicture(const std::string& letter) {
    // Only the first character counts: "B" gives "upper-b", "b" gives "lower-b", and an empty name
    // falls back to "lower-a". The case goes into the prefix so that the two files differ by more
    // than letter case.
    const char c = letter.empty() ? 'a' : letter[0];
    return (std::isupper(static_cast<unsigned char>(c)) ? "upper-" : "lower-") + std::string(1, char(std::tolower(c)));
}

// Makes a sprite button with its collider. The action has to be a key of the table in Events::Run,
// and the name should be unique because InputsHandler matches buttons by name.
Ref<SceneObject> Button(const Content& content, const std::string& name, const std::string& picture,
                        const std::string& action, glm::vec2 at, float size, engine::Transform* parent = nullptr) {
    Ref<SceneObject> o = SceneObject::Create(name, parent);
    o->transform().SetPosition({at, -1});  // in front of the stage's colliders
    o->transform().SetLocalScale({size / 1.28f, size / 1.28f, 1});  // the pictures are 128 px, 100 px a unit
    auto& sprite = o->Add<engine::camera::SpriteDrawing>();
    auto& button = o->Add<ArabicButton>();
    button.normalIcon = Picture(content.folder / "letters" / "buttons" / (picture + ".png"));
    button.hoverIcon = Picture(content.folder / "letters" / "buttons" / (picture + "-pressed.png"));
    sprite.sprite = button.normalIcon;
    sprite.order = 10;
    button.message = action;
    button.clickReleaseSFx = content.click;
    // Given before scaling: 1.28 * (size / 1.28) is size, so the clickable box covers the whole
    // picture.
    o->Add<engine::physics2d::BoxArea2D>().SetSize({1.28f, 1.28f});
    return o;
}

void MakeMenu(const Content& content, engine::Transform* parent) {
    Ref<SceneObject> camera = MakeCamera("Menu Camera", parent);
    const auto& letters = content.letters["letters"];
    const int columns = 13;
    const float step = 1.25f;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const int col = int(i) % columns, row = int(i) / columns;
        // Columns are centred on x = 0 and rows go downwards. Letter 15 lands in column 2, row 1:
        // x = (2 - 6) * 1.25 = -5 and y = 2.2 - 1.3125, about 0.89.
        const glm::vec2 at{(float(col) - (columns - 1) / 2.0f) * step, 2.2f - float(row) * step * 1.05f};
        // The number after the dash is what Events::LoadLetter parses, so it must stay the
        // position in the JSON list, counted from 0.
        Button(content, "Letter-" + std::to_string(i), ButtonPicture(letters[i].value("name", "")), "LoadLetter", at, 1.1f,
               parent);
    }
    Button(content, "Music", "music", "ToggleMusic", {7.9f, 4.0f}, 0.9f, parent);
    camera->Add<InputsHandler>();
}

// One letter: its strokes drawn pale as the model to follow, its body colliders along the
// strokes, its numbered tracing points, and its strokes as parts in teaching order.
Ref<SceneObject> BuildLetter(const nlohmann::json& letter, std::size_t index, engine::Transform& parent,
                             const engine::graphics::SpritePtr& dot) {
    const float k = LetterTracingScenes::kLetterScale;
    const glm::vec2 shift{0, -0.9f};
    // Scales font units and then moves the letter down by 0.9: the point (10, 10) becomes (2.8,
    // 1.9).
    auto world = [&](const nlohmann::json& p) { return glm::vec2(p[0].get<float>(), p[1].get<float>()) * k + shift; };
    Ref<SceneObject> o = SceneObject::Create("Letter " + letter.value("name", std::to_string(index)), &parent);
    int priority = 1;
    for (const auto& part : letter["parts"]) {
        auto& tp = o->Add<TracingPart>();
        tp.order = part["order"].get<std::vector<int32_t>>();
        // Priorities count up from 1 in the order the parts are listed, so that order in the JSON
        // matters.
        tp.priority = priority++;
    }
    std::size_t strokeNumber = 0;
    for (const auto& stroke : letter["strokes"]) {
        Ref<SceneObject> model = SceneObject::Create("Model " + std::to_string(++strokeNumber), &o->transform());
        auto& line = model->Add<engine::camera::LineDrawing>();
        std::vector<glm::vec3> points;
        for (const auto& p : stroke) points.emplace_back(world(p), 0.5f);
        // A dot has a single point, and a line needs two ends; the tiny second step gives it a
        // length while it still looks like a dot.
        if (points.size() == 1) points.push_back(points.front() + glm::vec3(0.001f, 0, 0));
        line.SetAllPoints(points);
        line.widthAtStart = line.widthAtEnd = 2 * LetterTracingScenes::kPointRadius;
        line.roundJoints = true;
        line.SetColor({0.86f, 0.89f, 0.96f, 1});
        // The body: a box along every segment and a disc at every bend.
        for (std::size_t i = 0; i < points.size(); ++i) {
            Ref<SceneObject> joint = SceneObject::Create("Body", &model->transform());
            joint->SetTag("Letter");
            joint->transform().SetPosition({glm::vec2(points[i]), -0.1f});
            // The disc fills the wedge that two boxes meeting at an angle leave open on the outer
            // side, and rounds off the stroke's ends.
            joint->Add<engine::physics2d::CircleArea2D>().SetRadius(LetterTracingScenes::kPointRadius);
            if (i == 0) continue;
            const glm::vec2 a = points[i - 1], b = points[i];
            const float length = glm::length(b - a);
            // Repeated points give a segment without a usable length or direction; the disc
            // already covers that spot. A dot's 0.001 step is above this limit and still gets its
            // box.
            if (length < 1e-4f) continue;
            Ref<SceneObject> segment = SceneObject::Create("Body", &model->transform());
            segment->SetTag("Letter");
            segment->transform().SetPosition({(a + b) * 0.5f, -0.1f});
            // The box lies along its own x axis and is turned onto the segment: from (0, 0) to (0,
            // 2) it is 2 long, centred on (0, 1) and turned by 90 degrees.
            segment->transform().SetEulerAngles({0, 0, glm::degrees(std::atan2(b.y - a.y, b.x - a.x))});
            segment->Add<engine::physics2d::BoxArea2D>().SetSize({length, 2 * LetterTracingScenes::kPointRadius});
        }
    }
    const auto& points = letter["points"];
    // A dot stroke's one point is tapped, not passed; each stroke starts on its first point.
    std::vector<bool> single(points.size() + 1, false), start(points.size() + 1, false);
    for (const auto& part : letter["parts"]) {
        // Each part must list at least one point, because the first entry is read unchecked; a
        // number beyond the last point is ignored.
        const auto first = part["order"][0].get<std::size_t>();
        if (first < start.size()) start[first] = true;
        if (part.value("dot", false) && first < single.size()) single[first] = true;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        Ref<SceneObject> p = SceneObject::Create("Point " + std::to_string(i + 1), &o->transform());
        p->SetTag("TracingPoint");
        // Depth puts the points at -0.2 in front of the letter's body at -0.1, which in turn lies
        // in front of the background at 0.
        p->transform().SetPosition({world(points[i]), -0.2f});
        auto& tp = p->Add<TracingPoint>();
        tp.index = int32_t(i + 1);
        tp.single_touch = single[i + 1];
        p->Add<engine::physics2d::CircleArea2D>().SetRadius(LetterTracingScenes::kPointRadius);
        // The look on a child of its own: a scale on the point would shrink its circle too.
        // Where a stroke starts is green and larger; the others are blue.
        Ref<SceneObject> mark = SceneObject::Create("Mark", &p->transform());
        const float size = start[i + 1] ? 0.42f : 0.3f;
        mark->transform().SetLocalScale({size, size, 1});
        auto& look = mark->Add<engine::camera::SpriteDrawing>();
        look.sprite = dot;
        look.order = 5;
        look.SetColor(start[i + 1] ? LetterTracingScenes::kStartColour : LetterTracingScenes::kPointColour);
        // The point's number, beside it, so the order to pass the points in can be read.
        Ref<SceneObject> number = SceneObject::Create("Number", &p->transform());
        // A full stage position, not an offset from the parent point, which is why the point's own
        // position is added again.
        number->transform().SetPosition({world(points[i]) + glm::vec2(0.34f, 0.3f), -0.3f});
        number->transform().SetLocalScale({0.9f, 0.9f, 1});
        auto& figure = number->Add<engine::camera::SpriteDrawing>();
        figure.sprite = NumberPicture(int(i + 1));
        figure.order = 6;
        figure.SetColor({0.15f, 0.2f, 0.4f, 1});
    }
    // Letters start hidden, since they all occupy the same place on the stage.
    // Events::CloseWinDialog, for one, activates the letter at currentLetterIndex.
    o->Activate(false);
    return o;
}

void MakeWriting(const Content& content, engine::Transform* parent) {
    Ref<SceneObject> camera = MakeCamera("Stage Camera", parent);
    auto dot = Disc();
    // Entering the space around the letter ends a stroke as wrong.
    Ref<SceneObject> background = SceneObject::Create("Background", parent);
    background->SetTag("Background");
    // Far larger than the stage, which is 17.8 wide and 10 high at 16:9, so the taller view of a
    // narrow screen is covered too.
    background->Add<engine::physics2d::BoxArea2D>().SetSize({40, 20});
    Ref<SceneObject> sheet = SceneObject::Create("Sheet", parent);
    sheet->transform().SetPosition({0, -0.55f, 1});
    sheet->transform().SetLocalScale({10, 10, 1});  // 8 x 7.5 units
    auto& paper = sheet->Add<engine::camera::SpriteDrawing>();
    paper.sprite = Sheet();
    paper.order = -10;

    Ref<SceneObject> letters = SceneObject::Create("Letters", parent);
    auto& handler = letters->Add<WritingHandler>();
    std::size_t index = 0;
    // Pushed in JSON order, so the handler's letter 3 is the one behind the menu button
    // "Letter-3".
    for (const auto& letter : content.letters["letters"]) handler.letters.push_back(BuildLetter(letter, index++, letters->transform(), dot));
    handler.positiveSound = content.positive;
    handler.wrongSound = content.wrong;
    handler.cheeringSound = content.cheer;

    Ref<SceneObject> line = SceneObject::CreateTemplate("Stroke");
    // This tag and "CirclePoint" below are the ones Events::CloseWinDialog searches for; renaming
    // either here would leave those drawings switched off.
    line->SetTag("LineDrawing");
    auto& renderer = line->Add<engine::camera::LineDrawing>();
    renderer.widthAtStart = renderer.widthAtEnd = 0.3f;
    renderer.roundJoints = true;
    // Drawn above the points (5), their numbers (6) and the buttons (10); the dot template goes
    // one higher at 21.
    renderer.order = 20;
    auto& attributes = line->Add<LineRendererAttributes>();
    attributes.material = std::make_shared<engine::camera::Material>();
    // Both components refer to the same material, so a change made through the attributes shows in
    // the drawn line.
    renderer.material = attributes.material;
    attributes.colors = {{0.95f, 0.35f, 0.3f, 1}, {0.2f, 0.7f, 0.35f, 1}, {0.95f, 0.6f, 0.1f, 1},
                         {0.6f, 0.35f, 0.85f, 1}, {0.15f, 0.6f, 0.9f, 1}};
    handler.lineRendererPrefab = line;
    Ref<SceneObject> circle = SceneObject::CreateTemplate("Dot");
    circle->SetTag("CirclePoint");
    circle->transform().SetLocalScale({0.3f, 0.3f, 1});
    auto& dotLook = circle->Add<engine::camera::SpriteDrawing>();
    dotLook.sprite = dot;
    dotLook.order = 21;
    handler.circlePointPrefab = circle;
    // The templates are created without a parent, so they do not sit under the host's object; this
    // component on the letters object holds the references to them.
    letters->Add<OwnedTemplates>().templates = {line, circle};
    handler.lineStepDistance = 0.1f;

    Ref<SceneObject> menu = SceneObject::Create("Menu", parent);
    const float x = 7.6f;
    Button(content, "Next", "next", "LoadTheNextLetter", {x, 2.4f}, 1.1f, &menu->transform());
    Button(content, "Previous", "previous", "LoadThePreviousLetter", {x, 1.0f}, 1.1f, &menu->transform());
    Button(content, "Erase", "erase", "EraseLetter", {x, -0.4f}, 1.1f, &menu->transform());
    Button(content, "Home", "menu", "LoadAlphabetMenu", {x, -1.8f}, 1.1f, &menu->transform());
    Button(content, "Music", "music", "ToggleMusic", {x, -3.2f}, 1.1f, &menu->transform());
    handler.menu = menu;
    auto& inputs = camera->Add<InputsHandler>();
    inputs.escapeEventName = "LoadAlphabetMenu";
    // Added to the camera's object while building, so InputsHandler::OnFirstFrame finds it and
    // adds no second one without the menu and click sound.
    auto& events = inputs.sceneObject().Add<Events>();
    events.menu = menu;
    events.clickReleaseSFx = content.click;
}

}  // namespace

void LetterTracingScenes::Register(const fs::path& contentFolder) {
    // Both lambdas share this one copy and keep it alive, so opening a scene again reads
    // letters.json and the sounds no further; button pictures are read on each build.
    auto content = LoadContent(contentFolder);
    engine::Scenes::Register("AlphabetMenu", [content](engine::Scene&) { MakeMenu(*content, nullptr); });
    engine::Scenes::Register("AlphabetWriting", [content](engine::Scene&) { MakeWriting(*content, nullptr); });
}

void LetterTracingScenes::BuildMenu(const fs::path& contentFolder, const Host& host) {
    TakeOver(host);
    MakeMenu(*LoadContent(contentFolder), Under(host));
}

void LetterTracingScenes::BuildWriting(const fs::path& contentFolder, const Host& host) {
    TakeOver(host);
    MakeWriting(*LoadContent(contentFolder), Under(host));
}

void LetterTracingScenes::Open(std::string_view scene) {
    Opener& o = TheOpener();
    if (o.host && o.open) {
        // The host may take the game down at once; the call must not outlive its copy.
        auto open = o.open;
        open(std::string(scene));
        return;
    }
    // Reached when no host was recorded or its object is gone; clearing the record also frees
    // whatever the old callback captured.
    o = {};
    engine::Scenes::Load(scene);
}
