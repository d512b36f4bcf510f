#pragma once
// The app's sound: background music on the keep-alive object "General" (whose sound source the
// letter-tracing game's music button switches), and the tick of a button. The music player
// service's pause and resume (the lesson screens' state actions) hold and resume the music, and
// so does the app losing and regaining focus. Headless, the mixer records what would sound.

#include "engine/core/Component.h"
#include "engine/audio/SoundClip.h"

namespace school {

class AppSounds : public engine::Component {
public:
    static constexpr float kMusicVolume = 0.35f;
    static constexpr float kClickVolume = 0.8f;

    // Makes the "General" object with the music; the music starts on the next frame.
    static void Start();
    // Takes the object down (the music stops).
    static void Stop();
    // The tick of a button; nothing while the app's sound is not started.
    static void Click();

    engine::audio::SoundClipPtr music, click;

protected:
    void OnFirstFrame() override;
    void OnFocusChanged(bool focused) override;
    void OnDestroyed() override;
};

}  // namespace school
