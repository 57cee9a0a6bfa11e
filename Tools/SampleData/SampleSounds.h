// The sample's sounds: the chime, half a second of an 880 Hz tone in stereo
// 16-bit PCM at 44100 Hz (a cosine fading in and out over 5 ms, no frame
// of it silent), and the level loop,
// two seconds of a 440 Hz tone in stereo Vorbis at 44100 Hz, each a sample
// bank written by the data builder; then the front scenes' three effects,
// short tones of their own in the chime's form: the game's start sound
// (0.3 s at 660 Hz), its button click (0.05 s at 1760 Hz) and the level
// start (0.2 s at 1320 Hz). All are written one after the other into one
// resource file (the chime first, each bank on a 32-byte boundary), and
// each clip names its range.
//
// The audio manager of the sample mixes at 44100 Hz, so the chime plays
// without resampling: a 2D source at volume v gives exactly the chime's
// samples / 32768 x v.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AudioClip;

constexpr int kSampleSoundFrequency = 44100;
constexpr int kSampleChimeFrames = kSampleSoundFrequency / 2;
constexpr float kSampleChimeHz = 880.0f;
constexpr float kSampleLoopHz = 440.0f;
// The front scenes' effects: pitch and length in frames.
constexpr float kSampleGameStartHz = 660.0f;
constexpr int kSampleGameStartFrames = kSampleSoundFrequency * 3 / 10;
constexpr float kSampleButtonClickHz = 1760.0f;
constexpr int kSampleButtonClickFrames = kSampleSoundFrequency / 20;
constexpr float kSampleLevelStartHz = 1320.0f;
constexpr int kSampleLevelStartFrames = kSampleSoundFrequency / 5;
// Where the clips sit among the resources, as the game's audio loads them.
constexpr const char* kSampleChimeResourcePath = "audio/chime";
constexpr const char* kSampleLoopResourcePath = "audio/levelloop";

// The chime's interleaved stereo frames (left and right alike).
const std::vector<int16_t>& SampleChimeFrames();

struct SampleSoundClips
{
    AudioClip* chime = nullptr;
    AudioClip* loop = nullptr;
    AudioClip* gameStart = nullptr;
    AudioClip* buttonClick = nullptr;
    AudioClip* levelStart = nullptr;
};

// Writes the banks into the file at `path` (a file of the file system,
// "mem:/" paths too) and makes the clips, whose resource is named
// `resourceName` (the file name the player looks up in its Data folder, or
// the path itself). False with a message on standard error.
bool MakeSampleSounds(const std::string& path, const std::string& resourceName, SampleSoundClips& out);
