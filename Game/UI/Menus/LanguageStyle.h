// Texts that follow the interface language (Preferences::GetLanguage: 0 the
// default language, 1 and 2 the two Chinese scripts, 3 Japanese).
//
// LanguageFontSize: on start the text of its object gets sizeDefault for
// language 0 and sizeJapanese for language 3; other languages, and a size
// of 0 or less, leave it unchanged.
//
// LanguageTextStyle: on start styleMode 0 gives language 0 size 40 with
// line spacing 1.2, languages 1 and 2 size 40 with 1.1 and language 3 size
// 38; mode 1 gives sizes 32, 36 and 29 with the spacing unchanged. Any other
// mode, or a language outside 0-3, changes nothing. Main thread only.
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine::UI
{
struct Text;
}

struct LanguageFontSize : QuarnEngine::MonoBehaviour
{
    QuarnEngine::UI::Text* text;
    int32_t sizeDefault;
    int32_t sizeJapanese;

    void Awake();
    void Start();
};

struct LanguageTextStyle : QuarnEngine::MonoBehaviour
{
    QuarnEngine::UI::Text* text;
    int32_t styleMode;

    void Awake();
    void Start();
};

// The size and line spacing (negative: unchanged) of a mode and language;
// false when they change nothing.
bool LanguageTextStyleOf(int32_t mode, int32_t language, int32_t& size, float& lineSpacing);

QUARN_DECLARE_MANAGED_TYPE(LanguageFontSize);
QUARN_DECLARE_MANAGED_TYPE(LanguageTextStyle);

void AddLanguageStyleClasses(mr::AssemblyBuilder& assembly);
