#pragma once
// The letter-tracing stage: one big letter with its numbered tracing points; the child draws
// each stroke from its first point through the others in order. A right stroke stays (made
// smooth), a wrong one vanishes with an error sound; when every stroke is drawn the letter is
// done. Also switches letters, erases the drawing and goes back to the menu.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/audio/SoundClip.h"
#include "engine/audio/SoundSource.h"
#include "engine/camera/Material.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/Sprite.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScreenRect.h"
#include "minigames/TracingPart.h"

class WritingHandler : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> letters;
    std::vector<engine::graphics::SpritePtr> lSprites;
    // The win dialog: its state machine's "isFadingIn" is cleared on next and previous.
    engine::Ref<engine::SceneObject> winDialog;
    engine::Ref<engine::ui::Image> winDialogLetterSprite;
    engine::Ref<engine::SceneObject> menu;
    static int32_t currentLetterIndex;
    bool clickBeganOrMovedOutOfLetterArea = false;
    int32_t previousTracingPointIndex = 0;
    std::vector<int32_t> currentTracingPoints;
    glm::vec3 previousPosition{0};
    glm::vec3 currentPosition{0};
    engine::Ref<engine::SceneObject> lineRendererPrefab;
    float lineStepDistance = 0.015f;
    engine::Ref<engine::SceneObject> circlePointPrefab;
    engine::Ref<engine::SceneObject> currentLineRender;
    engine::camera::MaterialPtr drawingMaterial;
    bool letterDone = false;
    bool setRandomColor = true;
    bool clickStarted = false;
    engine::Ref<engine::ui::ScreenRect> hand;
    bool showCursor = true;
    engine::audio::SoundClipPtr cheeringSound;
    engine::audio::SoundClipPtr positiveSound;
    engine::audio::SoundClipPtr wrongSound;
    engine::Ref<engine::ui::Canvas> HandCanvus;
    engine::RoutineHandle smoothLineCorout;

    static constexpr float kStrokeZ = -5.0f;
    static constexpr float kSoundVolume = 0.8f;

    void LoadLetter();
    void LoadNextLetter();
    void LoadPreviousLetter();
    void RefreshProcess();
    void RefreshLines() { RefreshProcess(); }
    void BackToMenu();
    void TouchLetterHandle(engine::SceneObject& hit, bool began, glm::vec3 point);
    void EndTouchLetterHandle();
    void CheckLetterDone();
    static bool PreviousLettersPartsSucceeded(const TracingPart& part, const std::vector<TracingPart*>& parts);
    void InstaitaeCirclePoint(glm::vec3 position, engine::SceneObject& parent);
    engine::Routine SmoothCurrentLine();
    void PlayPositiveSound();
    void PlayWrongSound();
    void HideLetters();

    // Whether the system pointer is shown; the window device reads it.
    static bool CursorShown();

protected:
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    engine::SceneObject* CurrentLetter() const;
    void AddPoint(glm::vec3 point);
    void AppendToLine(glm::vec3 point);
    void Play(const engine::audio::SoundClipPtr& clip);
    void SetDrawingShown(bool shown);
    engine::Ref<engine::audio::SoundSource> audio_;
};
