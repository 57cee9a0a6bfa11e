/*
 * Finds an installed font by asking fontconfig for its nearest face and then refusing the answer
 * if the family is not the one wanted. A lookup tries the requested name first and an alias
 * second, both against one configuration loaded on demand. The mutex is held for the whole lookup
 * and while the configuration is dropped, so no lookup can lose it midway. Answers hold copied
 * strings and outlast the configuration.
 */
#include "Kits/Shell/ShellSystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <mutex>

namespace
{
// Guards s_Config and all work done with it. Config and MatchFamily take no lock themselves: their
// caller must hold it.
std::mutex s_Mutex;
FcConfig* s_Config = nullptr;

const size_t kMaxPathBytes = 255;

// Requested family -> family of an installed metric-compatible face.
const char* const kAliases[][2] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

bool SameFamily(const char* a, const char* b)
{
    return strcasecmp(a, b) == 0;
}

bool FamilyMatches(FcPattern* face, const char* requested)
{
    FcChar8* family = nullptr;
    // A face may carry several family names, for instance one per language; the loop ends when the
    // index passes the last.
    for (int i = 0; FcPatternGetString(face, FC_FAMILY, i, &family) == FcResultMatch; ++i)
    {
        const char* name = reinterpret_cast<const char*>(family);
        if (SameFamily(name, requested))
            return true;
    }
    return false;
}

std::string StringOf(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(value));
}

FcConfig* Config()
{
    // A failed load leaves the pointer null, so the next lookup tries again.
    if (s_Config == nullptr)
        s_Config = FcInitLoadConfigAndFonts();
    return s_Config;
}
}  // namespace

namespace
{
// The best face of the family with the traits, when its family is that one.
bool MatchFamily(FcConfig* config, const char* familyName, bool bold, bool italic, ShellSystemFont& answer)
{
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Fontconfig answers with the closest font it has even for a family that is not installed,
    // which is why the result goes through FamilyMatches below.
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    const std::string path = StringOf(match, FC_FILE);
    // A path of 255 bytes passes and one of 256 does not. Nothing is written to the answer unless
    // all three tests hold.
    const bool matched = !path.empty() && path.size() <= kMaxPathBytes && FamilyMatches(match, familyName);
    if (matched)
    {
        answer.path = path;
        answer.familyName = StringOf(match, FC_FAMILY);
        answer.styleName = StringOf(match, FC_STYLE);
        answer.fontName = StringOf(match, FC_POSTSCRIPT_NAME);
        if (answer.fontName.empty())
            answer.fontName = StringOf(match, FC_FULLNAME);
        // The traits reported are those of the face found, not those asked for. A face without the
        // property keeps the regular or roman default, a demibold face stays below the bold limit,
        // and an oblique one counts as italic.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        answer.bold = weight >= FC_WEIGHT_BOLD;
        answer.italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return matched;
}
}  // namespace

ShellSystemFont ShellFindSystemFont(const char* familyName, bool bold, bool italic)
{
    ShellSystemFont answer;
    if (familyName == nullptr || familyName[0] == '\0')
        return answer;
    std::lock_guard<std::mutex> lock(s_Mutex);
    FcConfig* config = Config();
    if (config == nullptr)
        return answer;
    if (MatchFamily(config, familyName, bold, italic, answer))
        return answer;
    // Reached only when the requested family itself gave nothing, so an installed Arial wins over
    // Liberation Sans.
    for (const auto& alias : kAliases)
    {
        if (SameFamily(alias[0], familyName) && MatchFamily(config, alias[1], bold, italic, answer))
            return answer;
    }
    return ShellSystemFont();
}

void ShellForgetSystemFonts()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Config != nullptr)
    {
        // The next lookup loads a new configuration and reads the environment again.
        FcConfigDestroy(s_Config);
        s_Config = nullptr;
    }
}
