/*
 * Implements small scene components that act once as their object starts: one shows a pair after a
 * delay, one gives a text the game font, one posts the story event. The first and the last read
 * the level state's firstVisit, the font component reads the language from the preferences. The
 * two fonts are shared by all LanguageFont objects through the class's managed statics, filled on
 * first use. The type definitions at the end give the runtime the fields and method names, and
 * AddUiHelperClasses puts the classes into an assembly.
 */
#include "Game/UI/Util/UiHelpers.h"

#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/Preferences.h"
#include "Game/UI/UiEvents.h"
#include "Game/World/Gates/ShowHidePair.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;

const char* const kLanguageBuiltinFontName = "Arial.ttf";
const char* const kLanguageGameFontName = "GameFont";

namespace
{
// The same struct must be named in StaticsOf below and in builder.Statics of the type definition,
// as both refer to one block of class storage.
struct LanguageFontStatics
{
    qe::Font* builtinFont;
    qe::Font* gameFont;
    Bool loaded;
};

LanguageFontStatics& LanguageFontState()
{
    LanguageFontStatics& statics = mr::StaticsOf<LanguageFont, LanguageFontStatics>();
    if (!statics.loaded.IsTrue())
    {
        // Set before the loads, so they are tried once whatever comes of them. A missing game font
        // stays null and later calls do not ask for it again.
        statics.loaded = Bool::From(true);
        statics.builtinFont = qe::Resources::GetBuiltinResource<qe::Font>(mr::StringFromUtf8(kLanguageBuiltinFontName));
        statics.gameFont = GameUtil::LoadFont(mr::StringFromUtf8(kLanguageGameFontName));
    }
    return statics;
}
}  // namespace

// --- DelayedPanelShow ---

void DelayedPanelShow::Start()
{
    // Invoke finds the method by its managed name, so this string and the name registered in the
    // type definition must change together.
    if (LevelStateManager::Instance()->firstVisit.IsTrue())
        Invoke(mr::StringFromUtf8("ShowPair"), showDelay);
}

// An unset pair raises here, when the delay has run out, and not in Start.
void DelayedPanelShow::ShowPair() { mr::CheckNull(pair)->SetShown(Bool::From(true)); }

// --- LanguageFont ---

qe::Font* LanguageFont::GameFont() { return LanguageFontState().gameFont; }
qe::Font* LanguageFont::BuiltinFont() { return LanguageFontState().builtinFont; }

void LanguageFont::Awake()
{
    // Loads the fonts whatever the language is. With language 3 Apply returns before it asks for a
    // font, so it would not trigger the load itself.
    LanguageFontState();
    text = GetComponent<qe::UI::Text>();
    Apply();
}

void LanguageFont::Apply()
{
    const int32_t language = Preferences::Instance()->GetLanguage();
    // Any value outside 0 to 2 leaves the text as the scene set it, negative ones included.
    if (language < 0 || language > 2)
        return;
    qe::Font* font = GameFont();
    // The liveness checks come first because GetFont is called on text. A font that failed to load
    // ends here too, which keeps the scene's font instead of setting null.
    if (!LevelObjectAlive(font) || !LevelObjectAlive(text) || text->GetFont() == font)
        return;
    text->SetFont(font);
}

// --- LevelEventSender ---

void LevelEventSender::Start()
{
    // Returns only when both hold: the flag is set and this is a later visit. With the flag clear,
    // the event goes out on every start.
    if (onlyOnFirstVisit.IsTrue() && !LevelStateManager::Instance()->firstVisit.IsTrue())
        return;
    EventHub::Instance()->Send(mr::StringFromUtf8(uievent::BeginStory));
}

QUARN_DEFINE_MANAGED_TYPE(DelayedPanelShow)
{
    using namespace gamecore;
    typedef DelayedPanelShow D;
    builder.Name("", "DelayedPanelShow").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("pair", &D::pair, kFieldAttrPublic).Field("showDelay", &D::showDelay, kFieldAttrPublic);
    // ShowPair has to be registered although no other class calls it, since the delayed call looks
    // it up by name.
    builder.Method("Start", &D::Start, kGamePrivate).Method("ShowPair", &D::ShowPair, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(LanguageFont)
{
    using namespace gamecore;
    typedef LanguageFont L;
    builder.Name("", "LanguageFont").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    // Not marked public, unlike the fields of the other components: Awake fills it from the
    // component's own object.
    builder.Field("text", &L::text);
    builder.Statics<LanguageFontStatics>();
    builder.StaticField("builtinFont", &LanguageFontStatics::builtinFont);
    builder.StaticField("gameFont", &LanguageFontStatics::gameFont);
    builder.StaticField("loaded", &LanguageFontStatics::loaded);
    builder.Method("Awake", &L::Awake, kGamePrivate).Method("Apply", &L::Apply, kGamePublic);
    builder.Method("GameFont", &L::GameFont, kGamePublic).Method("BuiltinFont", &L::BuiltinFont, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(LevelEventSender)
{
    using namespace gamecore;
    typedef LevelEventSender L;
    builder.Name("", "LevelEventSender").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("onlyOnFirstVisit", &L::onlyOnFirstVisit, kFieldAttrPublic);
    builder.Method("Start", &L::Start, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(EmptyUiBehaviour)
{
    using namespace gamecore;
    typedef EmptyUiBehaviour E;
    builder.Name("", "EmptyUiBehaviour").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Method("Awake", &E::Awake, kGamePrivate).Method("Start", &E::Start, kGamePrivate);
    builder.Method("OnEnable", &E::OnEnable, kGamePrivate).Method("OnDisable", &E::OnDisable, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(EmptyMarkerA)
{
    using namespace gamecore;
    builder.Name("", "EmptyMarkerA").Base<qe::MonoBehaviour>().Attributes(kGameClass);
}

// A new helper component needs a line here besides its type definition.
void AddUiHelperClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<DelayedPanelShow>();
    assembly.Add<LanguageFont>();
    assembly.Add<LevelEventSender>();
    assembly.Add<EmptyUiBehaviour>();
    assembly.Add<EmptyMarkerA>();
}
