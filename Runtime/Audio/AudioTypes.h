// Audio file types by extension, as the clip layer and the module's file
// query name them.
#pragma once

#include <cstdint>
#include <string>

enum AudioType : int32_t
{
    kAudioTypeUnknown = 0,
    kAudioTypeIT = 10,
    kAudioTypeMOD = 12,
    kAudioTypeMPEG = 13,
    kAudioTypeOggVorbis = 14,
    kAudioTypeRaw = 16,
    kAudioTypeS3M = 17,
    kAudioTypeWAV = 20,
    kAudioTypeXM = 21,
};

// The extension lower-cased (ASCII letters only) and compared exactly:
// "ogg", "mp2"/"mp3", "wav", "it", "xm", "s3m", "mod"; anything else 0.
int32_t GetAudioTypeFromExtension(const std::string& extension);
// The text after the last "." of the part after the last "/" (empty when
// that part has no "."), lower-cased.
std::string GetAudioFileExtension(const char* pathOrUrl);
// A type that is neither unknown nor Ogg Vorbis, which this platform does
// not play.
bool IsSupportedAudioExtension(const char* pathOrUrl);
