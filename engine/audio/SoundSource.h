#pragma once
// Plays sound clips at its object. One main clip (`clip`, with volume and looping) and any
// number of sounds played once over it. Sound follows real time, not the game's time scale.
// A source that is disabled or destroyed falls silent.
//
//   source.clip = music; source.loop = true; source.Begin();
//   source.PlayOnce(click, 0.8f);

#include <cstdint>

#include "engine/audio/Mixer.h"
#include "engine/audio/SoundClip.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace engine::audio {

class SoundSource : public Component {
public:
    SoundSource() = default;
    SoundSource(const SoundSource& other);
    ~SoundSource() override;

    SoundClipPtr clip;
    float volume = 1;  // 0..1, read every frame
    bool loop = false;

    // Starts `clip` from its beginning (a loading clip starts once it is ready).
    void Begin();
    // Plays another clip once, over whatever plays, at `volumeScale` × volume.
    void PlayOnce(const SoundClipPtr& once, float volumeScale = 1);
    void Hold();
    void Resume();
    // Silences everything the source plays.
    void Halt();

    // The main clip is playing (or waiting for its samples); not while held.
    bool IsSounding() const;
    bool IsHeld() const { return held_; }
    // Seconds into the main clip.
    double Position() const;
    void SetPosition(double seconds);

    // The main clip ran to its end (never for a looping one).
    Event<SoundSource&> finished;

protected:
    void OnDisabled() override { Halt(); }

private:
    friend struct Mixer::Access;
    std::uint64_t mainVoice_ = 0;
    bool held_ = false;
};

}  // namespace engine::audio
