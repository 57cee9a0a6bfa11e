/*
 * Builds two things once and keeps them in file-level state: the list of fallback family names and
 * a handle to the built-in font. GetDefaultFontAndMaterial tries the element's own references
 * first and calls GetBuiltinDefaultFont when one of the two is still missing.
 * DestroyOSFallbackFontNames resets both caches, so a later call builds them again.
 */
#include "Runtime/Text/OSFallbackFonts.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"

namespace TextRenderingPrivate
{
namespace
{
std::vector<std::string>* s_OSFallbackFontNames = nullptr;
PPtr<Font> s_DefaultFont;
// Set after a successful lookup only, so a failed one is tried again on the next call.
bool s_DefaultFontLookedUp = false;

const char* const kFixedFallbackNames[] = {
    "Arial", "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
    "Gulim", "Malgun Gothic", "MS Gothic", "Nirmala UI",
};
}  // namespace

void CreateOSFallbackFontNames()
{
    if (s_OSFallbackFontNames == nullptr)
        s_OSFallbackFontNames = QUARN_NEW(std::vector<std::string>, kMemFont)();
}

void DestroyOSFallbackFontNames()
{
    if (s_OSFallbackFontNames != nullptr)
    {
        QUARN_DELETE(s_OSFallbackFontNames, kMemFont);
        s_OSFallbackFontNames = nullptr;
    }
    s_DefaultFont = PPtr<Font>();
    s_DefaultFontLookedUp = false;
}

const std::vector<std::string>& GetOSFallbackFontNames()
{
    // Creates the list when start-up has not, or after a destroy. The returned reference is valid
    // until DestroyOSFallbackFontNames deletes the vector.
    CreateOSFallbackFontNames();
    std::vector<std::string>& names = *s_OSFallbackFontNames;
    // Empty means not filled yet. "LastResort" is pushed on each fill, so a filled list is never
    // empty and is not filled twice.
    if (names.empty())
    {
        for (const char* name : kFixedFallbackNames)
            names.push_back(name);
        size_t count = 0;
        const char* const* platform = GetSystemFallbackFontNames(count);
        // Stops at the count, a null entry or an empty name, whichever comes first; "LastResort"
        // still follows.
        for (size_t i = 0; i < count && platform[i] != nullptr && platform[i][0] != '\0'; ++i)
            names.push_back(platform[i]);
        names.push_back("LastResort");
    }
    return names;
}

Font* GetBuiltinDefaultFont()
{
    if (!s_DefaultFontLookedUp)
    {
        Font* font = GetBuiltinResource<Font>("Arial.ttf");
        // The instance ID is kept, not the pointer, so later calls resolve the object again.
        s_DefaultFont = PPtr<Font>::FromInstanceID(font != nullptr ? font->GetInstanceID() : kInstanceIDNone);
        s_DefaultFontLookedUp = font != nullptr;
        return font;
    }
    return s_DefaultFont.Dereference();
}

bool GetDefaultFontAndMaterial(PPtr<Font> elementFont, PPtr<Material> elementMaterial, Font*& outFont,
                               Material*& outMaterial)
{
    Font* font = elementFont.Dereference();
    Material* material = elementMaterial.Dereference();
    // The element's own material wins over the font's.
    if (font != nullptr && material == nullptr)
        material = font->m_DefaultMaterial.Dereference();
    if (font == nullptr || material == nullptr)
    {
        Font* defaultFont = GetBuiltinDefaultFont();
        if (defaultFont == nullptr)
        {
            DebugLog("Couldn't load default font!", 0, __FILE__, __LINE__, kLogModeLog);
            outFont = nullptr;
            outMaterial = nullptr;
            return false;
        }
        // Needed even when the element lacks just the font: its own material does not make up for
        // a built-in font without one.
        Material* defaultMaterial = defaultFont->m_DefaultMaterial.Dereference();
        if (defaultMaterial == nullptr)
        {
            DebugLog("Couldn't load default font material!", 0, __FILE__, __LINE__, kLogModeLog);
            outFont = nullptr;
            outMaterial = nullptr;
            return false;
        }
        // Each half is filled separately, so the element's font can end up with the built-in
        // material.
        if (font == nullptr)
            font = defaultFont;
        if (material == nullptr)
            material = defaultMaterial;
    }
    outFont = font;
    outMaterial = material;
    return true;
}
}  // namespace TextRenderingPrivate
