/*
 * Schedules pointer, key and text input on a scripted device from a JSON list of steps. The file
 * variant reads the whole text and hands it to PlayInputScript, which checks and schedules one
 * step at a time. The first bad step ends the work with a message naming it; the steps before it
 * are on the device by then.
 */
#include "apps/school/InputScript.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace school {

namespace {
std::string Where(std::size_t i) { return "step " + std::to_string(i + 1) + ": "; }
}  // namespace

engine::Status PlayInputScript(std::string_view text, glm::ivec2 screen, engine::input::ScriptedDevice& device) {
    // The false turns off parse exceptions, so bad JSON comes back as a discarded value.
    const nlohmann::json steps = nlohmann::json::parse(text, nullptr, false);
    if (steps.is_discarded()) return engine::Fail("the input script is not JSON");
    if (!steps.is_array()) return engine::Fail("the input script must be a list of steps");
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const nlohmann::json& s = steps[i];
        if (!s.is_object()) return engine::Fail(Where(i) + "must be an object");
        // The type is tested before get, which throws on a non-number, and the upper limit keeps
        // the value within int for At.
        if (!s.contains("frame") || !s["frame"].is_number_integer() || s["frame"].get<long long>() < 0 ||
            s["frame"].get<long long>() > 1'000'000)
            return engine::Fail(Where(i) + "needs a \"frame\" from 0 to 1000000");
        device.At(s["frame"].get<int>());
        // One step may hold several kinds, handled in the order pointer, key, text; only a step
        // with none is refused.
        int kinds = 0;
        if (s.contains("pointer")) {
            ++kinds;
            // With a screen 720 high, y 400 from the top becomes 320 from the bottom.
            if (!s.contains("x") || !s.contains("y") || !s["x"].is_number() || !s["y"].is_number())
                return engine::Fail(Where(i) + "a pointer step needs numbers \"x\" and \"y\"");
            // Pictures count from the top; the input layer from the bottom.
            const glm::vec2 at{s["x"].get<float>(), static_cast<float>(screen.y) - s["y"].get<float>()};
            // A value that is not a string becomes empty and ends in the error below instead of an
            // exception.
            const std::string what = s["pointer"].is_string() ? s["pointer"].get<std::string>() : "";
            // The move comes first so that a press or release happens at the step's own point.
            device.MoveMouse(at);
            if (what == "down") device.PressMouse();
            else if (what == "up") device.ReleaseMouse();
            else if (what != "move") return engine::Fail(Where(i) + "\"pointer\" is \"down\", \"move\" or \"up\"");
        }
        if (s.contains("key")) {
            ++kinds;
            const std::string name = s["key"].is_string() ? s["key"].get<std::string>() : "";
            const engine::input::Key key = engine::input::KeyFromName(name);
            if (key == engine::input::Key::None) return engine::Fail(Where(i) + "no key is called \"" + name + "\"");
            device.Tap(key);
        }
        if (s.contains("text")) {
            ++kinds;
            if (!s["text"].is_string()) return engine::Fail(Where(i) + "\"text\" must be a text");
            device.Type(s["text"].get<std::string>());
        }
        if (kinds == 0) return engine::Fail(Where(i) + "says neither \"pointer\", \"key\" nor \"text\"");
    }
    return engine::Ok();
}

engine::Status PlayInputScriptFile(const std::filesystem::path& file, glm::ivec2 screen,
                                   engine::input::ScriptedDevice& device) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return engine::Fail("cannot read the input script " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    auto played = PlayInputScript(text.str(), screen, device);
    if (!played) return engine::Fail(file.string() + ": " + played.error());
    return engine::Ok();
}

}  // namespace school
