/*
 * Runs a passage prompt with two sides, and separately a fading panel with an object that flies to
 * a target. For the passage, a shown side leads to Enter, by a call or by a key event; the hero
 * walks out, is moved to that side's arrival point after a delay, and walks in again. The busy
 * flag spans that whole trip and keeps the side from changing, since the arrival reads it. Without
 * a walk panel or a hero the same steps run with no walks. The fading panel needs its target set
 * before the launch.
 */
#include "Game/UI/Panels/ScreenCaption.h"

#include <string>

#include "Game/Audio/SoundPlayer.h"
#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenEngine.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/UI/Panels/LevelIntroPanel.h"
#include "Game/UI/UiEvents.h"
#include "Game/Visuals/FadeUtil.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "UI/Controls/Selectable.h"
#include "UI/Graphics/Image.h"
#include "UI/Text/Text.h"

namespace qe = QuarnEngine;
using QuarnEngine::Vector3;
using System::Collections::Generic::List;

const char* const kPassageUnlockedSpritePath = "UI/PassageOpen";
const char* const kPassageLockedSpritePath = "UI/PassageLocked";
// Used both to register the method and to invoke it by name, so the two cannot drift apart.
const char* const kCaptionReturnMethod = "ArriveAtOtherSide";

namespace
{
// The event hub reaches a caption through these two static functions, which take the object as a
// plain argument.
const EventListenerVTable kScreenCaptionAsListener = {&ScreenCaption::HandleEvent, &ScreenCaption::GetEventTypes};

// One list of event types shared by all captions, filled on the first request.
struct CaptionStatics
{
    List<ManagedString*>* captionTypes;
};

bool CaptionAlive(qe::Object* object) { return tweensupport::IsAlive(object); }

// Reads only the object's own active switch, so an inactive parent does not make it false.
// ButtonReportsActive below asks the button itself and also needs it enabled.
bool ButtonShows(qe::UI::Selectable* button)
{
    return CaptionAlive(button) && button->get_gameObject()->get_activeSelf().IsTrue();
}

void SetButtonObjectActive(qe::UI::Selectable* button, bool active)
{
    if (CaptionAlive(button))
        button->get_gameObject()->SetActive(Bool::From(active));
}

void SetPointActive(qe::Component* point, bool active)
{
    if (CaptionAlive(point))
        point->get_gameObject()->SetActive(Bool::From(active));
}

bool ButtonReportsActive(qe::UI::Selectable* button) { return CaptionAlive(button) && button->IsActiveAndEnabled().IsTrue(); }

// The sprite under the path, or null when the object there is none.
qe::Sprite* LoadCaptionSprite(const char* path)
{
    qe::Object* loaded = qe::Resources::Load(mr::StringFromUtf8(path), quarnapi::TypeOf<qe::Sprite>());
    return mr::As<qe::Sprite>(loaded);
}

// A sprite that failed to load leaves the button's present picture in place instead of blanking
// it.
void GiveButtonSprite(qe::UI::Selectable* button, qe::Sprite* sprite)
{
    if (!CaptionAlive(button) || sprite == nullptr)
        return;
    if (qe::UI::Image* image = button->GetImage(); CaptionAlive(image))
        image->SetSprite(sprite);
}

// Searches again at each call and turns a destroyed panel into null, so callers need only a null
// test.
LevelIntroPanel* CaptionWalkPanel(ScreenCaption* caption)
{
    LevelIntroPanel* panel = caption->get_gameObject()->FindComponentInChildren<LevelIntroPanel>();
    return CaptionAlive(panel) ? panel : nullptr;
}

// Free functions in the shape the delegate maker takes: the caption is bound as the target and
// arrives as the first argument.
void CaptionWalkedOut(ScreenCaption* caption) { caption->ScheduleReturn(); }
void CaptionWalkedIn(ScreenCaption* caption) { caption->OnArrived(); }

ManagedString* CaptionText(const char* text) { return mr::StringFromUtf8(text); }
}  // namespace

// --- ScreenCaption ---

void ScreenCaption::Construct(ManagedObject* self)
{
    ScreenCaption* caption = static_cast<ScreenCaption*>(self);
    caption->returnDelay = kCaptionReturnDelay;
    // -1 stands for no required level: the code tests for values above 0. Such a caption stays
    // unlocked from the start.
    caption->requiredLevel = -1;
    caption->unlocked = Bool::From(true);
}

void ScreenCaption::OnEnable()
{
    // Hides at once, without a fade, so a caption that is enabled again does not flash its old
    // prompt.
    SetShown(Bool::From(false), Bool::From(true));
    busy = Bool::From(false);
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    // Captions with no required level skip this and keep the sprites they were set up with, until
    // a ScrollerRaised event refreshes them.
    if (requiredLevel > 0)
        RefreshUnlocked();
}

// Must pass the same pointer that OnEnable added.
void ScreenCaption::OnDisable() { EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this)); }

void ScreenCaption::ShowSideA()
{
    // The side must hold still during a passage, because ArriveAtOtherSide reads it later to
    // choose the arrival point.
    if (busy.IsTrue())
        return;
    side = kCaptionSideA;
    SetShown(Bool::From(true), Bool::From(false));
}

void ScreenCaption::ShowSideB()
{
    if (busy.IsTrue())
        return;
    side = kCaptionSideB;
    SetShown(Bool::From(true), Bool::From(false));
}

void ScreenCaption::HidePrompt()
{
    // While busy, Enter has already hidden the prompt, so leaving the area has nothing to add.
    if (busy.IsTrue())
        return;
    SetShown(Bool::From(false), Bool::From(false));
}

void ScreenCaption::SetShown(Bool show, Bool instantly)
{
    // Both buttons go off first so that at most the current side's button is on. This happens when
    // hiding too: the button's object stays active during the fade-out, so an active button alone
    // does not mean a visible prompt.
    SetButtonObjectActive(buttonA, false);
    SetButtonObjectActive(buttonB, false);
    if (side == kCaptionSideA)
        SetButtonObjectActive(buttonA, true);
    else if (side == kCaptionSideB)
        SetButtonObjectActive(buttonB, true);
    if (!CaptionAlive(promptGroup))
        return;
    if (instantly.IsTrue())
        promptGroup->set_alpha(show.IsTrue() ? 1.0f : 0.0f);
    else
        StartCoroutine(FadeUtil::FadeCanvasGroup(promptGroup, show, Bool::From(false), kCaptionFadeSeconds, 1.0f));
    // Switched at once and not at the end of the fade, so a prompt that is fading out no longer
    // takes clicks.
    promptGroup->set_blocksRaycasts(show);
}

void ScreenCaption::RefreshUnlocked()
{
    if (requiredLevel > 0)
    {
        LevelRecord* record = LevelStateManager::Instance()->GetLevelRecord(requiredLevel);
        // A required level with no record counts as locked. Without a required level the flag
        // keeps its value and only the sprites are renewed.
        unlocked = Bool::From(record != nullptr && record->doneFlag.IsTrue());
    }
    qe::Sprite* sprite = LoadCaptionSprite(unlocked.IsTrue() ? kPassageUnlockedSpritePath : kPassageLockedSpritePath);
    GiveButtonSprite(buttonA, sprite);
    GiveButtonSprite(buttonB, sprite);
}

void ScreenCaption::Enter()
{
    // 1.-2.
    if (!unlocked.IsTrue())
        return;
    // From here until OnArrived the show and hide calls are ignored.
    busy = Bool::From(true);
    // 3. A panel walks only a hero the level has.
    LevelIntroPanel* panel = CaptionWalkPanel(this);
    // Dropping the panel when there is no hero sends the passage down the path without a walk,
    // which schedules the return itself. Otherwise it would wait for a walk's end.
    if (panel != nullptr && !CaptionAlive(mr::As<Hero>(LevelController::Instance()->GetHero())))
        panel = nullptr;
    if (panel != nullptr)
    {
        // Set before the walk starts. The same panel plays both halves of the passage, so each
        // half puts in its own callback.
        panel->onFinished = mr::DelegateFromFunction<GameAction>(this, &CaptionWalkedOut);
        panel->WalkInPlace(Bool::From(true));
    }
    // 4.
    const char* data = ButtonShows(buttonB) ? "4" : "3";
    EventHub::Instance()->SendFrom(CaptionText(uievent::PassageEntered), CaptionText(data), get_gameObject()->get_name());
    // 5.-6.
    SetShown(Bool::From(false), Bool::From(false));
    // Both a null and an empty sound name mean silence.
    if (enterSound != nullptr && mr::StringToUtf8(enterSound).size() > 0)
        if (SoundPlayer* player = SoundPlayer::Instance(); player != nullptr)
            player->PlaySfx(enterSound);
    // Without a walk there is no walk's end to wait for.
    if (panel == nullptr)
        ScheduleReturn();
}

void ScreenCaption::ScheduleReturn() { Invoke(CaptionText(kCaptionReturnMethod), returnDelay); }

void ScreenCaption::ArriveAtOtherSide()
{
    // Anything other than side A leads to point B. A missing hero or point skips the move, but the
    // passage still runs to its end.
    qe::Component* point = side == kCaptionSideA ? arrivalPointA : arrivalPointB;
    Hero* hero = mr::As<Hero>(LevelController::Instance()->GetHero());
    if (CaptionAlive(hero) && CaptionAlive(point))
        hero->get_transform()->set_position(point->get_transform()->get_position());
    // Done after the position has been read. The points stay off during the walk in, and OnArrived
    // turns both on again.
    SetPointActive(arrivalPointA, false);
    SetPointActive(arrivalPointB, false);
    LevelIntroPanel* panel = CaptionWalkPanel(this);
    // With nobody to walk or nothing to walk them, the arrival is completed here; otherwise busy
    // would never be cleared.
    if (panel == nullptr || !CaptionAlive(hero))
    {
        OnArrived();
        return;
    }
    panel->onFinished = mr::DelegateFromFunction<GameAction>(this, &CaptionWalkedIn);
    panel->WalkInPlace(Bool::From(false));
}

void ScreenCaption::OnArrived()
{
    // Ends the passage on both paths, as the walk's callback or as a direct call, and makes the
    // prompt answer again.
    SetPointActive(arrivalPointA, true);
    SetPointActive(arrivalPointB, true);
    busy = Bool::From(false);
}

List<ManagedString*>* ScreenCaption::GetEventTypes(ManagedObject*)
{
    // A reference to the static slot, so the assignment below fills the shared list and later
    // calls return that same one.
    List<ManagedString*>*& types = mr::StaticsOf<ScreenCaption, CaptionStatics>().captionTypes;
    if (types == nullptr)
    {
        types = mr::New<List<ManagedString*>>();
        types->Add(CaptionText(uievent::ScrollerRaised));
        types->Add(CaptionText(uievent::KeyUp));
    }
    return types;
}

void ScreenCaption::HandleEvent(ManagedObject* self, GameEvent* event)
{
    ScreenCaption* caption = static_cast<ScreenCaption*>(self);
    if (event == nullptr || event->type == nullptr)
        return;
    const std::string type = mr::StringToUtf8(event->type);
    if (type == uievent::ScrollerRaised)
    {
        caption->RefreshUnlocked();
        return;
    }
    // The data is converted only for a KeyUp event, because the type is tested first.
    if (type != uievent::KeyUp || uievent::ConvertToInt(event->data) != kCaptionEnterKey)
        return;
    // Since a hidden prompt can keep an active button, the alpha decides whether it counts as
    // shown. At 0.3 in a fade-out the key is ignored; at 0.5 or more it is taken.
    if (!caption->unlocked.IsTrue() || !CaptionAlive(caption->promptGroup) || caption->promptGroup->get_alpha() < 0.5f)
        return;
    if (ButtonReportsActive(caption->buttonB) || ButtonReportsActive(caption->buttonA))
        caption->Enter();
}

// --- TweenedPanel ---

namespace
{
void SetFlyerAtAnchor(TweenedPanel* panel)
{
    // The flyer is required but the anchor is not: without one the flyer is hidden where it is.
    qe::GameObject* flyer = mr::CheckNull(panel->flyer);
    if (CaptionAlive(panel->anchor))
        flyer->get_transform()->set_position(panel->anchor->get_transform()->get_position());
    flyer->SetActive(Bool::From(false));
}

// The argument table holds objects, so plain values are boxed under their own class, which keeps a
// vector and a number distinct for the reader.
template<class T>
ManagedObject* FlyerBox(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}
}  // namespace

// Unlike Hide, this takes effect in the same call and also switches the flyer off.
void TweenedPanel::HideNow()
{
    if (CaptionAlive(panelGroup))
        panelGroup->set_alpha(0.0f);
    if (CaptionAlive(flyer))
        flyer->SetActive(Bool::From(false));
}

void TweenedPanel::ShowAt(float x, float y, float z)
{
    if (CaptionAlive(panelGroup))
        StartCoroutine(FadeUtil::FadeCanvasGroup(panelGroup, Bool::From(true), Bool::From(false), kTweenedPanelFadeSeconds, 1.0f));
    // The panel moves before the flyer is placed, so an anchor that moves with the panel is read
    // at its new position.
    get_transform()->set_position(Vector3(x, y, z));
    SetFlyerAtAnchor(this);
}

// Only stored. LaunchFlyer copies it into the tween's arguments, so a later change applies to the
// next launch.
void TweenedPanel::SetFlyTarget(Vector3 target) { flyTarget = target; }

void TweenedPanel::MirrorLabel()
{
    qe::UI::Text* text = mr::CheckNull(label);
    qe::Transform* at = text->get_transform();
    const Vector3 local = at->get_localPosition();
    // A label at x = 12 goes to -12. A second call brings the x back to 12 but leaves the mirrored
    // alignment.
    at->set_localPosition(Vector3(-local.x, local.y, local.z));
    text->SetAlignment(kMirroredLabelAlignment);
}

// Fades only the group; the flyer and the panel's object stay as they are.
void TweenedPanel::Hide()
{
    if (CaptionAlive(panelGroup))
        StartCoroutine(FadeUtil::FadeCanvasGroup(panelGroup, Bool::From(false), Bool::From(false), kTweenedPanelFadeSeconds, 1.0f));
}

void TweenedPanel::LaunchFlyer()
{
    qe::GameObject* object = mr::CheckNull(flyer);
    // Placing the flyer at its anchor leaves it inactive, so it is switched on before the tween
    // starts.
    object->SetActive(Bool::From(true));
    // Keys and values alternate, and each key must be followed directly by its value. The count
    // comes from the array itself: three pairs make 6, and a new pair needs no other change.
    ManagedObject* pairs[] = {
        mr::StringFromUtf8(kTweenKeyPosition), FlyerBox(flyTarget),
        mr::StringFromUtf8(kTweenKeySpeed),    FlyerBox(kFlyerSpeed),
        mr::StringFromUtf8(kTweenKeyDelay),    FlyerBox(kFlyerDelay),
    };
    constexpr int32_t count = static_cast<int32_t>(sizeof(pairs) / sizeof(pairs[0]));
    auto* array = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), count));
    for (int32_t i = 0; i < count; ++i)
        array->Set(i, pairs[i]);
    TweenEngine::StartMoveTween(object, TweenEngine::MakeArgTable(array));
}

void TweenedPanel::ResetFlyer()
{
    // Stopped before it is placed, or a running move would carry the flyer off its anchor again.
    TweenEngine::StopTweensOn(mr::CheckNull(flyer));
    SetFlyerAtAnchor(this);
}

void TweenedPanel::Dismiss()
{
    // Here a missing flyer is accepted, so a panel without one can still be destroyed.
    if (CaptionAlive(flyer))
        TweenEngine::StopTweensOn(flyer);
    qe::Object::Destroy(get_gameObject());
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(ScreenCaption)
{
    using namespace gamecore;
    typedef ScreenCaption C;
    builder.Name("", "ScreenCaption").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    // Registered so that new captions get the defaults for delay, required level and unlocked
    // state.
    builder.Constructor(&C::Construct);
    builder.Field("arrivalPointB", &C::arrivalPointB, kFieldAttrPublic).Field("arrivalPointA", &C::arrivalPointA, kFieldAttrPublic);
    builder.Field("promptGroup", &C::promptGroup, kFieldAttrPublic).Field("buttonA", &C::buttonA, kFieldAttrPublic);
    builder.Field("buttonB", &C::buttonB, kFieldAttrPublic).Field("returnDelay", &C::returnDelay, kFieldAttrPublic);
    builder.Field("requiredLevel", &C::requiredLevel, kFieldAttrPublic).Field("enterSound", &C::enterSound, kFieldAttrPublic);
    builder.Field("unlocked", &C::unlocked, kFieldAttrPublic).Field("busy", &C::busy, kFieldAttrPublic);
    builder.Field("side", &C::side, kFieldAttrPublic);
    // Declares the storage behind the shared event type list; GetEventTypes reads its slot through
    // the same struct.
    builder.Statics<CaptionStatics>();
    builder.StaticField("captionTypes", &CaptionStatics::captionTypes);
    builder.Implements<EventListener>(&kScreenCaptionAsListener);
    builder.Method("OnEnable", &C::OnEnable, kGamePrivate).Method("OnDisable", &C::OnDisable, kGamePrivate);
    builder.Method("ShowSideA", &C::ShowSideA, kGamePublic).Method("ShowSideB", &C::ShowSideB, kGamePublic);
    builder.Method("HidePrompt", &C::HidePrompt, kGamePublic).Method("SetShown", &C::SetShown, kGamePublic);
    builder.Method("RefreshUnlocked", &C::RefreshUnlocked, kGamePublic).Method("Enter", &C::Enter, kGamePublic);
    builder.Method("ScheduleReturn", &C::ScheduleReturn, kGamePublic);
    // Registered under the constant that ScheduleReturn passes to Invoke; under another name the
    // delayed arrival would not be found.
    builder.Method(kCaptionReturnMethod, &C::ArriveAtOtherSide, kGamePublic).Method("OnArrived", &C::OnArrived, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(TweenedPanel)
{
    using namespace gamecore;
    typedef TweenedPanel P;
    builder.Name("", "TweenedPanel").Base<qe::MonoBehaviour>().Attributes(kGameClass);
    builder.Field("anchor", &P::anchor, kFieldAttrPublic).Field("flyer", &P::flyer, kFieldAttrPublic);
    builder.Field("panelGroup", &P::panelGroup, kFieldAttrPublic).Field("label", &P::label, kFieldAttrPublic);
    builder.Field("flyTarget", &P::flyTarget, kFieldAttrPublic);
    builder.Method("HideNow", &P::HideNow, kGamePublic).Method("ShowAt", &P::ShowAt, kGamePublic);
    builder.Method("SetFlyTarget", &P::SetFlyTarget, kGamePublic).Method("MirrorLabel", &P::MirrorLabel, kGamePublic);
    builder.Method("Hide", &P::Hide, kGamePublic).Method("LaunchFlyer", &P::LaunchFlyer, kGamePublic);
    builder.Method("ResetFlyer", &P::ResetFlyer, kGamePublic).Method("Dismiss", &P::Dismiss, kGamePublic);
}

void AddScreenCaptionClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ScreenCaption>();
    assembly.Add<TweenedPanel>();
}
