/*
 * Sets the font size, and in one component the line spacing, of the text on the same object
 * according to the stored language. Both components fetch that text in Awake and read the language
 * once in Start, so a later language change does not reach an instance that has already started. A
 * size of 0 and a negative spacing serve as marks for leaving the scene's value alone.
 */
#include "Game/UI/Menus/LanguageStyle.h"

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/Preferences.h"
#include "Game/World/Hero/LevelController.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;

// On false, size is still what the caller put there, while lineSpacing has already become -1, so
// the result has to be tested before either is used. Mode 0 with language 3 returns true with 38
// and -1: the size changes and the spacing does not.
bool LanguageTextStyleOf(int32_t mode, int32_t language, int32_t& size, float& lineSpacing)
{
    lineSpacing = -1.0f;
    if (mode == 0)
    {
        switch (language)
        {
        case 0: size = 40; lineSpacing = 1.2f; return true;
        case 1:
        case 2: size = 40; lineSpacing = 1.1f; return true;
        case 3: size = 38; return true;
        default: return false;
        }
    }
    if (mode == 1)
    {
        switch (language)
        {
        case 0: size = 32; return true;
        case 1:
        case 2: size = 36; return true;
        case 3: size = 29; return true;
        default: return false;
        }
    }
    return false;
}

void LanguageFontSize::Awake() { text = GetComponent<qe::UI::Text>(); }

void LanguageFontSize::Start()
{
    const int32_t language = Preferences::Instance()->GetLanguage();
    int32_t size = 0;
    if (language == 0)
        size = sizeDefault;
    else if (language == 3)
        size = sizeJapanese;
    // Languages 1 and 2 leave size at 0, so this one test covers both an unhandled language and a
    // field without a usable size.
    if (size > 0)
        mr::CheckNull(text)->SetFontSize(size);
}

void LanguageTextStyle::Awake() { text = GetComponent<qe::UI::Text>(); }

void LanguageTextStyle::Start()
{
    int32_t size = 0;
    float lineSpacing = -1.0f;
    if (!LanguageTextStyleOf(styleMode, Preferences::Instance()->GetLanguage(), size, lineSpacing))
        return;
    mr::CheckNull(text)->SetFontSize(size);
    if (lineSpacing >= 0.0f)
        text->SetLineSpacing(lineSpacing);
}

QUARN_DEFINE_MANAGED_TYPE(LanguageFontSize)
{
    using namespace gamecore;
    typedef LanguageFontSize L;
    builder.Name("", "LanguageFontSize").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    // The text field carries no public attribute because Awake fills it, unlike the two sizes.
    builder.Field("text", &L::text).Field("sizeDefault", &L::sizeDefault, kFieldAttrPublic);
    builder.Field("sizeJapanese", &L::sizeJapanese, kFieldAttrPublic);
    builder.Method("Awake", &L::Awake, kGamePrivate).Method("Start", &L::Start, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(LanguageTextStyle)
{
    using namespace gamecore;
    typedef LanguageTextStyle L;
    builder.Name("", "LanguageTextStyle").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("text", &L::text).Field("styleMode", &L::styleMode, kFieldAttrPublic);
    builder.Method("Awake", &L::Awake, kGamePrivate).Method("Start", &L::Start, kGamePrivate);
}

void AddLanguageStyleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LanguageFontSize>();
    assembly.Add<LanguageTextStyle>();
}
