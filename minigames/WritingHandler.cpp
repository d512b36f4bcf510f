/*
 * Turns the pointer's path into strokes on a letter and judges each by the order in which it
 * crossed the letter's tracing points. Each frame what lies under the pointer goes to
 * TouchLetterHandle, which grows the line and collects point indexes; letting go, or straying onto
 * the background, leads to EndTouchLetterHandle. A stroke that matches a TracingPart is kept,
 * another is destroyed. Once all parts are done, letterDone stops the frame work until LoadLetter
 * opens a letter and clears the last one's strokes.
 */
#include "minigames/WritingHandler.h"

#include "engine/camera/Camera.h"
#include "engine/camera/LineDrawing.h"
#include "engine/camera/SpriteDrawing.h"
#include "engine/core/Log.h"
#include "minigames/LetterTracingScenes.h"
#include "engine/fsm/StateMachine.h"
#include "engine/input/Input.h"
#include "engine/physics2d/Stage2D.h"
#include "minigames/LineRendererAttributes.h"
#include "minigames/SmoothCurve.h"
#include "minigames/TracingPoint.h"

using engine::Ref;
using engine::SceneObject;
using engine::input::Input;

// Static, so the chosen letter outlives the stage: going back to the menu keeps it, and passing
// the last letter sets it back to 0.
int32_t WritingHandler::currentLetterIndex = 0;

namespace {
bool cursorShown = true;

// The stage reads the primary pointer: the first touch on touch screens, else the mouse.
struct Pointer {
    glm::vec2 position{0};
    bool pressed = false, released = false;
};

// While there is a touch the mouse is ignored. A cancelled touch counts as released, so that its
// stroke is still ended.
Pointer ReadPointer() {
    Pointer p;
    const auto touches = Input::Touches();
    if (!touches.empty()) {
        const auto& t = touches.front();
        p.position = t.position;
        p.pressed = t.phase == engine::input::TouchPoint::Phase::Began;
        p.released = t.phase == engine::input::TouchPoint::Phase::Ended || t.phase == engine::input::TouchPoint::Phase::Cancelled;
        return p;
    }
    p.position = Input::MousePosition();
    p.pressed = Input::MousePressed(0);
    p.released = Input::MouseReleased(0);
    return p;
}

void ClearFading(const Ref<SceneObject>& dialog) {
    if (!dialog) return;
    if (auto* machine = dialog->Find<engine::fsm::StateMachine>())
        if (auto* fading = machine->Variables().Find("isFadingIn")) fading->Set(engine::fsm::VarValue(false));
}
}  // namespace

bool WritingHandler::CursorShown() { return cursorShown; }

void WritingHandler::OnFirstFrame() {
    cursorShown = showCursor;
    currentTracingPoints.clear();
    audio_ = Find<engine::audio::SoundSource>();
    if (!audio_) audio_ = &sceneObject().Add<engine::audio::SoundSource>();
    LoadLetter();
}

SceneObject* WritingHandler::CurrentLetter() const {
    if (currentLetterIndex < 0 || currentLetterIndex >= static_cast<int32_t>(letters.size())) return nullptr;
    return letters[static_cast<std::size_t>(currentLetterIndex)].Get();
}

void WritingHandler::LoadLetter() {
    SceneObject* letter = CurrentLetter();
    if (!letter) {
        engine::Log::Warning("WritingHandler: there is no letter " + std::to_string(currentLetterIndex), this);
        return;
    }
    letterDone = false;
    RefreshProcess();
    // A letter opened again (Previous, Next) is written again from its first stroke: strokes
    // still marked done would make any tap finish it, and count it again.
    for (TracingPart* part : letter->FindAll<TracingPart>()) part->succeded = false;
    HideLetters();
    letter->Activate(true);
    setRandomColor = true;
}

void WritingHandler::HideLetters() {
    for (const auto& letter : letters)
        if (letter) letter->Activate(false);
}

void WritingHandler::OnFrame() {
    if (letterDone) return;
    if (Input::Pressed(engine::input::Key::Escape)) {
        BackToMenu();
        return;
    }
    const Pointer pointer = ReadPointer();
    auto* camera = engine::camera::Camera::Primary();
    if (camera) {
        // The camera's distance to the plane z = 0: a camera at z = -10 gives a depth of 10, which
        // puts the world point on that plane.
        const float depth = -camera->transform().Position().z;
        const glm::vec3 world = camera->WorldFromScreen({pointer.position, depth});
        engine::physics2d::Stage2D::PlaceNow();
        if (auto* hit = engine::physics2d::Stage2D::PointTestFirst({world.x, world.y})) {
            // Only a press can begin a stroke. clickStarted is set whatever was hit, but
            // TouchLetterHandle ignores later moves as long as no line exists.
            if (pointer.pressed) {
                TouchLetterHandle(hit->sceneObject(), true, world);
                clickStarted = true;
            } else if (clickStarted) {
                TouchLetterHandle(hit->sceneObject(), false, world);
            }
        }
    }
    // Outside the hit test, so a release off the letter also ends the stroke. The flag is cleared
    // last because EndTouchLetterHandle reads it.
    if (pointer.released && clickStarted) {
        EndTouchLetterHandle();
        clickStarted = false;
        clickBeganOrMovedOutOfLetterArea = false;
    }
    if (hand && HandCanvus) {
        auto* parent = hand->ParentRect();
        // Half the hand's width in screen pixels: 100 units at a canvas scale of 2 shift it 100
        // pixels to the left.
        const float shift = hand->size().x * 0.5f * HandCanvus->scaleFactor();
        const glm::vec2 at = pointer.position - glm::vec2(shift, 0);
        if (parent) hand->SetAnchorOffset(parent->ScreenToLocal(at));
    }
}

void WritingHandler::TouchLetterHandle(SceneObject& hit, bool began, glm::vec3 point) {
    point.z = kStrokeZ;
    const std::string& tag = hit.tag();
    const bool inProgress = (tag == "Letter" || tag == "TracingPoint" || tag == "Background") && currentLineRender;
    if (inProgress && !began) {
        if (tag == "TracingPoint") {
            auto* tp = hit.Find<TracingPoint>();
            if (!tp || tp->single_touch) return;
            // A point is noted once while the pointer stays on it: touching 1, 1, 2, 2, 3 over
            // five frames gives 1, 2, 3. Coming back to 1 would note it again and spoil the match.
            if (tp->index != previousTracingPointIndex) {
                currentTracingPoints.push_back(tp->index);
                previousTracingPointIndex = tp->index;
            }
            AddPoint(point);
        } else if (tag == "Background") {
            // Set before the call, which then rejects the stroke whatever points it crossed. With
            // clickStarted off, the later release does not judge it again.
            clickBeganOrMovedOutOfLetterArea = true;
            EndTouchLetterHandle();
            clickStarted = false;
        } else {
            AddPoint(point);
        }
        return;
    }
    auto* tp = tag == "TracingPoint" ? hit.Find<TracingPoint>() : nullptr;
    // Presses elsewhere start nothing. EndTouchLetterHandle sets the previous index to 0, so a
    // point that starts the next stroke needs some other index.
    if (!tp || !began || tp->index == previousTracingPointIndex) return;
    // A stroke that left the letter was judged when it left, and its release came after the
    // press had ended; the new stroke starts clean.
    clickBeganOrMovedOutOfLetterArea = false;
    currentTracingPoints.push_back(tp->index);
    previousTracingPointIndex = tp->index;
    if (!currentLineRender) {
        if (!lineRendererPrefab) {
            engine::Log::Error("WritingHandler: no stroke-line template", this);
            return;
        }
        // The stroke belongs to the stage, so it goes when the stage goes (the points are in
        // world units, and the stage object does not move).
        currentLineRender = engine::Copy(*lineRendererPrefab, &sceneObject().transform());
        if (!currentLineRender) {
            engine::Log::Error("WritingHandler: the stroke-line template cannot be copied", this);
            return;
        }
        auto* attributes = currentLineRender->Find<LineRendererAttributes>();
        // One stroke per letter picks a new colour and clears the flag; LoadLetter sets it again.
        if (setRandomColor && attributes) {
            attributes->SetRandomColor();
            setRandomColor = false;
        }
    }
    previousPosition = point;
    InstaitaeCirclePoint(point, *currentLineRender);
    if (tp->single_touch) return;
    AppendToLine(point);
}

void WritingHandler::AddPoint(glm::vec3 point) {
    currentPosition = point;
    const glm::vec3 d = currentPosition - previousPosition;
    // Compared as squares, with no root. With a step of 0.5, a move of (0.3, 0.3) gives 0.18
    // against 0.25 and is dropped, while (0.4, 0.4) gives 0.32 and is kept. previousPosition stays
    // put for dropped moves, so slow drawing adds up to a step.
    if (glm::dot(d, d) <= lineStepDistance * lineStepDistance) return;
    previousPosition = currentPosition;
    if (currentLineRender) InstaitaeCirclePoint(point, *currentLineRender);
    AppendToLine(point);
}

void WritingHandler::AppendToLine(glm::vec3 point) {
    if (!currentLineRender) return;
    if (auto* attributes = currentLineRender->Find<LineRendererAttributes>()) {
        attributes->points.push_back(point);
        attributes->numberOfPoints += 1;
    }
    if (auto* line = currentLineRender->Find<engine::camera::LineDrawing>()) {
        line->SetPointCount(line->PointCount() + 1);
        line->SetPoint(line->PointCount() - 1, point);
    }
}

void WritingHandler::InstaitaeCirclePoint(glm::vec3 position, SceneObject& parent) {
    if (!circlePointPrefab) return;
    // As a child of the line, the dot goes when the line is destroyed; it takes the line's
    // material so that both look alike.
    SceneObject& dot = engine::Copy(*circlePointPrefab, &parent.transform());
    auto* attributes = parent.Find<LineRendererAttributes>();
    if (auto* sprite = dot.Find<engine::camera::SpriteDrawing>(); sprite && attributes) sprite->material = attributes->material;
    dot.transform().SetPosition(position);
}

void WritingHandler::EndTouchLetterHandle() {
    if (!currentLineRender || currentTracingPoints.empty()) return;
    SceneObject* letter = CurrentLetter();
    const std::vector<TracingPart*> parts = letter ? letter->FindAll<TracingPart>() : std::vector<TracingPart*>{};
    TracingPart* drawn = nullptr;
    if (!clickBeganOrMovedOutOfLetterArea) {
        for (TracingPart* part : parts) {
            // The indexes must match in number and order: a part with 1, 2, 3 refuses 3, 2, 1.
            // Parts already done are passed over, and the first fitting part wins.
            if (part->order.size() == currentTracingPoints.size() && !part->succeded &&
                PreviousLettersPartsSucceeded(*part, parts) && part->order == currentTracingPoints) {
                drawn = part;
                break;
            }
        }
    }
    if (drawn) {
        drawn->succeded = true;
        // One point has no path to smooth, so its line is just let go of; otherwise
        // SmoothCurrentLine takes it over and clears currentLineRender itself.
        if (drawn->order.size() == 1) currentLineRender = nullptr;
        else smoothLineCorout = StartRoutine(SmoothCurrentLine());
        PlayPositiveSound();
    } else {
        PlayWrongSound();
        engine::Destroy(*currentLineRender);
        currentLineRender = nullptr;
    }
    previousPosition = glm::vec3(0);
    currentTracingPoints.clear();
    previousTracingPointIndex = 0;
    CheckLetterDone();
    if (letterDone) {
        Play(cheeringSound);
        if (hand)
            if (auto* image = hand->sceneObject().Find<engine::ui::Image>()) image->SetEnabled(false);
    }
}

// Parts of lower priority must be done first, but single-point ones hold nothing up. A part of
// priority 3 waits for an unfinished part of priority 2 with three points, not for one with a
// single point; parts of equal priority may come in either order.
bool WritingHandler::PreviousLettersPartsSucceeded(const TracingPart& part, const std::vector<TracingPart*>& parts) {
    if (part.priority == 1) return true;
    for (const TracingPart* other : parts) {
        if (other == &part || other->priority >= part.priority) continue;
        if (!other->succeded && other->order.size() != 1) return false;
    }
    return true;
}

engine::Routine WritingHandler::SmoothCurrentLine() {
    Ref<SceneObject> line = currentLineRender;
    currentLineRender = nullptr;
    if (line) {
        auto* attributes = line->Find<LineRendererAttributes>();
        const std::vector<glm::vec3> curve =
            SmoothCurve::MakeSmoothCurve(attributes ? attributes->points : std::vector<glm::vec3>{}, 1);
        // The dots along the raw path go; new ones are put on the curve's two ends only, and none
        // when the curve is empty.
        for (std::size_t i = 0; i < line->transform().ChildCount(); ++i)
            if (auto& dot = line->transform().Child(i)->sceneObject(); dot.tag() == "CirclePoint") engine::Destroy(dot);
        if (attributes) {
            attributes->points = curve;
            attributes->numberOfPoints = static_cast<int32_t>(curve.size());
        }
        if (auto* renderer = line->Find<engine::camera::LineDrawing>()) renderer->SetAllPoints(curve);
        if (!curve.empty()) {
            InstaitaeCirclePoint(curve.front(), *line);
            InstaitaeCirclePoint(curve.back(), *line);
        }
    }
    co_await engine::NextFrame();
}

void WritingHandler::CheckLetterDone() {
    SceneObject* letter = CurrentLetter();
    if (!letter) return;
    // One unfinished part keeps the letter open; a letter without parts counts as done.
    for (const TracingPart* part : letter->FindAll<TracingPart>())
        if (!part->succeded) return;
    letterDone = true;
    if (menu) menu->Activate(false);
    // Strokes are switched off here, not destroyed; RefreshProcess removes them when the next
    // letter loads.
    SetDrawingShown(false);
}

void WritingHandler::SetDrawingShown(bool shown) {
    for (SceneObject* o : SceneObject::FindAllTagged("LineDrawing"))
        if (auto* line = o->Find<engine::camera::LineDrawing>()) line->SetEnabled(shown);
    for (SceneObject* o : SceneObject::FindAllTagged("CirclePoint"))
        if (auto* dot = o->Find<engine::camera::SpriteDrawing>()) dot->SetEnabled(shown);
}

void WritingHandler::LoadNextLetter() {
    // With 26 letters, index 25 ends the run and returns to the menu. The signed cast makes an
    // empty list give -1, so it goes there as well.
    if (currentLetterIndex >= static_cast<int32_t>(letters.size()) - 1) {
        currentLetterIndex = 0;
        LetterTracingScenes::Open("AlphabetMenu");
        return;
    }
    if (menu) menu->Activate(true);
    ClearFading(winDialog);
    currentLetterIndex += 1;
    LoadLetter();
}

void WritingHandler::LoadPreviousLetter() {
    if (currentLetterIndex < 1) return;
    if (menu) menu->Activate(true);
    ClearFading(winDialog);
    currentLetterIndex -= 1;
    LoadLetter();
}

void WritingHandler::RefreshProcess() {
    // Stopped first, so that it cannot go on with a line destroyed below.
    if (smoothLineCorout) StopRoutine(smoothLineCorout);
    smoothLineCorout = {};
    for (SceneObject* o : SceneObject::FindAllTagged("LineDrawing")) engine::Destroy(*o);
    currentLineRender = nullptr;
}

void WritingHandler::BackToMenu() { LetterTracingScenes::Open("AlphabetMenu"); }

void WritingHandler::PlayPositiveSound() { Play(positiveSound); }
void WritingHandler::PlayWrongSound() { Play(wrongSound); }

void WritingHandler::Play(const engine::audio::SoundClipPtr& clip) {
    // A missing clip is simply silent.
    if (clip && audio_) audio_->PlayOnce(clip, kSoundVolume);
}
