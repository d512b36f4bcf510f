// school: the app a family uses. A window with the screens of the school client, against a
// learning service started in this process (or the one named with --service); headless, it
// writes a screenshot of a screen instead.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "accounts/Kelm_ErrorHandling.h"
#include "apps/school-demo/DemoFolder.h"
#include "apps/school-demo/ServiceChoice.h"
#include "apps/school/InputScript.h"
#include "apps/school/SchoolApp.h"
#include "apps/school/ScreenRegistry.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SpeakerOutput.h"
#include "engine/camera/Camera.h"
#include "engine/core/AppFolders.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Settings.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/render/WindowInput.h"
#include "engine/render/WindowTarget.h"
#include "engine/ui/ScreenRect.h"
#include "engine/web/Transport.h"
#include "service/LearningService.h"

namespace {

// The word KEYS in this text is a placeholder that HelpText() swaps for the real key names. It
// replaces the first match alone, so the word in capitals must not appear earlier in the text. The
// defaults and ranges quoted here are plain text, so a change in Options or Parse() has to be
// repeated by hand.
constexpr std::string_view kHelp = R"(usage: school [options]

The school app: a parent signs in (or registers a new family, or asks for a link to choose a
new password), picks a student (or adds one and chooses the avatar's background, body, face,
hair and extra), and the student plays from the home screen, with music and sounds. By
default a learning service is started inside this process on a loopback port (the same one each
run, kept in the data folder), with its database in the data folder; the demo family (Ada, Ben and Cleo) is registered there the first
time a screen is opened for it.

options:
  --data DIR          the app's data folder (default: .school-data in the current folder): the
                      service database, the client's own files, the leaderboard secret and the
                      demo family's password, kept for later runs, and outbox.jsonl, where the
                      service started here writes the mails it sends (password reset links);
                      service-port keeps its port, so that those links work on later runs
  --service URL       use the learning service at URL instead of starting one; needs its
                      leaderboard secret: --secret S or --secret-file FILE
  --size WxH          the window's size, or the screenshot's (default 1280x720)
  --screen NAME       open this screen at once, signed in as the demo family where it needs an
                      account: login, students, home, leaderboard, wordsearch, memory,
                      tracing-menu, tracing, lessons, school (the 3D school's courtyard,
                      hosted in this process), school-library, school-hall, school-field

without a window (no display needed):
  --screenshot FILE   run headless and write the last frame to FILE as PNG
  --frames N          frames to run, at 60 frames per second, once the screen is shown (default 30,
                      or as long as the script runs)
  --script FILE       play an input script during the run, one step a line, for example
                        wait until screen students within 30
                        click "screen students/student 1"   (an element by its path)
                        click 640 400                       (pixels from the top-left corner)
                        down 100 80 / move 120 80 / up 140 80
                        type Ada
                        key enter
                        wait 10                             (frames)
                        wait until element "screen home/memory" within 5
                        shot home.png                       (a picture of this frame)
                      each step that acts lets one frame pass; waits give up after their
                      "within" seconds (10 when not said) and end the run with status 1.
                      The script is checked before anything starts. Without --frames the
                      run lasts until the script's end; steps past --frames are named.
                      Keys: KEYS
                      (content/scripts/first-visit.txt is an example; the older JSON list of
                      {"frame": N, "pointer": "down", "x": X, "y": Y} steps is read too)
  --seed N            seed the random source: the games' boards come out the same each run
  --timeout SECONDS   how long the demo family may take to sign in (default 60)

  --verbose           show every engine log line
  --version           print the version and stop
  -h, --help          show this text

Examples:
  school                                              opens the window at the sign-in
  school --screenshot home.png --screen home --size 1024x768
  school --screenshot picker.png --screen students --frames 10

The exit status is 0 on success, 1 when the app failed (the reason is on stderr) and 2 for a
wrong command line.
)";

// The command line after Parse() has checked it. The optional fields keep "not given" apart from
// an empty value, and framesGiven tells an explicit --frames 30 from the default 30, which matters
// once a script is played.
struct Options {
    std::string data = ".school-data";
    std::string service;
    std::optional<std::string> secret, secretFile;
    std::optional<std::string> screenshot, screen, script;
    glm::ivec2 size{1280, 720};
    bool sizeGiven = false;
    int frames = 30;
    bool framesGiven = false;
    double timeout = 60;
    bool verbose = false;
    std::optional<std::uint32_t> seed;
    // Filled by Parse() from the script file, so RunHeadless() never opens that file itself. Empty
    // means that no script steps are to be played.
    std::vector<school::ScriptStep> steps;
};

// Builds the help with the key names set in at the KEYS mark. Without the mark the text is
// returned as it is.
std::string HelpText() {
    std::string text(kHelp);
    const std::string mark = "KEYS";
    const auto at = text.find(mark);
    if (at == std::string::npos) return text;
    // The key names, wrapped to the help's column.
    std::string keys;
    const std::string indent(22, ' ');
    std::string all = school::KeyNames();
    std::size_t from = 0;
    // 100 columns less the 28 that come before the names on the first line: 22 of indent and 6 for
    // "Keys: ". That leaves 72 for each line.
    std::size_t width = 100 - 28;
    while (from < all.size()) {
        std::size_t end = std::min(all.size(), from + width);
        if (end < all.size()) {
            // Breaks after the last comma that fits, so that a key name is not split; the comma
            // stays on the line and the space after it is skipped below. A stretch of 72
            // characters without a comma is cut at the width, so the loop still moves on.
            const std::size_t comma = all.rfind(", ", end);
            if (comma != std::string::npos && comma > from) end = comma + 1;
        }
        keys += (keys.empty() ? "" : "\n" + indent) + all.substr(from, end - from);
        from = end;
        while (from < all.size() && all[from] == ' ') ++from;
    }
    text.replace(at, mark.size(), keys);
    return text;
}

// For a wrong command line: the problem goes to stderr and the caller returns the 2 as the exit
// status.
int Usage(const std::string& problem) {
    std::cerr << "school: " << problem << "\n(school --help lists the options)\n";
    return 2;
}

// For a run that failed after the command line was accepted: status 1, so that a calling script
// can tell it from the 2 of Usage().
int Failed(const std::string& problem) {
    std::cerr << "school: " << problem << "\n";
    return 1;
}

// Reads WIDTHxHEIGHT, each 16 to 8192, and gives nothing for other text. An empty side, a side
// without digits or a number too large for int makes stoi throw, which ends in the same empty
// result.
std::optional<glm::ivec2> ParseSize(const std::string& text) {
    const auto x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    try {
        std::size_t a = 0, b = 0;
        const int w = std::stoi(text.substr(0, x), &a), h = std::stoi(text.substr(x + 1), &b);
        // stoi stops quietly at the first character it can't use, so the counts must cover each
        // side in full. For "1280x720" a is 4 and b is 3, as they should be; for "1280x720px" b is
        // still 3 but 5 characters follow the x, so the text is refused.
        if (a != x || b != text.size() - x - 1 || w < 16 || h < 16 || w > 8192 || h > 8192) return std::nullopt;
        return glm::ivec2{w, h};
    } catch (...) {
        return std::nullopt;
    }
}

// Fills o and returns nothing when the app should go on. A value is the exit status to stop with:
// 0 after the help or the version, 2 for a wrong command line. It writes no files and starts no
// service, so stopping here leaves nothing to clean up.
std::optional<int> Parse(int argc, char** argv, Options& o) {
    CLI::App app{HelpText(), "school"};
    // Removes the library's own help flag, so that -h and --help can be added as a plain flag and
    // print the hand-written text.
    app.set_help_flag();
    bool help = false;
    app.add_flag("-h,--help", help);
    app.set_version_flag("--version", engine::Platform::Version() + " (" + std::string(engine::Platform::Name()) + ")");
    std::string size;
    app.add_option("--data", o.data);
    app.add_option("--service", o.service);
    app.add_option("--secret", o.secret);
    app.add_option("--secret-file", o.secretFile);
    app.add_option("--screenshot", o.screenshot);
    app.add_option("--frames", o.frames)->check(CLI::Range(1, 100000));
    app.add_option("--size", size);
    app.add_option("--screen", o.screen);
    app.add_option("--script", o.script);
    app.add_option("--timeout", o.timeout)->check(CLI::Range(0.1, 3600.0));
    app.add_flag("--verbose", o.verbose);
    app.add_option("--seed", o.seed);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return Usage(e.what());
    }
    // Looked at before the checks below, so --help wins over, for example, a bad --size. An
    // unknown option still fails first, in parse.
    if (help) {
        std::cout << HelpText();
        return 0;
    }
    // Asks the parser, since the value alone can't show whether 30 was typed or is the default.
    o.framesGiven = app.count("--frames") > 0;
    if (!size.empty()) {
        auto s = ParseSize(size);
        if (!s) return Usage("--size takes WIDTHxHEIGHT, each 16 to 8192, for example 1280x720");
        o.size = *s;
        o.sizeGiven = true;
    }
    if (o.data.empty()) return Usage("--data needs a folder");
    // Made absolute while the working folder is still the one the user typed the path in; a later
    // change of that folder must not move the data.
    o.data = std::filesystem::absolute(o.data).string();
    if (o.screen) {
        // A misspelt name is told here, with the list of names, instead of after waiting the whole
        // timeout for a screen that can't come.
        const auto& names = school::SchoolApp::ScreenNames();
        if (std::find(names.begin(), names.end(), *o.screen) == names.end()) {
            std::string list;
            for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
            return Usage("there is no screen \"" + *o.screen + "\"; the screens are " + list);
        }
    }
    if (!o.screenshot && (o.framesGiven || o.script)) return Usage("--frames and --script go with --screenshot");
    if (o.screenshot && o.screenshot->empty()) return Usage("--screenshot needs a file name");
    // Pictures are named from the folder the app starts in (the 3D school works from its own).
    if (o.screenshot) o.screenshot = std::filesystem::absolute(*o.screenshot).string();
    // Gets the address and whether each kind of secret was given, not the secrets themselves; the
    // value is settled later, in main(), by ChooseSecret().
    if (auto problem = demo::CheckServiceChoice(o.service, o.secret.has_value(), o.secretFile.has_value()))
        return Usage(*problem);
    // A bad script is told before the data folder or the service is touched.
    if (o.script) {
        auto steps = school::ReadInputScript(*o.script);
        if (!steps) return Usage(steps.error());
        o.steps = std::move(*steps);
    }
    return std::nullopt;
}

// Sends the engine's log to stderr, which leaves stdout to the help and the lines that name
// written pictures. Info lines are dropped unless verbose; the other levels pass. The flag is
// captured by value because the sink outlives this call.
void FilterLog(bool verbose) {
    engine::Log::SetSink([verbose](const engine::LogLine& line) {
        if (!verbose && line.level == engine::LogLevel::Info) return;
        std::string out = "[" + std::string(engine::ToString(line.level)) + "] " + line.text;
        if (!line.context.empty()) out += " (" + line.context + ")";
        out += '\n';
        // The whole line goes out in one write, so that output from another thread does not land
        // in the middle of it.
        std::fwrite(out.data(), 1, out.size(), stderr);
    });
}

// Starts the app on an offscreen target, steps it until the wanted screen is up, plays the script
// and writes the last picture. Returns the exit status.
int RunHeadless(const Options& o, const school::AppSettings& settings) {
    // Taken before the app starts, because a hosted screen may change the working folder; the
    // script's shot files are named from here.
    const std::filesystem::path startFolder = std::filesystem::current_path();
    auto target = engine::render::OffscreenTarget::Create(o.size);
    if (!target) return Failed("cannot draw offscreen: " + target.error());
    auto device = std::make_shared<engine::input::ScriptedDevice>();
    // The target, the input device and the camera must agree on one size, or clicks would miss
    // what is drawn. All three are set before the app starts.
    device->SetScreen(o.size);
    engine::input::Input::UseDevice(device);
    engine::camera::Camera::SetScreenSize(o.size.x, o.size.y);
    auto app = school::SchoolApp::Start(**target, settings);
    if (!app) return Failed(app.error());
    school::RealTimeFrames frames;
    // The asked screen comes once the flow got there (after signing in, where it needs to).
    const std::string wanted = o.screen ? *o.screen : "login";
    // Start-up has its own limit in seconds, and its frames count neither towards --frames nor
    // towards the script.
    if (!school::SchoolApp::StepUntilShown(frames, wanted, o.timeout)) {
        auto* flow = (*app)->flow();
        const std::string state = flow ? std::string(flow->ActiveStateName()) : "";
        const std::string said = flow ? flow->Variables().GetText("message").value_or("") : "";
        // Still at the sign-in with a message in the flow means that the account was refused, so
        // the reason is given. Otherwise the flow's state is named, which shows where it got
        // stuck.
        if (school::SchoolApp::ShownScreen() == "login" && !said.empty()) {
            // The service's reason, without the "Error: " every account reply starts with.
            std::string why = Kelm_ErrorHandling::WithServiceReason(said);
            while (why.rfind("Error: ", 0) == 0) why.erase(0, 7);
            return Failed("the demo family could not sign in at " + settings.serviceUrl + ": " + why);
        }
        return Failed("the screen \"" + wanted + "\" did not open within " + std::to_string(static_cast<int>(o.timeout)) +
                      " s (the flow waits in \"" + state + "\"; is the learning service answering?)");
    }
    // The script's steps, and the frames, count from here.
    auto scripted = std::make_shared<engine::input::ScriptedDevice>();
    scripted->SetScreen(o.size);
    // From here the input layer reads this fresh device, and the steps below must be put on it;
    // the start-up device is no longer heard.
    engine::input::Input::UseDevice(scripted);
    // A script without --frames runs to its own end, so the limit is just a number too large to
    // matter. Its waits for screens and elements still have their own time limits.
    const int limit = o.framesGiven || o.steps.empty() ? o.frames : 100'000'000;
    int frame = 0;
    // Every frame of the script part must go through here, because the limit and the printed frame
    // numbers rely on the count.
    auto next = [&] {
        frames.Next();
        ++frame;
    };
    // Picture pixels count from the top; the input layer's from the bottom.
    auto pointAt = [&](const school::ScriptStep& step) -> engine::Result<glm::vec2> {
        // A step without an element path carries pixels, so y is flipped: in a picture 720 high, y
        // 400 becomes 320. An element's centre, returned at the end, is already in the input
        // layer's direction and is not flipped.
        if (step.text.empty()) return glm::vec2{step.point.x, static_cast<float>(o.size.y) - step.point.y};
        auto* object = engine::SceneObject::FindNamed(step.text);
        auto* rect = object ? object->Find<engine::ui::ScreenRect>() : nullptr;
        // A hidden element counts as missing, so a click on it fails with a message instead of
        // landing on whatever is visible there.
        if (!rect || !object->IsActive()) {
            // What there is, to write the path from: the screen's elements, a level or two down.
            std::string some;
            int listed = 0;
            if (engine::SceneObject* root = school::ScreenRegistry::ShownRoot()) {
                const std::string top = root->name();
                // Names at most 12 of the root's direct children, leaving out hidden ones and the
                // backdrop, in the same root/child form that a step takes.
                for (std::size_t i = 0; i < root->transform().ChildCount() && listed < 12; ++i) {
                    engine::Transform* child = root->transform().Child(i);
                    if (!child || !child->sceneObject().IsActive() || child->sceneObject().name() == "backdrop") continue;
                    some += (listed++ ? ", " : "") + ("\"" + top + "/" + child->sceneObject().name() + "\"");
                }
            }
            return engine::Fail("line " + std::to_string(step.line) + ": there is no element \"" + step.text +
                                "\" on the screen \"" + school::SchoolApp::ShownScreen() + "\"" +
                                (some.empty() ? "" : "; it has " + some));
        }
        return rect->screenRect().centre();
    };
    // Counts the finished steps. It is declared outside the loop because the warning after it uses
    // the value as the index of the first step that was not finished.
    std::size_t done = 0;
    using Kind = school::ScriptStep::Kind;
    for (; done < o.steps.size() && frame < limit; ++done) {
        bool cut = false;
        const school::ScriptStep& step = o.steps[done];
        const std::string at = "line " + std::to_string(step.line) + ": ";
        // Inside the switch, break leads to the shared frame at the bottom of the loop, or to the
        // end of the run when cut is set; continue goes straight to the next step. Waits and shots
        // use continue, so they add no frame of their own.
        switch (step.kind) {
            case Kind::Wait:
                for (int i = 0; i < step.frames && frame < limit; ++i) next();
                // Reaching the limit during a wait ends the script here, with done still at this
                // step so that the warning names its line.
                if (frame >= limit) {
                    cut = true;
                    break;
                }
                continue;
            case Kind::UntilScreen:
            case Kind::UntilElement: {
                // The limit is real time, not frames, so a slow machine gets fewer frames in the
                // same number of seconds.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(step.within);
                auto there = [&] {
                    if (step.kind == Kind::UntilScreen) return school::SchoolApp::ShownScreen() == step.text;
                    auto* object = engine::SceneObject::FindNamed(step.text);
                    return object && object->IsActive();
                };
                // The condition is tested before the clock, so a screen that is already up costs
                // no frame and can't time out.
                while (!there() && frame < limit) {
                    if (std::chrono::steady_clock::now() > deadline) {
                        const std::string what = step.kind == Kind::UntilScreen ? "the screen \"" : "the element \"";
                        // Keeps one digit after the point: 10 seconds prints as "10.000000", the
                        // point is at index 2, and the first 4 characters give "10.0".
                        return Failed(at + what + step.text + "\" did not come within " + std::to_string(step.within).substr(0, std::to_string(step.within).find('.') + 2) +
                                      " s (the screen is \"" + school::SchoolApp::ShownScreen() + "\")");
                    }
                    next();
                }
                if (!there()) {
                    cut = true;
                    break;
                }
                continue;
            }
            case Kind::Click:
            case Kind::Down:
            case Kind::Up:
            case Kind::Move: {
                auto point = pointAt(step);
                if (!point) return Failed(point.error());
                // Press and release take no position, so the pointer has to be moved first. A Move
                // step needs nothing more than this line.
                scripted->Now().MoveMouse(*point);
                if (step.kind == Kind::Click) scripted->Now().Click(*point);
                else if (step.kind == Kind::Down) scripted->Now().PressMouse();
                else if (step.kind == Kind::Up) scripted->Now().ReleaseMouse();
                break;
            }
            case Kind::Key:
                scripted->Now().Tap(step.key);
                break;
            case Kind::Text:
                scripted->Now().Type(step.text);
                break;
            case Kind::Shot: {
                // A drawing error is reported before the picture is written, so that a broken
                // frame does not pass for a good one.
                if (auto& e = (*app)->renderer().lastError()) return Failed("drawing failed: " + *e);
                // Takes the state after the last frame that ran, without running another. A
                // relative name lands in the start folder; an absolute one replaces it, as the
                // path operator does.
                if (auto shot = (*app)->Screenshot(startFolder / step.text); !shot) return Failed(at + shot.error());
                std::cout << step.text << "  " << o.size.x << "x" << o.size.y << ", screen \""
                          << school::SchoolApp::ShownScreen() << "\" at frame " << frame << "\n";
                continue;
            }
        }
        if (cut) break;
        // Gives each acting step a frame of its own, so the app sees a "down" and the "up" after
        // it in separate frames and not as one change.
        next();
    }
    // Running out of frames is a warning, not a failure: the last picture is still written and the
    // status can still be 0.
    if (done < o.steps.size()) {
        std::cerr << "school: warning: the run ended after " << frame << " frames (--frames); the steps from line "
                  << o.steps[done].line << " on were never reached\n";
    }
    // Without a script's end to wait for, the frames asked; after one, two more to settle.
    const int rest = o.steps.empty() ? o.frames : (o.framesGiven ? std::max(0, o.frames - frame) : 2);
    if (auto shot = (*app)->ShootAfter(frames, rest, *o.screenshot); !shot) return Failed(shot.error());
    // The frames run by ShootAfter() do not pass through the counter, so the rest is added for the
    // printed total.
    std::cout << *o.screenshot << "  " << o.size.x << "x" << o.size.y << ", screen \"" << school::SchoolApp::ShownScreen()
              << "\" after " << frame + rest << " frames\n";
    // Ends the app while the target it was started on still exists.
    app->reset();
    return 0;
}

// Runs the app in a window until the user closes it. Returns 0 then, or 1 when the window or the
// app can't start.
int RunWindow(const Options& o, const school::AppSettings& settings) {
    engine::render::WindowTarget::Options w;
    w.title = "School";
    w.size = o.size;
    w.needsDisplay = true;
    auto window = engine::render::WindowTarget::Create(w);
    if (!window) {
        return Failed("cannot open a window (" + window.error() +
                      ").\nWithout a display, take screenshots instead, for example:\n"
                      "  school --screenshot home.png --screen home --size 1280x720");
    }
    auto input = std::make_shared<engine::render::WindowInput>((*window)->window());
    engine::input::Input::UseDevice(input);
    // Music and sounds go to the speakers; without a sound device the app runs silent.
    engine::audio::Mixer::UseOutput(std::make_unique<engine::audio::SpeakerOutput>());
    auto app = school::SchoolApp::Start(**window, settings);
    if (!app) {
        // The output was installed before the app started, so a failed start has to take it down
        // as well.
        engine::audio::Mixer::UseOutput(nullptr);
        return Failed(app.error());
    }
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!input->quitRequested()) {
        const auto now = Clock::now();
        // Caps one step at a quarter of a second: after a 3 second stall the app moves on by 0.25
        // and does not jump the full 3.
        const float dt = std::min(std::chrono::duration<float>(now - last).count(), 0.25f);
        last = now;
        const glm::ivec2 size = (*window)->size();
        // Set anew before each step, since the user can resize the window at any time; the frame
        // is then laid out for the current size.
        engine::camera::Camera::SetScreenSize(size.x, size.y);
        // Zero means that the focus did not change, so the engine hears of changes only: above
        // zero for gained, below for lost.
        if (const int focus = input->TakeFocusChange()) engine::Engine::SetApplicationFocus(focus > 0);
        engine::Engine::Step(dt);  // presents the frame; the swap waits for the display
    }
    // The app goes before the speaker output, so nothing it owns is still playing when the output
    // is taken away; the window lives until the function returns.
    app->reset();
    engine::audio::Mixer::UseOutput(nullptr);
    return 0;
}

}  // namespace

// Sets up in order: options, log filter, data folder, secret, service, then the app in one of its
// two forms. Each stage needs the results of the ones before it, and a failure returns at once
// with its status.
int main(int argc, char** argv) {
    Options o;
    if (auto status = Parse(argc, argv, o)) return *status;
    FilterLog(o.verbose);

    auto folder = demo::DemoFolder::Open(o.data);
    if (!folder) return Failed(folder.error());
    school::AppSettings settings;
    settings.password = folder->ParentPassword();
    settings.screen = o.screen;
    settings.seed = o.seed;
    // Settled before the service starts, because the service and the app are given the same
    // secret; the app signs its score posts with it, and a different one on each side would not
    // match.
    auto secret = demo::ChooseSecret(folder->Secret(), o.secret, o.secretFile);
    if (!secret) return Failed(secret.error());
    settings.secret = *secret;

    // Declared outside the branch so that a service started here lives until the end of main(). It
    // stays null when --service names another one.
    std::unique_ptr<learning::LearningService> service;
    if (o.service.empty()) {
        learning::ServiceOptions so;
        so.db = folder->ServiceDatabase().string();
        so.secret = settings.secret;
        so.threads = 4;
        // The links a parent asks for (a new password) are mailed into this file.
        so.outbox = (folder->Root() / "outbox.jsonl").string();
        // The links mailed from here (a new password, an activation) name the service's
        // address: the port stays the data folder's from run to run, so that a link from an
        // earlier run works again once the app runs.
        const std::filesystem::path portFile = folder->Root() / "service-port";
        // Zero stands for "no port kept", as on the first run or when the file can't be read. A
        // number outside 1 to 65535, such as 70000, is also turned into 0.
        int kept = 0;
        if (std::ifstream in(portFile); in >> kept && (kept < 1 || kept > 65535)) kept = 0;
        so.port = kept;
        auto started = learning::LearningService::Start(so);
        // Tries once more with port 0, which leaves the choice of port to the service. When no
        // port was kept the first try already asked for that, so it is not repeated.
        if (!started && kept != 0) {
            so.port = 0;
            started = learning::LearningService::Start(so);
            if (started)
                std::cerr << "school: note: port " << kept << ", where this data folder's service ran before, is taken; it runs on "
                          << started.service->Port() << " now, and links mailed before name the old port\n";
        }
        if (!started) return Failed("the learning service did not start: " + started.error);
        // Writes the file on the first run and after a move to another port; on a normal later run
        // the number is the same and the file is left alone. Failing to write it costs just the
        // stable port, so the run goes on with a note.
        if (started.service->Port() != kept) {
            std::ofstream out(portFile, std::ios::trunc);
            out << started.service->Port() << "\n";
            if (!out) std::cerr << "school: note: cannot keep the service's port in " << portFile.string() << "\n";
        }
        service = std::move(started.service);
        // Asked of the running service, because the port may have been chosen only when it
        // started.
        settings.serviceUrl = service->BaseUrl();
    } else {
        settings.serviceUrl = o.service;
    }
    // The client's folder is set first and the settings are loaded again after it, both before the
    // app starts and begins to use them.
    engine::AppFolders::SetPersistentDataPath(folder->ClientFolder().string());
    engine::Settings::Reload();

    // The status is held and not returned at once, so that the clean-up below also follows a
    // failed run.
    const int status = o.screenshot ? RunHeadless(o, settings) : RunWindow(o, settings);
    // Shuts down from the user of the service towards the service: the engine first, then the web
    // transport with its idle connections, and the service last, so that it does not stop while
    // this process still holds connections to it.
    engine::Engine::Shutdown();
    engine::web::Transport::Poll();
    engine::web::Transport::CloseIdleConnections();
    if (service) service->Stop();
    return status;
}
