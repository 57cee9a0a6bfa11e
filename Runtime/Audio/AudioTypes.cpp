/*
 * Maps a path or URL to an audio type in two steps: cut out the lower-cased extension, then
 * compare it with the known names; the support check chains both.
 */
#include "Runtime/Audio/AudioTypes.h"

#include <cstring>

namespace
{
// Works on its own copy of the text; bytes outside A to Z pass through unchanged, whatever the
// locale.
std::string ToLowerAscii(std::string text)
{
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}
}  // namespace

int32_t GetAudioTypeFromExtension(const std::string& extension)
{
    const std::string lower = ToLowerAscii(extension);
    if (lower == "ogg")
        return kAudioTypeOggVorbis;
    if (lower == "mp2" || lower == "mp3")
        return kAudioTypeMPEG;
    if (lower == "wav")
        return kAudioTypeWAV;
    if (lower == "it")
        return kAudioTypeIT;
    if (lower == "xm")
        return kAudioTypeXM;
    if (lower == "s3m")
        return kAudioTypeS3M;
    if (lower == "mod")
        return kAudioTypeMOD;
    return kAudioTypeUnknown;
}

std::string GetAudioFileExtension(const char* pathOrUrl)
{
    if (pathOrUrl == nullptr)
        return std::string();
    // Cutting at the slash first keeps a folder's dot out: "music.v2/theme" gives an empty string,
    // "music.v2/Theme.WAV" gives "wav".
    const char* last = std::strrchr(pathOrUrl, '/');
    const char* element = last != nullptr ? last + 1 : pathOrUrl;
    const char* dot = std::strrchr(element, '.');
    return dot != nullptr ? ToLowerAscii(dot + 1) : std::string();
}

bool IsSupportedAudioExtension(const char* pathOrUrl)
{
    // A null path becomes an empty extension, hence unknown and false.
    const int32_t type = GetAudioTypeFromExtension(GetAudioFileExtension(pathOrUrl));
    return type != kAudioTypeUnknown && type != kAudioTypeOggVorbis;
}
