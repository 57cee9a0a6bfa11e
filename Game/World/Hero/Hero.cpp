/*
 * Runs the hero as the meeting point of touch input, a movement motor, a carried piece and its
 * visual forms. Touch handlers and hub events pass guards on control, lock, action and handover
 * state, then fan out to the motor, the piece and two service tables. Awake finds the parts,
 * OnEnable wires the touch target, and Start restores the saved tokens and joins the hub. The
 * service tables are set from outside and can be null, so calls test both table and entry. Other
 * world code reaches a hero through the HeroEntry functions that InstallHeroEntries puts into its
 * table.
 */
#include "Game/World/Hero/Hero.h"
#include "Game/Tween/TweenSupport.h"

#include <iterator>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Core/LevelState.h"
#include "Game/Core/SaveData.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Hero/HeroMotor.h"
#include "Game/World/Hero/HeroParts.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Hero/TouchTarget.h"
#include "Game/World/Pieces/InteractivePiece.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "Game/World/WorldFeedback.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"

using System::Collections::Generic::List;
using QuarnEngine::Vector3;

const char* const kHeroRigChildName = "Rig";
// Sound names, not event keys. Some share their text with entries of kHeroCaseKeys, but the two
// are looked up separately.
const char* const kHeroSfxActionStart = "HeroActionStart";
const char* const kHeroSfxActionAbort = "HeroActionAbort";
const char* const kHeroSfxLevelCompleted = "LevelCompleted";
const char* const kHeroSfxHandoverStart = "HandoverStart";
const char* const kHeroSfxHandoverAbort = "HandoverAbort";

namespace
{
const int32_t kHeroPieceSortingOffset = 5;
const float kHeroStepDistance = 2.0f;
const float kHeroGateStepDelay = 0.3f;
const float kHeroWalkOffset = 5.0f;
const float kHeroWalkPull = 0.35f;
const float kHeroFollowersPull = 0.6f;
const float kHeroCompletionFadeSeconds = 0.5f;

// The handled types in the listener's order; the case number is the index.
enum HeroEventCase : int32_t
{
    kHeroCaseActionStart = 0,
    kHeroCaseActionEnd,
    kHeroCaseLevelCompleted,
    kHeroCaseSequenceFinished,
    kHeroCasePieceChanged,
    kHeroCaseHandoverStart,
    kHeroCaseHandoverEnd,
    kHeroCaseActionAbort,
    kHeroCaseHandoverAbort,
};
// Must keep the order of HeroEventCase, because the position found here becomes the case number:
// "HeroPieceChanged" stands at index 4, the value of kHeroCasePieceChanged. A new event goes into
// both lists at the same place.
const char* const kHeroCaseKeys[] = {"HeroActionStart", "HeroActionEnd", "LevelCompleted",
                                     "SequenceFinished", "HeroPieceChanged", "HandoverStart",
                                     "HandoverEnd", "HeroActionAbort", "HandoverAbort"};

ManagedString* HeroText(const char* text) { return mr::StringFromUtf8(text); }

// Fetched at each use instead of being cached, since the setters at the end can install, replace
// or clear a table at any time.
const HeroFormServices* HeroForms() { return GetHeroFormServices(); }
const HeroPieceServices* HeroPieceParts() { return GetHeroPieceServices(); }

bool HeroLive(ManagedObject* object) { return LevelObjectAlive(object); }

void HeroSend(const char* key) { EventHub::Instance()->Send(WorldEventType(key)); }
void HeroSendWithData(const char* key, ManagedObject* data)
{
    EventHub::Instance()->SendWithData(WorldEventType(key), data);
}

// The forms' poses, each when the form is there.
void HeroSpritePose(Hero* hero, int32_t pose)
{
    // A hero may have a sprite form, a skeleton form, both or neither. Callers simply ask both
    // pose helpers, and the one without its form does nothing.
    const HeroFormServices* forms = HeroForms();
    if (hero->spriteDriver != nullptr && forms != nullptr && forms->spriteFormPlay != nullptr)
        forms->spriteFormPlay(hero->spriteDriver, pose);
}
void HeroSkeletonPose(Hero* hero, int32_t pose)
{
    const HeroFormServices* forms = HeroForms();
    if (hero->rigDriver != nullptr && forms != nullptr && forms->skeletonFormPlay != nullptr)
        forms->skeletonFormPlay(hero->rigDriver, pose);
}

bool HeroPieceAlive(Hero* hero) { return tweensupport::IsAlive(hero->piece); }
bool HeroPieceHoldsTokens(Hero* hero) { return HeroPieceAlive(hero) && hero->piece->TokenCount() > 0; }

// Gives null for a dead piece, a missing table or entry, and a dead token alike, so StartHandover
// can use one null test as its condition.
QuarnEngine::Component* HeroCarriedToken(Hero* hero)
{
    const HeroPieceServices* parts = HeroPieceParts();
    if (!HeroPieceAlive(hero) || parts == nullptr || parts->carried == nullptr)
        return nullptr;
    QuarnEngine::Component* token = parts->carried(hero->piece);
    return HeroLive(token) ? token : nullptr;
}

// The entry argument names a slot of the table, such as &HeroPieceServices::beginAction, and
// parts->*entry reads the function stored there. A dead piece, missing table or empty slot turns
// the step into nothing.
void HeroPieceStep(Hero* hero, void (*const HeroPieceServices::*entry)(InteractivePiece*))
{
    const HeroPieceServices* parts = HeroPieceParts();
    if (HeroPieceAlive(hero) && parts != nullptr && parts->*entry != nullptr)
        (parts->*entry)(hero->piece);
}

void HeroCarrierStep(Hero* hero, void (*const HeroFormServices::*entry)(QuarnEngine::Component*))
{
    const HeroFormServices* forms = HeroForms();
    if (HeroLive(hero->handoverCarrier) && forms != nullptr && forms->*entry != nullptr)
        (forms->*entry)(hero->handoverCarrier);
}

// Mirrors by changing only the sign of x, so 1.5 becomes -1.5 and a second call restores it.
// IsFacingRight reads this sign on the hero's own transform.
void HeroNegateScaleX(QuarnEngine::Transform* transform)
{
    if (!HeroLive(transform))
        return;
    Vector3 scale = transform->get_localScale();
    scale.x = -scale.x;
    transform->set_localScale(scale);
}

// The touch target's four notifications and the delayed step, bound to the hero.
void HeroPressedEntry(Hero* hero) { hero->OnTouchPressed(); }
void HeroReleasedEntry(Hero* hero) { hero->OnTouchReleased(); }
void HeroSupersededEntry(Hero* hero) { hero->OnOtherTargetPressed(); }
void HeroRepeatedEntry(Hero* hero) { hero->OnTouchRepeated(); }
void HeroGateStepEntry(Hero* hero) { hero->StepForward(kHeroStepDistance); }
void HeroHandoverDoneEntry(Hero* hero) { hero->OnHandoverAnimationDone(); }

// Builds a new delegate on each call. The removals in OnEnable therefore depend on delegates
// comparing equal by receiver and function, not by identity.
GameAction* HeroAction(Hero* hero, void (*entry)(Hero*))
{
    return mr::DelegateFromFunction<GameAction>(hero, entry);
}

// --- The world's table entries ---

Hero* HeroOf(ManagedObject* object)
{
    // The table passes untyped objects, so a wrong type or a dead hero becomes null here. The
    // entries then do nothing or answer 0, false or null.
    Hero* hero = mr::As<Hero>(object);
    return tweensupport::IsAlive(hero) ? hero : nullptr;
}

ManagedObject* HeroEntryFindHero(QuarnEngine::GameObject* object)
{
    return tweensupport::IsAlive(object) ? object->GetComponent<Hero>() : nullptr;
}
void HeroEntryPlaceAt(ManagedObject* object, QuarnEngine::Transform* spot, bool atGate)
{
    if (Hero* hero = HeroOf(object))
        hero->PlaceAt(spot, Bool::From(atGate));
}
void HeroEntryClearCarried(ManagedObject* object)
{
    if (Hero* hero = HeroOf(object); hero != nullptr && HeroPieceAlive(hero))
        hero->piece->ClearTokens();
}
int32_t HeroEntryCarryStateCode(ManagedObject* object)
{
    Hero* hero = HeroOf(object);
    return hero != nullptr ? hero->GetPieceSpecial() : 0;
}
int32_t HeroEntryCarriedCount(ManagedObject* object)
{
    Hero* hero = HeroOf(object);
    return hero != nullptr ? hero->GetPieceTokenCount() : 0;
}
ManagedObject* HeroEntryItemHolder(ManagedObject* object)
{
    Hero* hero = HeroOf(object);
    return hero != nullptr && HeroPieceAlive(hero) ? hero->piece : nullptr;
}
// With faceLeft false the hero gets no facing order at all, rather than one to face right.
void HeroEntryScriptedMove(ManagedObject* object, bool restore, bool faceLeft, float x, float y)
{
    if (Hero* hero = HeroOf(object))
        hero->WalkTo(Bool::From(restore), faceLeft ? kDirectionLeft : kDirectionNone, x, y);
}
bool HeroEntryMotorMoving(ManagedObject* object)
{
    Hero* hero = HeroOf(object);
    return hero != nullptr && hero->IsWalking().IsTrue();
}
void HeroEntrySetControl(ManagedObject* object, bool on)
{
    if (Hero* hero = HeroOf(object))
        hero->SetControl(Bool::From(on));
}
void HeroEntrySetPointerInput(ManagedObject* object, bool on)
{
    if (Hero* hero = HeroOf(object))
        hero->SetPointerInput(Bool::From(on));
}
void HeroEntryStopMotor(ManagedObject* object)
{
    if (Hero* hero = HeroOf(object))
        hero->StopMotor();
}
void HeroEntrySetHintHighlight(ManagedObject* object, bool on)
{
    if (Hero* hero = HeroOf(object))
        hero->SetHintHighlight(Bool::From(on));
}
void HeroEntryTurnComplete(ManagedObject* object)
{
    if (Hero* hero = HeroOf(object))
        hero->OnTurnComplete();
}
float HeroEntryMotorSpeed(ManagedObject* object)
{
    Hero* hero = HeroOf(object);
    return hero != nullptr && tweensupport::IsAlive(hero->motor) ? hero->motor->GetSpeed() : 0.0f;
}
}  // namespace

// --- Messages ---

void Hero::Construct(ManagedObject* self)
{
    Hero* hero = static_cast<Hero*>(self);
    hero->sortingBase = 50;
    hero->controlEnabled = Bool::From(true);
    hero->selectable = Bool::From(true);
    hero->actionAllowed = Bool::From(true);
}

void Hero::Awake()
{
    QuarnEngine::GameObject* object = get_gameObject();
    // The forms are looked up once, here. If the table is not installed by now, both drivers stay
    // null and later pose and tint calls pass over them.
    const HeroFormServices* forms = HeroForms();
    spriteDriver = forms != nullptr && forms->findSpriteForm != nullptr ? forms->findSpriteForm(object) : nullptr;
    piece = object->FindComponentInChildren<InteractivePiece>();
    motor = object->GetComponent<HeroMotor>();
    rigDriver = nullptr;
    QuarnEngine::Transform* rig = get_transform()->Find(HeroText(kHeroRigChildName));
    // An inactive rig counts as no skeleton form, so switching the child on later does not make
    // rigDriver appear.
    if (rig != nullptr && rig->get_gameObject()->get_activeSelf().IsTrue() && forms != nullptr && forms->findSkeletonForm != nullptr)
        rigDriver = forms->findSkeletonForm(rig->get_gameObject());
}

void Hero::OnEnable()
{
    QuarnEngine::GameObject* object = get_gameObject();
    touchTarget = object->GetComponent<TouchTarget>();
    // Adds the touch target when the object has none, so a hero needs no prepared component to be
    // touchable.
    if (touchTarget == nullptr)
        touchTarget = object->AddComponent<TouchTarget>();
    touchTarget->touchEnabled = Bool::From(true);
    // An enable after a disable must not add the handlers twice.
    touchTarget->RemovePressed(HeroAction(this, &HeroPressedEntry));
    touchTarget->RemoveReleased(HeroAction(this, &HeroReleasedEntry));
    touchTarget->RemoveSuperseded(HeroAction(this, &HeroSupersededEntry));
    touchTarget->RemoveRepeated(HeroAction(this, &HeroRepeatedEntry));
    touchTarget->AddPressed(HeroAction(this, &HeroPressedEntry));
    touchTarget->AddReleased(HeroAction(this, &HeroReleasedEntry));
    touchTarget->AddSuperseded(HeroAction(this, &HeroSupersededEntry));
    touchTarget->AddRepeated(HeroAction(this, &HeroRepeatedEntry));
}

void Hero::OnDisable()
{
    // Only stops the touches and leaves the handlers attached; the next OnEnable removes them
    // before adding them again. The target is tested because it may be destroyed before the hero.
    if (HeroLive(touchTarget))
        touchTarget->touchEnabled = Bool::From(false);
}

void Hero::Start()
{
    if (HeroPieceAlive(this))
    {
        // With no saved carry the piece is still set up, with zero tokens and state code 0.
        IdList* saved = LevelStateManager::Instance()->heroCarry;
        piece->SetupTokens(saved != nullptr ? saved->itemCount : 0, saved != nullptr ? saved->stateCode : 0);
    }
    // The cast is backed by the EventListener table registered for this type. From here the hub
    // refers to the hero until OnDestroy removes it.
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(this));
    // PlaceAt sets enteredAtGate, so it has to run before Start for this walk-in to happen. After
    // 0.3 seconds the hero then steps 2 units the way it faces.
    if (enteredAtGate.IsTrue())
        StartCoroutine(CoroutineHelpers::DelayedAction(this, HeroAction(this, &HeroGateStepEntry), kHeroGateStepDelay));
    ApplyPieceSorting();
    const HeroFormServices* forms = HeroForms();
    QuarnEngine::Color color(1.0f, 1.0f, 1.0f, 1.0f);
    if (rigDriver != nullptr)
    {
        // The form's function receives the colour's address, and the alpha found there after the
        // call goes to the tokens. Without that function they get the starting value 1. A hero
        // with no rig skips both.
        if (forms != nullptr && forms->skeletonFormColor != nullptr)
            forms->skeletonFormColor(rigDriver, &color);
        ApplyPieceAlpha(color.a);
    }
}

void Hero::OnDestroy()
{
    EventHub::Instance()->RemoveListener(reinterpret_cast<EventListener*>(this));
}

void Hero::OnTriggerEnter2D(QuarnEngine::Collider2D* collider)
{
    if (!HeroLive(collider))
        return;
    QuarnEngine::GameObject* object = collider->get_gameObject();
    if (!collider->CompareTag(HeroText(worldnames::TextOf(worldnames::Tags(), "PickupTag"))).IsTrue())
        return;
    // Pickups touched while the level is being left are ignored: the object stays active and no
    // event goes out.
    if (LevelStateManager::Instance()->leaving.IsTrue())
        return;
    StopMotor();
    // Switched off before the event goes out, so listeners already find the pickup gone and it
    // cannot be entered a second time.
    object->SetActive(Bool::From(false));
    HeroSend("PickupCollected");
}

// --- Control and movement ---

void Hero::SetControl(Bool on)
{
    controlEnabled = Bool::From(on.IsTrue());
    // A running action does not outlast control. AbortAction makes no test of controlEnabled, so
    // it still works although the flag was cleared one line earlier.
    if (!on.IsTrue() && actionActive.IsTrue())
        AbortAction();
    SetPointerInput(controlEnabled);
    if (HeroLive(touchTarget))
        touchTarget->touchEnabled = controlEnabled;
    // Sent last, when pointer input and touch already match the flag, and also when the value did
    // not change.
    HeroSend("HeroControlChanged");
}

void Hero::SetPointerInput(Bool on)
{
    if (HeroLive(motor))
        motor->SetPointerInput(on);
}

void Hero::StopMotor()
{
    if (HeroLive(motor))
        motor->Stop();
}

void Hero::MoveTo(float x, float y)
{
    if (HeroLive(motor))
        motor->MoveTo(Bool::From(false), x, y);
}

// Sets z to 0, while StepForward and WalkOffset keep the hero's own z. The motor is told whether
// to give control back and which way to face afterwards.
void Hero::WalkTo(Bool restoreControl, int32_t faceAfter, float x, float y)
{
    if (HeroLive(motor))
        motor->ScriptedMoveTo(restoreControl, faceAfter, Vector3(x, y, 0.0f));
}

void Hero::StepForward(float distance)
{
    if (!HeroLive(motor))
        return;
    const Vector3 at = get_transform()->get_position();
    // At x = 3 with distance 2 the goal is x = 5 when facing right and x = 1 when facing left.
    const float dx = IsFacingRight().IsTrue() ? distance : -distance;
    motor->ScriptedMoveTo(Bool::From(true), kDirectionNone, Vector3(at.x + dx, at.y, at.z));
}

void Hero::StepForwardDefault()
{
    StepForward(kHeroStepDistance);
}

void Hero::WalkOffset(Bool right)
{
    if (!HeroLive(motor))
        return;
    const Vector3 at = get_transform()->get_position();
    // The direction comes from the argument and not from the facing, so the hero can be sent 5
    // units behind itself.
    const float dx = right.IsTrue() ? kHeroWalkOffset : -kHeroWalkOffset;
    motor->ScriptedMoveTo(Bool::From(true), kDirectionNone, Vector3(at.x + dx, at.y, at.z));
}

void Hero::PlaceAt(QuarnEngine::Transform* spot, Bool atGate)
{
    if (!HeroLive(spot))
        return;
    QuarnEngine::Transform* transform = get_transform();
    transform->set_position(spot->get_position());
    // Copying the scale also takes over the spot's facing, because facing is the sign of the x
    // scale. SnapTo copies the position alone and leaves the facing as it was.
    transform->set_localScale(spot->get_localScale());
    enteredAtGate = Bool::From(atGate.IsTrue());
}

void Hero::SnapTo(QuarnEngine::Transform* spot)
{
    if (HeroLive(spot))
        get_transform()->set_position(spot->get_position());
}

Bool Hero::IsFacingRight()
{
    // An x scale of exactly 0 counts as facing left.
    return Bool::From(get_transform()->get_localScale().x > 0.0f);
}

Bool Hero::IsWalking()
{
    return Bool::From(HeroLive(motor) && motor->IsWalking().IsTrue());
}

Bool Hero::IsOnZoneLayer()
{
    const Vector3 at = get_transform()->get_position();
    return GameFlow::HasColliderAt(at.x, at.y);
}

int32_t Hero::GetPieceTokenCount() { return HeroPieceAlive(this) ? piece->TokenCount() : 0; }
// Passes the piece's integer code through unchanged, and the world's table reports it as the carry
// state code. A result of 0 can also mean that there is no live piece.
int32_t Hero::GetPieceSpecial() { return HeroPieceAlive(this) ? piece->CarriesSpecial() : 0; }
QuarnEngine::Transform* Hero::GetPieceTransform() { return HeroPieceAlive(this) ? piece->get_transform() : nullptr; }

void Hero::ReleaseTouch()
{
    if (HeroLive(touchTarget) && touchTarget->IsPressed().IsTrue())
        touchTarget->Release();
}

void Hero::ClearPiecePending()
{
    HeroPieceStep(this, &HeroPieceServices::clearPending);
}

// --- Looks ---

void Hero::ApplyPieceSorting()
{
    // With the default base of 50 the tokens get order 55. HandleEvent calls this again after each
    // piece change, so newly arrived tokens get the same order.
    if (HeroPieceAlive(this))
        piece->SetTokensSortingOrder(sortingBase + kHeroPieceSortingOffset);
}

void Hero::ApplyPieceAlpha(float alpha)
{
    if (!HeroPieceAlive(this))
        return;
    List<ManagedObject*>* tokens = piece->GetTokens();
    for (int32_t i = 0; i < tokens->get_Count(); ++i)
    {
        // The list is typed as plain objects, and this cast has no runtime check: it relies on the
        // piece holding nothing but SpriteStateSwitcher tokens. Dead entries are skipped.
        SpriteStateSwitcher* token = static_cast<SpriteStateSwitcher*>(tokens->get_Item(i));
        if (HeroLive(token))
            token->SetAlpha(alpha);
    }
}

void Hero::SetTint(float r, float g, float b, float a)
{
    const HeroFormServices* forms = HeroForms();
    if (spriteDriver != nullptr && forms != nullptr && forms->spriteFormSetTint != nullptr)
        forms->spriteFormSetTint(spriteDriver, r, g, b, a);
    if (rigDriver != nullptr && forms != nullptr && forms->skeletonFormSetTint != nullptr)
        forms->skeletonFormSetTint(rigDriver, r, g, b, a);
    // The tokens take over the alpha alone and keep their own colours.
    ApplyPieceAlpha(a);
}

void Hero::Hide()
{
    // Only makes the hero transparent: the object stays active, so touch, movement and hub events
    // go on.
    SetTint(1.0f, 1.0f, 1.0f, 0.0f);
}

void Hero::SetHintHighlight(Bool on)
{
    if (!HeroPieceAlive(this))
        return;
    // While a hero with tokens is held, its highlight belongs to the touch. A hint is then neither
    // set nor cleared, and OnTouchReleased removes the highlight later.
    if (HeroLive(touchTarget) && touchTarget->IsPressed().IsTrue() && piece->TokenCount() > 0)
        return;
    piece->SetHint(on);
    piece->SetHighlighted(on);
}

void Hero::PlayWalkPose()
{
    HeroSpritePose(this, kHeroPoseWalk);
    HeroSkeletonPose(this, kHeroPoseWalk);
    if (HeroPieceAlive(this))
        piece->PullSlots(Bool::From(true), kHeroWalkPull);
}

void Hero::PlayIdlePose()
{
    HeroSpritePose(this, kHeroPoseIdle);
    HeroSkeletonPose(this, kHeroPoseIdle);
    // Undoes the slot pull of PlayWalkPose or PieceFollowersOn.
    if (HeroPieceAlive(this))
        piece->RestoreSlots();
    // Silences the hero's whole object, so going idle also cuts an action or handover sound
    // started on it.
    WorldStopSoundsOn(get_gameObject());
}

void Hero::PlayTurnPose()
{
    HeroSpritePose(this, kHeroPoseTurn);
    HeroSkeletonPose(this, kHeroPoseTurn);
}

void Hero::EnterActionPose()
{
    HeroSpritePose(this, kHeroPoseActionStart);
    HeroSkeletonPose(this, kHeroPoseActionStart);
    // Remembers that a pose is held, which lets LeaveActionPose be called from several endings
    // without playing the exit twice.
    poseHeld = Bool::From(true);
}

void Hero::LeaveActionPose()
{
    if (!poseHeld.IsTrue())
        return;
    // The two forms leave differently: the sprite returns to its neutral pose, while the skeleton
    // plays a pose for the end of the action.
    HeroSpritePose(this, kHeroPoseNeutral);
    HeroSkeletonPose(this, kHeroPoseActionEnd);
    poseHeld = Bool::From(false);
}

void Hero::PlayPoseA()
{
    HeroSpritePose(this, kHeroPoseA);
    HeroSkeletonPose(this, kHeroPoseA);
}

void Hero::PlayPoseB()
{
    HeroSpritePose(this, kHeroPoseB);
    HeroSkeletonPose(this, kHeroPoseB);
}

// This pose and the next exist for the skeleton alone; without a rig driver the calls do nothing.
void Hero::PlayRigPoseC() { HeroSkeletonPose(this, kHeroPoseC); }
void Hero::PlayRigPoseD() { HeroSkeletonPose(this, kHeroPoseD); }

void Hero::PieceFollowersOn()
{
    if (HeroPieceAlive(this))
        piece->PullSlots(Bool::From(true), kHeroFollowersPull);
}

void Hero::OnTurnComplete()
{
    // The flip comes first, so the idle pose and the motor's continuation in AfterTurn already
    // work with the new facing.
    FlipFacing();
    HeroSkeletonPose(this, kHeroPoseIdle);
    if (HeroLive(motor))
        motor->AfterTurn();
}

void Hero::FlipFacing()
{
    HeroNegateScaleX(get_transform());
    HeroNegateScaleX(mirrorTransform);
    // The carrier is tested here because its transform has to be fetched from it; the helper tests
    // the two transforms above by itself.
    if (HeroLive(handoverCarrier))
        HeroNegateScaleX(handoverCarrier->get_transform());
}

// --- Touch ---

void Hero::OnTouchPressed()
{
    HeroSendWithData("TargetSelected", get_gameObject());
    // Pressing a hero with no tokens still announces the selection, but it neither highlights the
    // piece nor changes selectedHeroPiece.
    if (HeroPieceHoldsTokens(this))
    {
        piece->SetHighlighted(Bool::From(true));
        LevelController::Instance()->selectedHeroPiece = piece;
    }
}

void Hero::OnTouchReleased()
{
    if (HeroPieceAlive(this))
        piece->SetHighlighted(Bool::From(false));
    HeroSendWithData("TargetDeselected", get_gameObject());
    // Cleared on each release, even if this press had not set it, so no selection outlasts the
    // touch.
    LevelController::Instance()->selectedHeroPiece = nullptr;
}

void Hero::OnTouchRepeated()
{
    if (HeroPieceHoldsTokens(this))
        HeroSendWithData("MarkTransform", piece->get_transform());
}

void Hero::OnOtherTargetPressed()
{
    if (!controlEnabled.IsTrue() || !HeroPieceAlive(this))
        return;
    TouchTarget* pressed = LevelController::Instance()->pressedTarget;
    if (!HeroLive(pressed))
        return;
    // The receiving piece is looked up by the pressed target's position, not taken from the target
    // itself. PickPiece has already applied the giving rules when GiveTo runs.
    const Vector3 at = pressed->get_transform()->get_position();
    if (WorldTouchController* target = PickPiece(at.x, at.y))
    {
        WorldTouchController::ShowDropTarget(target);
        piece->GiveTo(target->piece);
    }
}

// Not a silent query: when a live target is found, CanGiveTo may show the player a notice about
// the refusal.
WorldTouchController* Hero::PickPiece(float x, float y)
{
    WorldTouchController* target = WorldTouchController::PickAt(x, y);
    return HeroLive(target) && CanGiveTo(target).IsTrue() ? target : nullptr;
}

Bool Hero::CanGiveTo(WorldTouchController* target)
{
    if (!HeroPieceAlive(this) || !HeroLive(target) || !HeroLive(target->piece))
        return Bool::From(false);
    // Only kGiveAllowed lets the transfer go on. A kind mismatch and a filled top each explain
    // themselves with a notice, and other results refuse without one.
    switch (piece->CheckGive(target->piece))
    {
    case kGiveAllowed:
        return Bool::From(true);
    case kGiveKindMismatch:
        LevelController::Instance()->ShowKindNotice(piece->CarriesSpecial());
        return Bool::From(false);
    case kGiveTopFilled:
        LevelController::Instance()->ShowBlockedNotice();
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}

// --- Hub ---

List<ManagedString*>* Hero::GetEventTypes(ManagedObject*)
{
    return WorldEventTypes(kHeroCaseKeys, static_cast<int32_t>(std::size(kHeroCaseKeys)));
}

void Hero::HandleEvent(ManagedObject* self, GameEvent* event)
{
    Hero* hero = static_cast<Hero*>(self);
    // Translates the event's type into an index of kHeroCaseKeys. The eventCases static is shared
    // by all heroes, and a result outside the listed cases falls to default and changes nothing.
    switch (WorldEventCase(event, mr::StaticsOf<Hero, WorldEventStatics>().eventCases, kHeroCaseKeys,
                           static_cast<int32_t>(std::size(kHeroCaseKeys))))
    {
    case kHeroCaseActionStart:
        hero->StartAction();
        break;
    case kHeroCaseActionEnd:
        hero->EndAction();
        break;
    case kHeroCaseLevelCompleted:
        // The action is ended before OnLevelCompleted takes control away, because SetControl would
        // otherwise abort it with the abort sound. If a lock or a turn makes EndAction return
        // early, SetControl does abort it.
        hero->ClearPiecePending();
        hero->EndAction();
        hero->OnLevelCompleted();
        break;
    case kHeroCaseSequenceFinished:
        hero->OnSequenceFinished();
        break;
    case kHeroCasePieceChanged:
        // Changed tokens first get the hero's sorting order; then a press still held is let go.
        hero->ApplyPieceSorting();
        hero->ReleaseTouch();
        break;
    case kHeroCaseHandoverStart:
        hero->StartHandover();
        break;
    case kHeroCaseHandoverEnd:
        hero->EndHandover();
        break;
    case kHeroCaseActionAbort:
        hero->AbortAction();
        break;
    case kHeroCaseHandoverAbort:
        hero->AbortHandover();
        break;
    default:
        break;
    }
}

// --- Action ---

void Hero::StartAction()
{
    // An action needs control, permission, no lock and no turn in progress; any nonzero locked
    // value blocks it. A refused start leaves touch and movement untouched.
    if (!controlEnabled.IsTrue() || !actionAllowed.IsTrue() || locked != 0 || (HeroLive(motor) && motor->IsTurning().IsTrue()))
        return;
    ReleaseTouch();
    StopMotor();
    actionActive = Bool::From(true);
    EnterActionPose();
    HeroPieceStep(this, &HeroPieceServices::beginAction);
    WorldPlaySfxOn(get_gameObject(), HeroText(kHeroSfxActionStart));
}

void Hero::EndAction()
{
    // An end that comes during a lock or a turn is dropped, not postponed. The action stays active
    // until another end or an abort.
    if (!actionActive.IsTrue() || locked != 0 || (HeroLive(motor) && motor->IsTurning().IsTrue()))
        return;
    LeaveActionPose();
    actionActive = Bool::From(false);
    HeroPieceStep(this, &HeroPieceServices::endAction);
    WorldStopSoundsOn(get_gameObject());
}

void Hero::AbortAction()
{
    // Unlike EndAction this ignores lock and turn, so an active action can be broken off at any
    // moment. The piece gets resetAction in place of endAction.
    if (!actionActive.IsTrue())
        return;
    LeaveActionPose();
    actionActive = Bool::From(false);
    HeroPieceStep(this, &HeroPieceServices::resetAction);
    // The order matters: stopping after the abort sound had started on the same object would cut
    // it off.
    WorldStopSoundsOn(get_gameObject());
    WorldPlaySfxOn(get_gameObject(), HeroText(kHeroSfxActionAbort));
}

// --- Handover ---

void Hero::StartHandover()
{
    // A second start is refused until the handover is back at kHandoverNone.
    if (!controlEnabled.IsTrue() || handoverState != kHandoverNone)
        return;
    QuarnEngine::Component* carried = HeroCarriedToken(this);
    if (carried == nullptr)
        return;
    // Set before the carrier is called, because OnHandoverAnimationDone accepts a report only in
    // the running state. A carrier that reports at once would otherwise be ignored.
    handoverState = kHandoverRunning;
    StopMotor();
    HeroSpritePose(this, kHeroPoseHandoverStart);
    HeroSkeletonPose(this, kHeroPoseHandoverStart);
    const HeroFormServices* forms = HeroForms();
    // Without a live carrier or entry no report is requested, and the handover stays running until
    // something ends or aborts it.
    if (HeroLive(handoverCarrier) && forms != nullptr && forms->carrierTake != nullptr)
        forms->carrierTake(handoverCarrier, carried, HeroAction(this, &HeroHandoverDoneEntry));
    WorldPlaySfxOn(get_gameObject(), HeroText(kHeroSfxHandoverStart));
}

void Hero::OnHandoverAnimationDone()
{
    // A carrier that reports after the handover was ended or aborted
    // changes nothing.
    if (handoverState != kHandoverRunning)
        return;
    // The state changes before the event goes out, so a listener that calls EndHandover in
    // response takes the confirming path.
    handoverState = kHandoverDone;
    HeroSend("HandoverDone");
}

void Hero::EndHandover()
{
    if (handoverState == kHandoverNone)
        return;
    // Only a finished animation completes the transfer: the carrier confirms, the piece finishes
    // the transfer and its links are refreshed. Ended while still running, the carrier goes back
    // and finishTransfer is not called.
    if (handoverState == kHandoverDone)
    {
        HeroCarrierStep(this, &HeroFormServices::carrierConfirm);
        const HeroPieceServices* parts = HeroPieceParts();
        if (HeroPieceAlive(this) && parts != nullptr && parts->finishTransfer != nullptr)
            parts->finishTransfer(piece);
        HeroPieceStep(this, &HeroPieceServices::refreshLinks);
    }
    else
        HeroCarrierStep(this, &HeroFormServices::carrierReverse);
    HeroSpritePose(this, kHeroPoseNeutral);
    HeroSkeletonPose(this, kHeroPoseHandoverEnd);
    // Back at none, the hero accepts a new handover, and a late report from the carrier no longer
    // passes the running test.
    handoverState = kHandoverNone;
    WorldStopSoundsOn(get_gameObject());
}

void Hero::AbortHandover()
{
    if (handoverState == kHandoverNone)
        return;
    // After a finished animation the carrier cancels and no transfer takes place. While the
    // animation still runs, EndHandover already reverses it, so that path is reused.
    if (handoverState == kHandoverDone)
    {
        HeroCarrierStep(this, &HeroFormServices::carrierCancel);
        HeroSpritePose(this, kHeroPoseNeutral);
        HeroSkeletonPose(this, kHeroPoseHandoverEnd);
        handoverState = kHandoverNone;
    }
    else
        EndHandover();
    // Stops first for the same reason as in AbortAction: the abort sound plays on this very
    // object.
    WorldStopSoundsOn(get_gameObject());
    WorldPlaySfxOn(get_gameObject(), HeroText(kHeroSfxHandoverAbort));
}

// --- Level completion and sequences ---

void Hero::OnLevelCompleted()
{
    StopMotor();
    // Comes before the pose, since an action aborted inside SetControl would leave the action pose
    // again.
    SetControl(Bool::From(false));
    EnterActionPose();
    if (HeroLive(completionSprite))
    {
        // The sprite's object is activated before its half-second fade-in begins.
        completionSprite->get_gameObject()->SetActive(Bool::From(true));
        StartPieceSpriteFade(this, completionSprite, true, kHeroCompletionFadeSeconds);
    }
    // Played without the hero's object, unlike the action and handover sounds, so the calls that
    // stop sounds on the hero are not aimed at it.
    WorldPlaySfx(HeroText(kHeroSfxLevelCompleted));
}

// Undoes OnLevelCompleted by giving back control, leaving the pose and fading the sprite out. It
// does not check for a completed level: each SequenceFinished event returns control, and with no
// pose held the pose step does nothing.
void Hero::OnSequenceFinished()
{
    SetControl(Bool::From(true));
    LeaveActionPose();
    if (HeroLive(completionSprite))
        StartPieceSpriteFade(this, completionSprite, false, kHeroCompletionFadeSeconds);
}

// --- Registration ---

namespace
{
// The order of the two functions is the slot order of the listener interface.
const EventListenerVTable kHeroAsListener = {&Hero::HandleEvent, &Hero::GetEventTypes};
}

QUARN_DEFINE_MANAGED_TYPE(Hero)
{
    using namespace gamecore;
    typedef Hero H;
    const uint32_t kScene = kFieldAttrPublic;
    // For parts that Awake and OnEnable find at run time; they are kept out of the serialized
    // data, unlike the public scene fields.
    const uint32_t kFound = kFieldAttrPrivate | kFieldAttrNotSerialized;
    builder.Name("", "Hero").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Constructor(&H::Construct);
    builder.Field("mirrorTransform", &H::mirrorTransform, kScene).Field("completionSprite", &H::completionSprite, kScene);
    builder.Field("sortingBase", &H::sortingBase, kScene).Field("controlEnabled", &H::controlEnabled, kScene);
    builder.Field("selectable", &H::selectable, kScene).Field("actionAllowed", &H::actionAllowed, kScene);
    builder.Field("enteredAtGate", &H::enteredAtGate, kScene);
    builder.Field("spriteDriver", &H::spriteDriver, kFound).Field("piece", &H::piece, kFound);
    builder.Field("touchTarget", &H::touchTarget, kFound).Field("actionActive", &H::actionActive);
    builder.Field("handoverCarrier", &H::handoverCarrier, kScene).Field("poseHeld", &H::poseHeld);
    builder.Field("locked", &H::locked, kScene).Field("handoverState", &H::handoverState);
    builder.Field("motor", &H::motor, kFound).Field("rigDriver", &H::rigDriver, kFound);
    // Provides the per-class storage that HandleEvent reads through StaticsOf.
    builder.Statics<WorldEventStatics>();
    builder.StaticField("eventCases", &WorldEventStatics::eventCases);
    builder.Implements<EventListener>(&kHeroAsListener);
    // The engine finds these messages by their registered names, so the strings must stay as they
    // are even though the methods are private.
    builder.Method("Awake", &H::Awake, kGamePrivate).Method("OnEnable", &H::OnEnable, kGamePrivate);
    builder.Method("OnDisable", &H::OnDisable, kGamePrivate).Method("Start", &H::Start, kGamePrivate);
    builder.Method("OnDestroy", &H::OnDestroy, kGamePrivate).Method("OnTriggerEnter2D", &H::OnTriggerEnter2D, kGamePrivate);
    builder.Method("SetControl", &H::SetControl, kGamePublic).Method("SetPointerInput", &H::SetPointerInput, kGamePublic);
    builder.Method("StopMotor", &H::StopMotor, kGamePublic).Method("MoveTo", &H::MoveTo, kGamePublic);
    builder.Method("WalkTo", &H::WalkTo, kGamePublic).Method("StepForward", &H::StepForward, kGamePublic);
    builder.Method("StepForwardDefault", &H::StepForwardDefault, kGamePublic).Method("WalkOffset", &H::WalkOffset, kGamePublic);
    builder.Method("PlaceAt", &H::PlaceAt, kGamePublic).Method("SnapTo", &H::SnapTo, kGamePublic);
    builder.Method("IsFacingRight", &H::IsFacingRight, kGamePublic).Method("HasControl", &H::HasControl, kGamePublic);
    builder.Method("IsActionActive", &H::IsActionActive, kGamePublic).Method("IsHandoverIdle", &H::IsHandoverIdle, kGamePublic);
    builder.Method("IsWalking", &H::IsWalking, kGamePublic).Method("IsOnZoneLayer", &H::IsOnZoneLayer, kGamePublic);
    builder.Method("GetMotor", &H::GetMotor, kGamePublic).Method("GetPiece", &H::GetPiece, kGamePublic);
    builder.Method("GetSpriteDriver", &H::GetSpriteDriver, kGamePublic).Method("GetRigDriver", &H::GetRigDriver, kGamePublic);
    builder.Method("GetPieceTokenCount", &H::GetPieceTokenCount, kGamePublic);
    builder.Method("GetPieceSpecial", &H::GetPieceSpecial, kGamePublic);
    builder.Method("GetPieceTransform", &H::GetPieceTransform, kGamePublic);
    builder.Method("SetSortingBase", &H::SetSortingBase, kGamePublic).Method("SetSelectable", &H::SetSelectable, kGamePublic);
    builder.Method("SetActionAllowed", &H::SetActionAllowed, kGamePublic).Method("ReleaseTouch", &H::ReleaseTouch, kGamePublic);
    builder.Method("ClearPiecePending", &H::ClearPiecePending, kGamePublic);
    builder.Method("ApplyPieceSorting", &H::ApplyPieceSorting, kGamePublic).Method("ApplyPieceAlpha", &H::ApplyPieceAlpha, kGamePublic);
    builder.Method("SetTint", &H::SetTint, kGamePublic).Method("Hide", &H::Hide, kGamePublic);
    builder.Method("SetHintHighlight", &H::SetHintHighlight, kGamePublic);
    builder.Method("PlayWalkPose", &H::PlayWalkPose, kGamePublic).Method("PlayIdlePose", &H::PlayIdlePose, kGamePublic);
    builder.Method("PlayTurnPose", &H::PlayTurnPose, kGamePublic).Method("EnterActionPose", &H::EnterActionPose, kGamePublic);
    builder.Method("LeaveActionPose", &H::LeaveActionPose, kGamePublic).Method("PlayPoseA", &H::PlayPoseA, kGamePublic);
    builder.Method("PlayPoseB", &H::PlayPoseB, kGamePublic).Method("PlayRigPoseC", &H::PlayRigPoseC, kGamePublic);
    builder.Method("PlayRigPoseD", &H::PlayRigPoseD, kGamePublic).Method("PieceFollowersOn", &H::PieceFollowersOn, kGamePublic);
    builder.Method("OnTurnComplete", &H::OnTurnComplete, kGamePublic).Method("FlipFacing", &H::FlipFacing, kGamePublic);
    builder.Method("OnTouchPressed", &H::OnTouchPressed, kGamePrivate).Method("OnTouchReleased", &H::OnTouchReleased, kGamePrivate);
    builder.Method("OnTouchRepeated", &H::OnTouchRepeated, kGamePrivate);
    builder.Method("OnOtherTargetPressed", &H::OnOtherTargetPressed, kGamePrivate);
    builder.Method("PickPiece", &H::PickPiece, kGamePublic).Method("CanGiveTo", &H::CanGiveTo, kGamePublic);
    builder.Method("StartAction", &H::StartAction, kGamePublic).Method("EndAction", &H::EndAction, kGamePublic);
    builder.Method("AbortAction", &H::AbortAction, kGamePublic).Method("StartHandover", &H::StartHandover, kGamePublic);
    builder.Method("OnHandoverAnimationDone", &H::OnHandoverAnimationDone, kGamePublic);
    builder.Method("EndHandover", &H::EndHandover, kGamePublic).Method("AbortHandover", &H::AbortHandover, kGamePublic);
    builder.Method("OnLevelCompleted", &H::OnLevelCompleted, kGamePublic);
    builder.Method("OnSequenceFinished", &H::OnSequenceFinished, kGamePublic);
}

void AddHeroClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<Hero>();
}

void InstallHeroEntries(GameWorldServices& table)
{
    // Fills in the hero's entries alone and leaves the table's other members as the caller set
    // them.
    table.findHero = &HeroEntryFindHero;
    table.heroPlaceAt = &HeroEntryPlaceAt;
    table.heroClearCarried = &HeroEntryClearCarried;
    table.heroCarryStateCode = &HeroEntryCarryStateCode;
    table.heroCarriedCount = &HeroEntryCarriedCount;
    table.heroItemHolder = &HeroEntryItemHolder;
    table.heroScriptedMove = &HeroEntryScriptedMove;
    table.heroMotorMoving = &HeroEntryMotorMoving;
    table.heroSetControl = &HeroEntrySetControl;
    table.heroSetPointerInput = &HeroEntrySetPointerInput;
    table.heroStopMotor = &HeroEntryStopMotor;
    table.heroSetHintHighlight = &HeroEntrySetHintHighlight;
    table.heroTurnComplete = &HeroEntryTurnComplete;
    table.heroMotorSpeed = &HeroEntryMotorSpeed;
}

// --- The parts' tables ---

namespace
{
// Both start as null, which the helpers above treat as parts that do nothing.
const HeroFormServices* s_HeroFormServices = nullptr;
const HeroPieceServices* s_HeroPieceServices = nullptr;
}  // namespace

// Keeps the pointer without copying the table, so the table must stay alive as long as it is
// installed. Passing null uninstalls it.
void SetHeroFormServices(const HeroFormServices* services) { s_HeroFormServices = services; }
const HeroFormServices* GetHeroFormServices() { return s_HeroFormServices; }
void SetHeroPieceServices(const HeroPieceServices* services) { s_HeroPieceServices = services; }
const HeroPieceServices* GetHeroPieceServices() { return s_HeroPieceServices; }
