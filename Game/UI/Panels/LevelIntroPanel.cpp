/*
 * Walks the level's hero in or out of a place, with a tint, a cover fade and a signal at the end.
 * WalkInPlace and WalkThroughGate choose the two end points and hand them to Play, which takes
 * control from the hero, puts it at the start and launches the move tween, the tint routine and
 * the delayed link steps. These run side by side and stay in step only because they use the same
 * delay and walk length. Finish closes the walk, reached from the tint routine when tintHero is
 * set and from the tween's message when it is not.
 */
#include "Game/UI/Panels/LevelIntroPanel.h"

#include <algorithm>
#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEasing.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

namespace qe = QuarnEngine;
using QuarnEngine::Vector3;

const char* const kIntroWalkDoneMessage = "OnWalkTweenComplete";

namespace
{
bool IntroAlive(qe::Object* object) { return tweensupport::IsAlive(object); }

// Looks the hero up afresh on each call, so a walk that outlives its hero gets null here. The
// LevelController instance must exist whenever a walk starts or finishes.
Hero* LevelHero()
{
    Hero* hero = mr::As<Hero>(LevelController::Instance()->GetHero());
    return IntroAlive(hero) ? hero : nullptr;
}

// The clamp matters for ramps shorter than the walk: walking in, t 1.4 gives 1.4 / 1.2, and alpha
// has to stay at 1.
float Lerp01(float from, float to, float t) { return from + (to - from) * std::clamp(t, 0.0f, 1.0f); }

// The box's class follows the C++ type of the argument, so the type passed in matters as much as
// the value.
template<class T>
ManagedObject* IntroBox(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

// The hero's colour over the walk: one step a frame after the delay, the
// callback at its end.
struct IntroTintRoutine : mr::Iterator
{
    Hero* hero;
    Bool walkingOut;
    float delay;
    // Must be greater than 0.3, because both alpha ramps divide by duration - 0.3.
    float duration;
    // Seconds since the delay ended; the delay itself is not counted.
    float elapsed;
    float grey;
    float alpha;
    GameAction* done;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kIntroTintTable = {{}, &IntroTintRoutine::Step};

// Returns true while steps remain, with current holding what to wait for and null meaning the next
// frame. State is 0 before the first step, 1 while running and -1 when done.
Bool IntroTintRoutine::Step(mr::Iterator* self)
{
    IntroTintRoutine* routine = static_cast<IntroTintRoutine*>(self);
    routine->current = nullptr;
    if (routine->state == 0)
    {
        routine->state = 1;
        // Keeps a hero that walks in invisible through the delay; without it the hero would stand
        // in full colour at the start point.
        if (!routine->walkingOut.IsTrue() && IntroAlive(routine->hero))
            routine->hero->SetTint(0.0f, 0.0f, 0.0f, 0.0f);
        // With a delay the first call ends here and the next one goes on below. With delay 0 the
        // first colour is written in this same call.
        if (routine->delay > 0.0f)
        {
            routine->current = quarnapi::NewWaitForSeconds(routine->delay);
            return Bool::From(true);
        }
    }
    const float t = routine->elapsed;
    // Tested before any colour is written, so the colour that stays is the one from the last step
    // before the end.
    if (t >= routine->duration)
    {
        routine->state = -1;
        if (routine->done != nullptr)
            routine->done->Invoke();
        return Bool::From(false);
    }
    if (routine->walkingOut.IsTrue())
    {
        routine->grey = Lerp01(0.8f, 0.0f, t / routine->duration);
        // At t 0.75 of 1.5 grey is 0.8 * 0.5 = 0.4 and alpha is 1 - 0.45 / 1.2 = 0.625.
        routine->alpha = t <= 0.3f ? 1.0f : Lerp01(1.0f, 0.0f, (t - 0.3f) / (routine->duration - 0.3f));
    }
    else
    {
        routine->grey = Lerp01(0.2f, 1.0f, t / routine->duration);
        // At t 0.6 grey is 0.2 + 0.8 * 0.4 = 0.52 and alpha 0.5; alpha is full at 1.2, 0.3 s
        // before the walk ends.
        routine->alpha = Lerp01(0.0f, 1.0f, t / (routine->duration - 0.3f));
    }
    // A hero destroyed on the way only stops the colouring. Time still runs on, so the callback is
    // still called.
    if (IntroAlive(routine->hero))
        routine->hero->SetTint(routine->grey, routine->grey, routine->grey, routine->alpha);
    // Added after the colour is set, so the first colour is the one for t 0.
    routine->elapsed = t + qe::Time::get_deltaTime();
    return Bool::From(true);
}

}  // namespace

QUARN_DECLARE_MANAGED_TYPE(IntroTintRoutine);

namespace
{
void IntroLinkBegin(LevelIntroLink* link) { link->Begin(); }
void IntroLinkEnd(LevelIntroLink* link) { link->End(); }
void IntroPanelFinish(LevelIntroPanel* panel) { panel->Finish(); }

void FadeCover(LevelIntroPanel* panel, bool show)
{
    if (IntroAlive(panel->coverGroup))
        panel->StartCoroutine(FadeUtil::FadeCanvasGroup(panel->coverGroup, Bool::From(show), Bool::From(false),
                                                        kIntroCoverSeconds, 1.0f));
}

void StartWalkTween(LevelIntroPanel* panel, Hero* hero, Vector3 target, float delay)
{
    const std::string completeTarget = std::string(kTweenKeyCompleteCallback) + kTweenTargetSuffix;
    // Keys and values alternate, so entries must be added or removed in pairs. The easing is cast
    // to EasingKind to be boxed as that type and not as a plain integer. The last pair names the
    // panel's object as receiver of the message, since the tween itself runs on the hero's object.
    ManagedObject* pairs[] = {
        mr::StringFromUtf8(kTweenKeyPosition),         IntroBox(target),
        mr::StringFromUtf8(kTweenKeyDelay),            IntroBox(delay),
        mr::StringFromUtf8(kTweenKeyDuration),         IntroBox(kIntroWalkSeconds),
        mr::StringFromUtf8(kTweenKeyEasing),           IntroBox(static_cast<EasingKind>(kIntroWalkEasing)),
        mr::StringFromUtf8(kTweenKeyUseLocal),         IntroBox(Bool::From(false)),
        mr::StringFromUtf8(kTweenKeyCompleteCallback), mr::StringFromUtf8(kIntroWalkDoneMessage),
        mr::StringFromUtf8(completeTarget.c_str()),    panel->get_gameObject(),
    };
    constexpr int32_t count = static_cast<int32_t>(sizeof(pairs) / sizeof(pairs[0]));
    auto* array = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), count));
    for (int32_t i = 0; i < count; ++i)
        array->Set(i, pairs[i]);
    TweenEngine::StartMoveTween(hero->get_gameObject(), TweenEngine::MakeArgTable(array));
}

void After(LevelIntroPanel* panel, GameAction* action, float seconds)
{
    panel->StartCoroutine(CoroutineHelpers::DelayedAction(panel, action, seconds));
}
}  // namespace

void LevelIntroPanel::Construct(ManagedObject* self) { static_cast<LevelIntroPanel*>(self)->tintHero = Bool::From(true); }

void LevelIntroPanel::WalkInPlace(Bool walkingOut)
{
    Hero* hero = LevelHero();
    if (hero == nullptr)
        return;
    // Read before Play, which moves the hero. With the hero at (2, 1, 0) and the panel at x 5, out
    // runs from (2, 1, 0) to (5, 1.3, 0) and in from (2, 1.3, 0) to (2, 1, 0).
    const Vector3 at = hero->get_transform()->get_position();
    if (walkingOut.IsTrue())
        Play(walkingOut, at, Vector3(get_transform()->get_position().x, at.y + kIntroPlaceRise, 0.0f));
    else
        Play(walkingOut, Vector3(at.x, at.y + kIntroPlaceRise, at.z), at);
}

void LevelIntroPanel::WalkThroughGate(Bool walkingOut)
{
    Hero* hero = LevelHero();
    if (hero == nullptr)
        return;
    // Needed in both directions, as the target going out and the start coming in. Coming in, the
    // hero's current position is ignored.
    const Vector3 far = mr::CheckNull(farPoint)->get_position();
    if (walkingOut.IsTrue())
        Play(walkingOut, hero->get_transform()->get_position(), far);
    else
        Play(walkingOut, far, get_transform()->get_position());
}

void LevelIntroPanel::Play(Bool walkingOut, Vector3 start, Vector3 target)
{
    // 1.-2.
    Hero* hero = LevelHero();
    // Without a live hero nothing is started, so neither onFinished nor the closing event follows.
    // A caller that waits for them has to allow for this.
    if (hero == nullptr)
        return;
    // One link per walk, so an overlapping walk does not overwrite the direction or hero of an
    // earlier one.
    LevelIntroLink* link = mr::New<LevelIntroLink>();
    link->hero = hero;
    link->walkingOut = walkingOut;
    link->panel = this;
    hero->SetControl(Bool::From(false));
    hero->ReleaseTouch();
    hero->StopMotor();
    hero->get_transform()->set_position(start);
    // 3.
    float delay = 0.0f;
    if (walkingOut.IsTrue())
    {
        hero->PlayWalkPose();
        FadeCover(this, true);
    }
    else
    {
        if (IntroAlive(coverGroup))
            coverGroup->set_alpha(1.0f);
        // Shared by Begin, the tween, the tint and End. Coming in, the hero's walk ends at 0.5 +
        // 1.5 = 2 s; going out, at 1.5 s.
        delay = kIntroWalkInDelay;
        After(this, mr::DelegateFromFunction<GameAction>(link, &IntroLinkBegin), delay);
    }
    // 4.-6.
    StartWalkTween(this, hero, target, delay);
    if (tintHero.IsTrue())
    {
        IntroTintRoutine* tint = mr::New<IntroTintRoutine>();
        tint->hero = hero;
        tint->walkingOut = walkingOut;
        tint->delay = delay;
        tint->duration = kIntroWalkSeconds;
        tint->done = mr::DelegateFromFunction<GameAction>(this, &IntroPanelFinish);
        StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(tint));
    }
    After(this, mr::DelegateFromFunction<GameAction>(link, &IntroLinkEnd), delay + kIntroWalkSeconds);
}

// Found by name through kIntroWalkDoneMessage, under which it is registered below. The test keeps
// Finish from running twice, as the tint routine calls it when tintHero is set. Play reads the
// same flag, so it must not change during a walk.
void LevelIntroPanel::OnWalkTweenComplete()
{
    if (!tintHero.IsTrue())
        Finish();
}

void LevelIntroPanel::Finish()
{
    if (Hero* hero = LevelHero())
    {
        // Control returns before the callback runs, so a callback that takes it away again has the
        // last word.
        hero->SetControl(Bool::From(true));
        hero->PlayIdlePose();
    }
    if (onFinished != nullptr)
        onFinished->Invoke();
    EventHub::Instance()->Send(mr::StringFromUtf8(uievent::IntroPanelClosed));
}

void LevelIntroLink::Begin()
{
    if (IntroAlive(hero))
    {
        // Repeated because something may have given control back during the 0.5 s wait since Play.
        hero->SetControl(Bool::From(false));
        hero->PlayWalkPose();
    }
    if (IntroAlive(panel))
        FadeCover(panel, false);
}

void LevelIntroLink::End()
{
    if (IntroAlive(hero))
        hero->PlayIdlePose();
}

// --- The interface table's gate walk rows ---

namespace
{
ManagedObject* FindGateWalkPanel(qe::GameObject* gate)
{
    if (!IntroAlive(gate))
        return nullptr;
    LevelIntroPanel* panel = gate->FindComponentInChildren<LevelIntroPanel>();
    return IntroAlive(panel) ? panel : nullptr;
}

LevelIntroPanel* LivePanel(ManagedObject* object)
{
    LevelIntroPanel* panel = mr::As<LevelIntroPanel>(object);
    return IntroAlive(panel) ? panel : nullptr;
}

void PlayGateWalk(ManagedObject* object, bool entering)
{
    if (LevelIntroPanel* panel = LivePanel(object))
        panel->WalkThroughGate(Bool::From(entering));
}

void SetGateWalkCallback(ManagedObject* object, ManagedObject* callback)
{
    // There is one slot, so a new callback replaces the one before. Finish reads it at the walk's
    // end, so a callback set during a walk is still called.
    if (LevelIntroPanel* panel = LivePanel(object))
        panel->onFinished = mr::As<GameAction>(callback);
}
}  // namespace

void FillLevelIntroPanelRows(GameUiServices& table)
{
    table.findGateWalkPanel = &FindGateWalkPanel;
    table.playGateWalk = &PlayGateWalk;
    table.setGateWalkCallback = &SetGateWalkCallback;
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(IntroTintRoutine)
{
    typedef IntroTintRoutine R;
    builder.Name("", "<HeroTint>c__IntroIterator0").Base<mr::Iterator>().VTable(&kIntroTintTable);
    builder.Field("hero", &R::hero).Field("walkingOut", &R::walkingOut).Field("delay", &R::delay);
    builder.Field("duration", &R::duration).Field("elapsed", &R::elapsed).Field("grey", &R::grey);
    builder.Field("alpha", &R::alpha).Field("done", &R::done);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(LevelIntroPanel)
{
    using namespace gamecore;
    typedef LevelIntroPanel P;
    builder.Name("", "LevelIntroPanel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&P::Construct);
    builder.Field("farPoint", &P::farPoint, kFieldAttrPublic).Field("onFinished", &P::onFinished, kFieldAttrPublic);
    builder.Field("tintHero", &P::tintHero, kFieldAttrPublic).Field("coverGroup", &P::coverGroup, kFieldAttrPublic);
    builder.Method("WalkInPlace", &P::WalkInPlace, kGamePublic).Method("WalkThroughGate", &P::WalkThroughGate, kGamePublic);
    builder.Method("Play", &P::Play, kGamePublic).Method(kIntroWalkDoneMessage, &P::OnWalkTweenComplete, kGamePublic);
    builder.Method("Finish", &P::Finish, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(LevelIntroLink)
{
    using namespace gamecore;
    typedef LevelIntroLink L;
    builder.Name("", "LevelIntroLink").Attributes(kGameClass);
    builder.Field("hero", &L::hero).Field("walkingOut", &L::walkingOut).Field("panel", &L::panel);
    builder.Method("Begin", &L::Begin, kGamePublic).Method("End", &L::End, kGamePublic);
}

void AddLevelIntroPanelClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<IntroTintRoutine>();
    assembly.Add<LevelIntroPanel>();
    assembly.Add<LevelIntroLink>();
}
