/*
 * Steps the text panel and the title splash through hand-written coroutines: each resume enters a
 * switch on the saved state, which either records the next state and what to wait for or ends with
 * state -1. For the panel, the introduction starts page 0, and from then on the pages drive it
 * through two delegates: completion types a prompt, and closing runs Next, which starts the
 * following page or the closing. The shared link between these steps is the panel's page index, -1
 * while no page is current, so it must be right before a page is left. The splash's Update clears
 * a flag that its coroutine polls before fading the logo. Calls to the world and the interface go
 * through tables whose entries may be null, and such steps are skipped.
 */
#include "Game/Visuals/TextSequencePlayer.h"

#include <cstdio>
#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/Localization.h"
#include "Game/Core/Preferences.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/Visuals/ReactionSupport.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Mathf.h"

namespace rx = reactions;
using QuarnEngine::Color;
using QuarnEngine::SpriteRenderer;
using QuarnEngine::Vector3;

// These constants are visible to other sources because the header declares them extern first; a
// namespace-scope const without that declaration would be local to this source.
const char* const kPanelIntroKeyPrefix = "panel_intro_";
const char* const kPanelNextKey = "panel_next";
const char* const kPanelCloseKey = "panel_close";
const char* const kPanelProgressKey = "panel_progress";
const char* const kPanelProgressSeparator = "/";
const char* const kPanelOpenSound = "PanelOpen";
const char* const kTitleMenuScene = "TitleMenu";
const char* const kIdentityCheckText = "IdentityHelper: the check failed";

namespace
{
const GameWorldServices& PanelWorld()
{
    // An empty table stands in while no world is installed, so callers test single entries for
    // null and not the table as well.
    static const GameWorldServices none{};
    const GameWorldServices* world = rx::World();
    return world != nullptr ? *world : none;
}

const GameUiServices& PanelUi()
{
    static const GameUiServices none{};
    const GameUiServices* ui = rx::Ui();
    return ui != nullptr ? *ui : none;
}

// The label shows the localized text of the key and starts typing it.
void TypeKey(TextSequencePlayer* panel, ManagedString* key)
{
    ManagedObject* label = mr::CheckNull(panel->label);
    // The text is set before typing starts, so the typing runs over the new text and not the
    // previous one.
    ManagedString* text = Localization::GetText(key);
    if (PanelUi().typedLabelSetText != nullptr)
        PanelUi().typedLabelSetText(label, text);
    if (PanelUi().typedLabelStartTyping != nullptr)
        PanelUi().typedLabelStartTyping(label);
}

bool TypingDone(TextSequencePlayer* panel)
{
    ManagedObject* label = mr::CheckNull(panel->label);
    // Without an entry to ask, typing counts as done; otherwise the coroutines that poll this
    // would wait forever.
    return PanelUi().typedLabelIsDone == nullptr || PanelUi().typedLabelIsDone(label);
}

ManagedObject* PageAt(TextSequencePlayer* panel, int32_t index)
{
    ManagedArrayOf<QuarnEngine::Component*>* pages = mr::CheckNull(panel->pages);
    // The range is checked here because page can be -1, which must raise and not read before the
    // array.
    if (index < 0 || index >= pages->length)
        mr::RaiseIndexOutOfRange();
    return mr::CheckNull(pages->Get(index));
}

int32_t PageCount(TextSequencePlayer* panel) { return mr::CheckNull(panel->pages)->length; }

void SetPageShown(ManagedObject* page, bool shown)
{
    if (PanelWorld().pageSetShown != nullptr)
        PanelWorld().pageSetShown(page, shown);
}

// Plain functions that take the panel first, the form in which Start binds them to this panel as
// delegates.
void PanelCompleted(TextSequencePlayer* panel) { panel->OnPageCompleted(); }
void PanelClosed(TextSequencePlayer* panel) { panel->Next(); }

// Step sends the first two kinds to their own functions and every other value to the closing, so a
// new kind needs its own case there.
enum PanelRoutineKind
{
    kPanelIntro,
    kPanelPage,
    kPanelClosing,
};

// The panel's three coroutines: the introduction, one page and the closing.
struct PanelRoutine : mr::Iterator
{
    TextSequencePlayer* panel;
    int32_t kind;
    // Read by the page routine alone; the introduction and the closing are created with 0.
    int32_t index;
    // The introduction's current line, counted from 1; IntroStep sets it before its first use.
    int32_t line;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kPanelRoutineTable = {{}, &PanelRoutine::Step};

// The state is stored before returning because the next resume has nothing else to tell it where
// to continue. A null wait serves the steps that just poll again.
Bool Yield(PanelRoutine* routine, int32_t next, ManagedObject* wait)
{
    routine->state = next;
    routine->current = wait;
    return Bool::From(true);
}

Bool Finish(PanelRoutine* routine)
{
    // No step has a case for -1, so resuming a finished routine lands in its default branch and
    // finishes again.
    routine->state = -1;
    routine->current = nullptr;
    return Bool::From(false);
}

ManagedObject* FadeBackground(TextSequencePlayer* panel, bool show)
{
    // The fade runs as a coroutine of its own, and its handle is returned so that a step can yield
    // on it and resume when the fade is over.
    return panel->StartCoroutine(FadeUtil::FadeSprite(mr::CheckNull(panel->background), Bool::From(show), kPanelFadeSeconds));
}

Bool IntroStep(PanelRoutine* routine)
{
    TextSequencePlayer* panel = routine->panel;
    switch (routine->state)
    {
    case 0:
        return Yield(routine, 1, quarnapi::NewWaitForSeconds(kPanelLineWait));
    case 1:
        // Read after the first wait, and it overwrites the panel's count, so the count set before
        // is lost.
        if (panel->singleIntro.IsTrue())
            panel->introCount = 1;
        routine->line = 1;
        [[fallthrough]];
    case 2:
        if (routine->line > panel->introCount)
        {
            // No page has been shown yet, and -1 keeps PageStep from trying to leave one.
            panel->page = -1;
            panel->StartCoroutine(panel->PageRoutine(0));
            return Finish(routine);
        }
        {
            char key[64];
            std::snprintf(key, sizeof(key), "%s%02d", kPanelIntroKeyPrefix, routine->line);
            TypeKey(panel, rx::Text(key));
        }
        [[fallthrough]];
    case 3:
        // Polling resumes in state 3 and not in state 2, which would start typing the same line
        // again on every step.
        if (!TypingDone(panel))
            return Yield(routine, 3, nullptr);
        routine->line += 1;
        return Yield(routine, 2, quarnapi::NewWaitForSeconds(kPanelLineWait));
    default:
        return Finish(routine);
    }
}

Bool PageStep(PanelRoutine* routine)
{
    TextSequencePlayer* panel = routine->panel;
    switch (routine->state)
    {
    case 0:
        // The first page after the introduction normally finds the background still opaque from
        // Start and goes straight on. Later pages find it faded out by the page before and wait
        // 0.5 s for it to return.
        if (mr::CheckNull(panel->background)->get_color().a < 0.1f)
            return Yield(routine, 1, FadeBackground(panel, true));
        [[fallthrough]];
    case 1:
    {
        ManagedObject* page = PageAt(panel, routine->index);
        // The old page is left only now, after any fade in. The test for -1 covers the
        // introduction and Restart, where there is no page to leave; page must still hold the old
        // index here, so it is assigned afterwards.
        if (panel->page >= 0 && panel->page != routine->index)
            panel->LeavePage();
        panel->page = routine->index;
        ManagedString* key = PanelWorld().pageTextKey != nullptr ? PanelWorld().pageTextKey(page) : nullptr;
        TypeKey(panel, key);
    }
        [[fallthrough]];
    case 2:
    {
        if (!TypingDone(panel))
            return Yield(routine, 2, nullptr);
        // The page is looked up again because locals do not survive from one step to the next;
        // only the routine's fields do.
        ManagedObject* page = PageAt(panel, routine->index);
        SetPageShown(page, true);
        // The handlers are attached once the text is typed and the page is shown, and LeavePage
        // passes the same pair with false to take them off.
        if (PanelWorld().pageSetHandlers != nullptr)
            PanelWorld().pageSetHandlers(page, panel->completedHandler, panel->closedHandler, true);
        // State 3 has no case of its own, so the resume after the fade ends the routine.
        return Yield(routine, 3, FadeBackground(panel, false));
    }
    default:
        return Finish(routine);
    }
}

Bool ClosingStep(PanelRoutine* routine)
{
    TextSequencePlayer* panel = routine->panel;
    switch (routine->state)
    {
    case 0:
        return Yield(routine, 1, FadeBackground(panel, true));
    case 1:
        // The last page stays up until the background has faded in. The page index is left as it
        // is, so it still names the last page after the closing.
        panel->LeavePage();
        [[fallthrough]];
    case 2:
        // The close text may still be typing when the page is closed; the 1 s wait below starts
        // only once it is done, so the text can be read before it is cleared.
        if (!TypingDone(panel))
            return Yield(routine, 2, nullptr);
        return Yield(routine, 3, quarnapi::NewWaitForSeconds(kPanelLineWait));
    case 3:
        if (PanelUi().typedLabelClear != nullptr)
            PanelUi().typedLabelClear(mr::CheckNull(panel->label));
        if (PanelWorld().hintZoneSetSolved != nullptr)
            PanelWorld().hintZoneSetSolved(mr::CheckNull(panel->hintZone), true);
        return Finish(routine);
    default:
        return Finish(routine);
    }
}

Bool PanelRoutine::Step(mr::Iterator* self)
{
    // The cast holds because this function is installed only in the table of PanelRoutine's own
    // type.
    PanelRoutine* routine = static_cast<PanelRoutine*>(self);
    switch (routine->kind)
    {
    case kPanelIntro: return IntroStep(routine);
    case kPanelPage: return PageStep(routine);
    default: return ClosingStep(routine);
    }
}

System::Collections::IEnumerator* NewPanelRoutine(TextSequencePlayer* panel, int32_t kind, int32_t index)
{
    // Neither state nor line is set here: the steps rely on a new routine beginning in state 0.
    PanelRoutine* routine = mr::New<PanelRoutine>();
    routine->panel = panel;
    routine->kind = kind;
    routine->index = index;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// The title splash's coroutine.
struct SplashRoutine : mr::Iterator
{
    TitleSplash* splash;
    // Seconds of fading so far; it stands still while the engine's splash shows.
    float t;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kSplashRoutineTable = {{}, &SplashRoutine::Step};

void SetLogoAlpha(TitleSplash* splash, float alpha)
{
    SpriteRenderer* logo = mr::CheckNull(splash->logo);
    // The colour is read back first so that only its alpha changes.
    Color color = logo->get_color();
    color.a = alpha;
    logo->set_color(color);
}

Bool SplashRoutine::Step(mr::Iterator* self)
{
    SplashRoutine* routine = static_cast<SplashRoutine*>(self);
    TitleSplash* splash = routine->splash;
    switch (routine->state)
    {
    case 0:
        // State 0 is left within the same step, so the bootstrap runs once however long the
        // waiting below lasts.
        GameFlow::Bootstrap();
        routine->t = 0.0f;
        routine->state = 1;
        [[fallthrough]];
    case 1:
        // While the engine's splash shows, t does not grow and the logo is not touched, so the
        // fade gets its full 0.8 s afterwards.
        if (splash->waitingForEngineSplash.IsTrue() || routine->t < kSplashFadeSeconds)
        {
            if (!splash->waitingForEngineSplash.IsTrue())
            {
                SetLogoAlpha(splash, QuarnEngine::Mathf::Lerp(0.0f, 1.0f, routine->t / kSplashFadeSeconds));
                routine->t += QuarnEngine::Time::get_deltaTime();
            }
            routine->current = nullptr;
            return Bool::From(true);
        }
        // Taken before the preload, so time spent preloading counts towards the 1.2 s the logo is
        // held.
        splash->logoShownTime = QuarnEngine::Time::get_realtimeSinceStartup();
        GameFlow::PreloadTitleMusic();
        routine->state = 2;
        routine->current = nullptr;
        return Bool::From(true);
    case 2:
    {
        // If 0.1 s has passed, the wait is for the remaining 1.1 s; if 1.2 s or more has, the menu
        // loads in this same step. State 3 is set first because both ways continue there.
        const float passed = QuarnEngine::Time::get_realtimeSinceStartup() - splash->logoShownTime;
        routine->state = 3;
        if (passed < kSplashHoldSeconds)
        {
            QuarnEngine::RealtimeWait* wait = mr::New<QuarnEngine::RealtimeWait>();
            wait->Construct(kSplashHoldSeconds - passed);
            routine->current = wait;
            return Bool::From(true);
        }
    }
        [[fallthrough]];
    case 3:
        GameFlow::SetStartingUp(Bool::From(false));
        // A null scene name falls back to the title menu.
        GameFlow::LoadScene(splash->menuScene != nullptr ? splash->menuScene : rx::Text(kTitleMenuScene), kSplashMenuFadeOut,
                            kSplashMenuFadeIn);
        break;
    default:
        break;
    }
    routine->state = -1;
    routine->current = nullptr;
    return Bool::From(false);
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(PanelRoutine);
QUARN_DECLARE_MANAGED_TYPE(SplashRoutine);

// --- TextSequencePlayer ---

void TextSequencePlayer::Construct(ManagedObject* self)
{
    TextSequencePlayer* panel = static_cast<TextSequencePlayer*>(self);
    panel->introCount = kPanelIntroCount;
    // No page is current; Restart and PageStep test for this before leaving one.
    panel->page = -1;
}

void TextSequencePlayer::Start()
{
    // Both delegates are made once and kept, so the pair detached from a page is the very pair
    // that was attached.
    completedHandler = mr::DelegateFromFunction<GameAction>(this, &PanelCompleted);
    closedHandler = mr::DelegateFromFunction<GameAction>(this, &PanelClosed);
    FadeUtil::SetSpriteShown(background, Bool::From(true));
    const int32_t count = PageCount(this);
    dots = static_cast<ManagedArrayOf<SpriteRenderer*>*>(mr::ArrayNew(mr::ClassOf<SpriteRenderer>(), count));
    SpriteRenderer* source = mr::CheckNull(dotTemplate);
    QuarnEngine::Transform* templateTransform = source->get_transform();
    for (int32_t i = 0; i < count; ++i)
    {
        auto* dot = static_cast<SpriteRenderer*>(QuarnEngine::Object::Instantiate(source));
        QuarnEngine::Transform* transform = dot->get_transform();
        // The parent is set before the local position, which is relative to it. With the template
        // at y 2 and three pages, the dots stand at 2, 1.5 and 1.
        transform->SetParent(templateTransform->GetParent(), Bool::From(false));
        transform->set_localPosition(templateTransform->get_localPosition() + Vector3(0.0f, kPanelDotStep * static_cast<float>(i), 0.0f));
        dot->set_color(source->get_color());
        dots->Set(i, dot);
    }
    // The template is hidden only after the loop, because copies of a disabled renderer would be
    // disabled too.
    source->set_enabled(Bool::From(false));
}

void TextSequencePlayer::Open()
{
    mr::CheckNull(panelRoot)->get_gameObject()->SetActive(Bool::From(true));
    // A world without a hero, or without a way to stop one, still opens the panel.
    ManagedObject* hero = PanelWorld().getHero != nullptr ? PanelWorld().getHero() : nullptr;
    if (hero != nullptr && PanelWorld().heroStopMotor != nullptr)
        PanelWorld().heroStopMotor(hero);
    StartCoroutine(IntroRoutine());
    rx::PlaySfx(kPanelOpenSound);
}

void TextSequencePlayer::OnPageCompleted()
{
    // With three pages, completing page 0 or 1 types the next prompt and completing page 2 the
    // close prompt. The index does not move here; that waits for the closed notification.
    const bool last = page == PageCount(this) - 1;
    TypeKey(this, rx::Text(last ? kPanelCloseKey : kPanelNextKey));
}

void TextSequencePlayer::Next()
{
    ManagedArrayOf<SpriteRenderer*>* shown = mr::CheckNull(dots);
    // The dots were counted in Start, so the page index is checked against their own length.
    if (page < 0 || page >= shown->length)
        mr::RaiseIndexOutOfRange();
    mr::CheckNull(shown->Get(page))->set_color(Color(1.0f, 1.0f, 1.0f, 1.0f));
    // With three pages, closing page 1 starts page 2, and closing page 2 starts the closing. The
    // index itself is advanced by PageStep after its fade in, so until then it names the page
    // being left.
    if (page + 1 < PageCount(this))
        StartCoroutine(PageRoutine(page + 1));
    else
        StartCoroutine(ClosingRoutine());
}

void TextSequencePlayer::Restart()
{
    // The page is left at once, without waiting for a fade; the -1 that follows keeps PageStep
    // from leaving it a second time.
    if (page >= 0)
        LeavePage();
    page = -1;
    StartCoroutine(PageRoutine(0));
}

void TextSequencePlayer::LeavePage()
{
    // Needs a current page, since PageAt raises for -1. The index is not reset; that is up to the
    // caller.
    ManagedObject* left = PageAt(this, page);
    SetPageShown(left, false);
    if (PanelWorld().pageSetHandlers != nullptr)
        PanelWorld().pageSetHandlers(left, completedHandler, closedHandler, false);
}

void TextSequencePlayer::OnTimedEnablerToggled(ManagedObject* zone)
{
    if (!mr::CheckNull(panelRoot)->get_gameObject()->get_activeInHierarchy().IsTrue())
        return;
    bool active = false;
    // An object that cannot be read as a hint zone is ignored, and a bubble already showing stays.
    if (!rx::ReadHintZone(zone, &active))
        return;
    if (!active)
    {
        rx::HideHintBubble();
        return;
    }
    // Both numbers count from 0: with four pages and page 0 current the text ends in "0/3", and on
    // the last page in "3/3".
    const std::string text = mr::StringToUtf8(Localization::GetText(rx::Text(kPanelProgressKey))) + std::to_string(page) +
                             kPanelProgressSeparator + std::to_string(PageCount(this) - 1);
    const Vector3 at = mr::CheckNull(mr::As<QuarnEngine::Component>(zone))->get_transform()->get_position();
    rx::ShowHintBubble(rx::Text(text.c_str()), false, at.x, at.y);
}

// These three only create a routine; nothing in it runs until StartCoroutine takes it.
System::Collections::IEnumerator* TextSequencePlayer::IntroRoutine() { return NewPanelRoutine(this, kPanelIntro, 0); }
System::Collections::IEnumerator* TextSequencePlayer::PageRoutine(int32_t index) { return NewPanelRoutine(this, kPanelPage, index); }
System::Collections::IEnumerator* TextSequencePlayer::ClosingRoutine() { return NewPanelRoutine(this, kPanelClosing, 0); }

// --- TitleSplash ---

void TitleSplash::Construct(ManagedObject* self)
{
    TitleSplash* splash = static_cast<TitleSplash*>(self);
    // Starts true so that the fade cannot begin before Update has asked the engine at least once.
    splash->waitingForEngineSplash = Bool::From(true);
    splash->menuScene = mr::StringFromUtf8(kTitleMenuScene);
}

void TitleSplash::Start()
{
    // The logo is hidden here because the coroutine leaves its alpha alone during the wait.
    SetLogoAlpha(this, 0.0f);
    StartCoroutine(SplashRoutine());
    Preferences* preferences = Preferences::Instance();
    if (preferences->GetFullScreen().IsTrue())
        StartCoroutine(preferences->ApplyFullScreen(Bool::From(false)));
    else
        StartCoroutine(preferences->ApplyWindowed(Bool::From(false)));
}

void TitleSplash::Update()
{
    // The flag goes one way: once cleared, the engine is not asked again and the fade cannot be
    // held a second time.
    if (waitingForEngineSplash.IsTrue() && !QuarnEngine::Application::get_isShowingSplashScreen().IsTrue())
        waitingForEngineSplash = Bool::From(false);
}

System::Collections::IEnumerator* TitleSplash::SplashRoutine()
{
    ::SplashRoutine* routine = mr::New<::SplashRoutine>();
    // The method hides the struct of the same name, hence the leading :: where the routine is
    // created.
    routine->splash = this;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

// --- IdentityHelper ---

void IdentityHelper::Check(Bool condition)
{
    if (!condition.IsTrue())
        mr::RaiseNamed("System", "Exception", kIdentityCheckText);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(PanelRoutine)
{
    typedef PanelRoutine R;
    builder.Name("", "<Panel>c__Iterator0").Base<mr::Iterator>().VTable(&kPanelRoutineTable);
    builder.Field("panel", &R::panel).Field("kind", &R::kind).Field("index", &R::index).Field("line", &R::line);
    // Binds the managed MoveNext to the table slot that kPanelRoutineTable fills with Step, which
    // is how a resume reaches the switch.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(SplashRoutine)
{
    typedef SplashRoutine R;
    builder.Name("", "<Splash>c__Iterator0").Base<mr::Iterator>().VTable(&kSplashRoutineTable);
    builder.Field("splash", &R::splash).Field("t", &R::t);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(TextSequencePlayer)
{
    using namespace gamecore;
    typedef TextSequencePlayer T;
    builder.Name("", "TextSequencePlayer").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&T::Construct);
    builder.Field("singleIntro", &T::singleIntro, kFieldAttrPublic).Field("dotTemplate", &T::dotTemplate, kFieldAttrPublic);
    builder.Field("pages", &T::pages, kFieldAttrPublic).Field("background", &T::background, kFieldAttrPublic);
    builder.Field("label", &T::label, kFieldAttrPublic).Field("hintZone", &T::hintZone, kFieldAttrPublic);
    builder.Field("panelRoot", &T::panelRoot, kFieldAttrPublic).Field("introCount", &T::introCount, kFieldAttrPublic);
    // Working state set by the panel itself, registered without the public attribute the fields
    // above carry.
    builder.Field("page", &T::page).Field("dots", &T::dots);
    builder.Field("completedHandler", &T::completedHandler).Field("closedHandler", &T::closedHandler);
    builder.Method("Start", &T::Start, kGamePrivate).Method("Open", &T::Open, kGamePublic);
    builder.Method("OnPageCompleted", &T::OnPageCompleted, kGamePublic).Method("Next", &T::Next, kGamePublic);
    builder.Method("Restart", &T::Restart, kGamePublic);
    // Registered under the hint zone's message name and not its C++ name, so a change to that
    // constant carries over to this method.
    builder.Method(rx::kHintZoneMessage, &T::OnTimedEnablerToggled, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(TitleSplash)
{
    using namespace gamecore;
    typedef TitleSplash T;
    builder.Name("", "TitleSplash").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&T::Construct);
    builder.Field("logo", &T::logo, kFieldAttrPublic).Field("waitingForEngineSplash", &T::waitingForEngineSplash, kFieldAttrPublic);
    builder.Field("logoShownTime", &T::logoShownTime).Field("menuScene", &T::menuScene, kFieldAttrPublic);
    builder.Method("Start", &T::Start, kGamePrivate).Method("Update", &T::Update, kGamePrivate);
}

QUARN_DEFINE_MANAGED_TYPE(IdentityHelper)
{
    using namespace gamecore;
    builder.Name("", "IdentityHelper").Attributes(kGameSealedClass);
    builder.Method("Check", &IdentityHelper::Check, kGamePublic);
}

void AddTextSequenceClasses(mr::AssemblyBuilder& assembly)
{
    // The two routines are local to this source but are managed objects made with mr::New, so
    // their types are registered along with the public ones.
    assembly.Add<PanelRoutine>();
    assembly.Add<SplashRoutine>();
    assembly.Add<TextSequencePlayer>();
    assembly.Add<TitleSplash>();
    assembly.Add<IdentityHelper>();
}
