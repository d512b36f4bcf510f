/*
 * Exercises sound playback from loading a clip to the end of its voice, on real Ogg files from the
 * content folder and on WAV tones written on the spot. Clips decode on a worker, so a test loads
 * one, lets frames pass until it settles, then steps time and reads the source, the mixer's
 * history and its voice count. With no output device, frame time moves a sound on; the last test
 * plugs in a speaker output and leaves that to the device's thread.
 */
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/audio/Mixer.h"
#include "engine/audio/SpeakerOutput.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/SceneObject.h"
#include "tests/support/Harness.h"

namespace engine::audio {
namespace {

// The build has to define SCHOOL_SOURCE_DIR as a string literal; the closing slash lets a bare
// file name be appended.
const std::string kSounds = std::string(SCHOOL_SOURCE_DIR) + "/content/sounds/";

class Sounds : public test::EngineTest {
protected:
    Ref<SceneObject> go = SceneObject::Create("speaker");
    // Must stay below go: members are initialised in the order they are declared, and this
    // reference is taken through go.
    SoundSource& source = go->Add<SoundSource>();

    // Steps frames until the clip has settled: its decoding runs on a worker, in real time.
    void Settle(const SoundClipPtr& clip) {
        // Frames of no length let the clip settle without using up play time. After 5000 rounds,
        // at least five seconds, the wait ends without a failure, so callers check the clip's
        // state themselves.
        for (int i = 0; i < 5000 && clip->state() == ClipState::Loading; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Step(0);
        }
    }
    // A real WAV written with libsndfile: `seconds` of a 440 Hz tone.
    std::string Wav(const std::string& name, double seconds, int channels = 1) {
        const std::string path = engine.dataDir() + "/" + name;
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        std::vector<float> s(static_cast<std::size_t>(seconds * 8000) * channels);
        // For one channel, 0.345 is close to 2 * pi * 440 / 8000 radians a sample. The peak of 0.5
        // is what the speaker test looks for.
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(static_cast<float>(i) * 0.345f);
        // This call counts frames while the buffer counts single samples: 0.5 s in stereo is 8000
        // floats but 4000 frames.
        sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size() / channels));
        // Closing completes the WAV header, so it has to come before the path is handed out for
        // loading.
        sf_close(f);
        return path;
    }
};

TEST_F(Sounds, ARealOggClipDecodesOffTheMainThreadAndPlaysHeadlessToItsEnd) {
    SoundClipPtr cheer = SoundClip::Load(kSounds + "cheer.ogg");
    EXPECT_EQ(cheer->state(), ClipState::Loading);
    source.clip = cheer;
    source.volume = 0.8f;
    source.Begin();  // waits for the samples
    EXPECT_TRUE(source.IsSounding());
    int finished = 0;
    source.finished.Add([&](SoundSource&) { ++finished; });
    Settle(cheer);
    ASSERT_TRUE(cheer->IsReady()) << cheer->error();
    EXPECT_EQ(cheer->channels(), 1);
    EXPECT_EQ(cheer->sampleRate(), 22050);
    EXPECT_NEAR(cheer->Length(), 0.74, 0.03);
    // 0.3 s is well inside the clip of about 0.74 s. With the 0.6 s further down, 0.9 s have
    // passed and it must have ended, exactly once.
    StepSeconds(0.3f);
    EXPECT_TRUE(source.IsSounding());
    EXPECT_GT(source.Position(), 0.2);
    StepSeconds(0.6f);
    EXPECT_FALSE(source.IsSounding());
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(Mixer::History().size(), 1u);
    EXPECT_EQ(Mixer::History()[0].clip, "cheer");
    EXPECT_FLOAT_EQ(Mixer::History()[0].volume, 0.8f);
    EXPECT_TRUE(Mixer::History()[0].finished);
}

TEST_F(Sounds, OnceOverTheMainClipHoldLoopAndSilence) {
    SoundClipPtr tone = SoundClip::Load(Wav("tone.wav", 0.5, 2));
    SoundClipPtr click = SoundClip::Load(kSounds + "click.ogg");
    Settle(tone);
    Settle(click);
    ASSERT_TRUE(tone->IsReady());
    EXPECT_EQ(tone->channels(), 2);
    source.clip = tone;
    source.loop = true;
    source.Begin();
    source.PlayOnce(click, 0.5f);
    EXPECT_EQ(Mixer::VoiceCount(), 2u);
    StepSeconds(0.2f);
    EXPECT_EQ(Mixer::VoiceCount(), 1u);  // the click is over
    // The history lists voices in the order they began: 0 is the looping tone, 1 the click, which
    // stays listed after its voice is gone.
    EXPECT_TRUE(Mixer::History()[1].once && Mixer::History()[1].finished);
    EXPECT_FLOAT_EQ(Mixer::History()[1].volume, 0.5f);
    // By the end of this step 1.2 s have passed over a tone of 0.5 s, which would be over without
    // the loop.
    StepSeconds(1.0f);
    EXPECT_TRUE(source.IsSounding());  // looping
    source.Hold();
    const double at = source.Position();
    StepSeconds(0.3f);
    EXPECT_FALSE(source.IsSounding());
    EXPECT_EQ(source.Position(), at);
    source.Resume();
    source.loop = false;
    // With the loop off at most one pass of 0.5 s is left, so 0.6 s reaches the end from wherever
    // the tone was held.
    StepSeconds(0.6f);
    EXPECT_FALSE(source.IsSounding());
    source.Begin();
    source.SetEnabled(false);
    EXPECT_EQ(Mixer::VoiceCount(), 0u);
    source.SetEnabled(true);
    // Begun again so that there is a voice for the destruction to end; the step lets it take
    // effect before the count.
    source.Begin();
    Destroy(*go);
    Step();
    EXPECT_EQ(Mixer::VoiceCount(), 0u);
}

TEST_F(Sounds, DamagedOrMissingFilesGiveFailedEmptyClipsThatNeverPlay) {
    const std::string damaged = engine.dataDir() + "/damaged.ogg";
    {
        std::ifstream in(kSounds + "right.ogg", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.resize(bytes.size() / 3);  // cut off mid-stream
        // A fixed pattern damages the file alike on each run: byte 40 becomes 280 cut to eight
        // bits, which is 24. The second bound covers a file shorter than 90 bytes.
        for (std::size_t i = 40; i < 90 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
        std::ofstream(damaged, std::ios::binary) << bytes;
    }
    const std::string text = engine.dataDir() + "/text.wav";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // clip loads.
    std::ofstream(text) << "not a sound at all";
    for (const std::string& path : {damaged, text, engine.dataDir() + "/missing.ogg"}) {
        SoundClipPtr clip = SoundClip::Load(path);
        bool settled = false;
        clip->settled.Add([&](SoundClip&) { settled = true; });
        source.clip = clip;
        source.Begin();
        int finished = 0;
        source.finished.Add([&](SoundSource&) { ++finished; });
        Settle(clip);
        StepSeconds(1);
        EXPECT_TRUE(settled) << path;
        // The test leaves open whether the cut-off file fails or not. A clip that does fail must
        // hold no samples and say why.
        if (clip->state() == ClipState::Failed) {
            EXPECT_TRUE(clip->samples().empty()) << path;
            EXPECT_FALSE(clip->error().empty()) << path;
        }
        EXPECT_EQ(finished, 0) << path;
        EXPECT_FALSE(source.IsSounding()) << path;
    }
    EXPECT_TRUE(Logged(LogLevel::Error, "text"));
    EXPECT_TRUE(Logged(LogLevel::Error, "cannot be opened"));
}

// SDL's file-writing audio driver stands in for a sound card: what the device would have
// played lands in a file of raw float frames.
TEST_F(Sounds, TheSpeakerOutputPullsTheMixFromTheDevicesThread) {
    const std::string heard = engine.dataDir() + "/heard.raw";
    // SDL reads these variables when it starts audio and opens the device, so they must be set
    // before the output is made.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", heard.c_str(), 1);
    SoundClipPtr tone = SoundClip::Load(Wav("tone.wav", 0.3));
    Settle(tone);
    ASSERT_TRUE(Mixer::UseOutput(std::make_unique<SpeakerOutput>(8000, 2, 256)));
    EXPECT_FALSE(Mixer::IsHeadless());
    source.clip = tone;
    int finished = 0;
    source.finished.Add([&](SoundSource&) { ++finished; });
    source.Begin();
    for (int i = 0; i < 5000 && finished == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Step(0);  // no frame time: only the device moves the sound on
    }
    EXPECT_EQ(finished, 1);
    // The output is taken away before the file is read, since a running device could still be
    // adding to it.
    ASSERT_TRUE(Mixer::UseOutput(nullptr));
    EXPECT_TRUE(Mixer::IsHeadless());

    std::ifstream in(heard, std::ios::binary);
    std::vector<float> frames;
    float sample;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) frames.push_back(sample);
    float loudest = 0;
    for (float f : frames) loudest = std::max(loudest, std::abs(f));
    // 0.3 s at 8000 frames a second on two channels is 2 * 2400 = 4800 floats; silence around the
    // tone may make it more.
    EXPECT_GE(frames.size(), 2u * 8000 * 3 / 10);  // the whole tone, on both channels
    EXPECT_NEAR(loudest, 0.5f, 0.05f);
}

}  // namespace
}  // namespace engine::audio
