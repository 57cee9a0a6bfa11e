// Small components of the game's scenes.
//
// DelayedPanelShow: on the level's first visit (the level state's
// firstVisit) ShowPair runs showDelay seconds after start and shows pair;
// on a later visit nothing happens.
//
// LanguageFont: the first time the class is used it takes the engine's
// built-in font (kLanguageBuiltinFontName, kept only) and loads the game
// font (kLanguageGameFontName through GameUtil::LoadFont, which logs one
// error when it is missing). On awake the text of its object gets the game
// font for languages 0, 1 and 2 when that font exists and differs from the
// text's; Japanese (3) keeps the scene's font.
//
// LevelEventSender: on start posts BeginStory on the hub, unless
// onlyOnFirstVisit is set and the level has been visited before.
//
// EmptyUiBehaviour and EmptyMarkerA only mark objects in scenes.
// Main thread only.
#pragma once

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine::UI
{
struct Text;
}
struct ShowHidePair;

extern const char* const kLanguageBuiltinFontName;  // "Arial.ttf"
extern const char* const kLanguageGameFontName;     // "GameFont"

struct DelayedPanelShow : QuarnEngine::MonoBehaviour
{
    ShowHidePair* pair;
    float showDelay;

    void Start();
    void ShowPair();
};

struct LanguageFont : QuarnEngine::MonoBehaviour
{
    QuarnEngine::UI::Text* text;

    void Awake();
    void Apply();
    // The fonts of the class (loaded on the first call).
    static QuarnEngine::Font* GameFont();
    static QuarnEngine::Font* BuiltinFont();
};

struct LevelEventSender : QuarnEngine::MonoBehaviour
{
    Bool onlyOnFirstVisit;

    void Start();
};

struct EmptyUiBehaviour : QuarnEngine::MonoBehaviour
{
    void Awake() {}
    void Start() {}
    void OnEnable() {}
    void OnDisable() {}
};

struct EmptyMarkerA : QuarnEngine::MonoBehaviour
{
};

QUARN_DECLARE_MANAGED_TYPE(DelayedPanelShow);
QUARN_DECLARE_MANAGED_TYPE(LanguageFont);
QUARN_DECLARE_MANAGED_TYPE(LevelEventSender);
QUARN_DECLARE_MANAGED_TYPE(EmptyUiBehaviour);
QUARN_DECLARE_MANAGED_TYPE(EmptyMarkerA);

void AddUiHelperClasses(mr::AssemblyBuilder& assembly);
