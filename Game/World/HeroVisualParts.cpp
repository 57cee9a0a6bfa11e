/*
 * Lets the hero and the world drive the visual components through plain function tables, with
 * parts passed as base-type pointers and cast back here. VisualHeroFormServices hands out one
 * constant table of twelve functions, while InstallCarrierEntries writes six more into a table the
 * caller owns. The part being driven is checked for class and life first, so a wrong or destroyed
 * one turns the call into nothing, or into a null or false result. In a handover the take stores
 * the completion on the carrier, whose drop later invokes it, and a confirm or a cancel follows.
 */
#include "Game/World/HeroVisualParts.h"

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenSupport.h"
#include "Game/Visuals/AnimatorStateFollower.h"
#include "Game/Visuals/HeroForms.h"
#include "Game/Visuals/SpriteStateSwitcher.h"
#include "Game/World/Hero/HeroParts.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Pieces/TouchDragObject.h"
#include "Game/World/Pieces/WorldTouchController.h"
#include "ScriptingAPI/ManagedGameObject.h"

namespace
{
// Casts first and then asks whether the component still lives, since a managed object can outlast
// the component it stood for. Callers need only one null test for a wrong class and a destroyed
// part alike.
template<class T>
T* Live(ManagedObject* object)
{
    T* typed = mr::As<T>(object);
    return tweensupport::IsAlive(typed) ? typed : nullptr;
}

// --- The forms ---

ManagedObject* FindSpriteForm(QuarnEngine::GameObject* heroObject)
{
    return tweensupport::IsAlive(heroObject) ? heroObject->FindComponentInChildren<RendererBlinkOnEvent>() : nullptr;
}

// A pose without a case here leaves the sprite playing what it already plays. An action's end
// therefore shows on the sprite only through kHeroPoseNeutral, while the skeleton answers
// kHeroPoseActionEnd.
void SpriteFormPlay(ManagedObject* object, int32_t pose)
{
    RendererBlinkOnEvent* form = Live<RendererBlinkOnEvent>(object);
    if (form == nullptr)
        return;
    switch (pose)
    {
    case kHeroPoseWalk:
        form->PlayWalk();
        break;
    case kHeroPoseIdle:
        form->PlayIdle();
        break;
    case kHeroPoseTurn:
        form->PlayOnce();
        break;
    case kHeroPoseActionStart:
        form->PlayPoseA();
        break;
    case kHeroPoseNeutral:
        form->PlayPoseEnd();
        break;
    case kHeroPoseHandoverStart:
        form->PlayPoseB();
        break;
    case kHeroPoseA:
        form->PlayPoseC();
        break;
    case kHeroPoseB:
        form->PlayPoseCEnd();
        break;
    default:
        break;
    }
}

void SpriteFormSetTint(ManagedObject* object, float r, float g, float b, float a)
{
    if (RendererBlinkOnEvent* form = Live<RendererBlinkOnEvent>(object))
        form->SetColor(r, g, b, a);
}

ManagedObject* FindSkeletonForm(QuarnEngine::GameObject* rigObject)
{
    return tweensupport::IsAlive(rigObject) ? rigObject->GetComponent<RigAnimationDriver>() : nullptr;
}

void SkeletonFormPlay(ManagedObject* object, int32_t pose)
{
    RigAnimationDriver* form = Live<RigAnimationDriver>(object);
    if (form == nullptr)
        return;
    switch (pose)
    {
    case kHeroPoseWalk:
        form->PlayWalk();
        break;
    case kHeroPoseIdle:
        form->PlayIdle();
        break;
    case kHeroPoseTurn:
        form->PlayOnce();
        break;
    case kHeroPoseActionStart:
        form->BeginPoseA();
        break;
    case kHeroPoseActionEnd:
        form->EndPoseA();
        break;
    case kHeroPoseHandoverStart:
        form->BeginPoseB();
        break;
    case kHeroPoseHandoverEnd:
        form->EndPoseB();
        break;
    case kHeroPoseA:
        form->BeginPoseC();
        break;
    case kHeroPoseB:
        form->EndPoseC();
        break;
    case kHeroPoseC:
        form->BeginPoseD();
        break;
    case kHeroPoseD:
        form->EndPoseD();
        break;
    // kHeroPoseNeutral ends up here: the skeleton leaves an action through EndPoseA and has no
    // neutral operation of its own.
    default:
        break;
    }
}

void SkeletonFormSetTint(ManagedObject* object, float r, float g, float b, float a)
{
    if (RigAnimationDriver* form = Live<RigAnimationDriver>(object))
        form->SetColor(r, g, b, a);
}

// On false the caller's color is left untouched. A live driver is not enough, because its color
// counts only once it has a skeleton.
bool SkeletonFormColor(ManagedObject* object, QuarnEngine::Color* color)
{
    RigAnimationDriver* form = Live<RigAnimationDriver>(object);
    if (form == nullptr || !form->HasSkeleton().IsTrue())
        return false;
    *color = form->GetColor();
    return true;
}

// --- The carrier ---

void InvokeHeroAction(GameAction* action, QuarnEngine::Vector3) { action->Invoke(); }

void CarrierTake(QuarnEngine::Component* object, QuarnEngine::Component* token, GameAction* onDone)
{
    AnimatorStateFollower* carrier = Live<AnimatorStateFollower>(object);
    if (carrier == nullptr)
        return;
    // Set before Take, so the callback is in place when the take begins. The delegate binds onDone
    // as the first argument of InvokeHeroAction, which drops the position it also receives. A null
    // onDone clears the callback of an earlier handover.
    carrier->dropCallback = onDone != nullptr ? mr::DelegateFromFunction<CarrierDropHandler>(onDone, &InvokeHeroAction) : nullptr;
    carrier->Take(mr::As<SpriteStateSwitcher>(token));
}

void CarrierReverse(QuarnEngine::Component* object)
{
    if (AnimatorStateFollower* carrier = Live<AnimatorStateFollower>(object))
        carrier->Reverse();
}

void CarrierConfirm(QuarnEngine::Component* object)
{
    if (AnimatorStateFollower* carrier = Live<AnimatorStateFollower>(object))
        carrier->Confirm();
}

void CarrierCancel(QuarnEngine::Component* object)
{
    if (AnimatorStateFollower* carrier = Live<AnimatorStateFollower>(object))
        carrier->Cancel();
}

void SkeletonFormReturnToIdle(ManagedObject* object)
{
    if (RigAnimationDriver* form = Live<RigAnimationDriver>(object))
        form->ReturnToIdle();
}

// Filled by position, so the order must follow the fields of HeroFormServices. CarrierReverse,
// CarrierConfirm and CarrierCancel share one signature, and swapping them would still compile.
const HeroFormServices kVisualHeroForms = {&FindSpriteForm,    &SpriteFormPlay,   &SpriteFormSetTint, &FindSkeletonForm,
                                           &SkeletonFormPlay,  &SkeletonFormSetTint, &SkeletonFormColor, &CarrierTake,
                                           &CarrierReverse,    &CarrierConfirm,   &CarrierCancel,     &SkeletonFormReturnToIdle};

// --- The carrier's world entries ---

ManagedObject* CarrierSetCreatedAtRunTime(QuarnEngine::GameObject* object)
{
    WorldTouchController* item = tweensupport::IsAlive(object) ? object->GetComponent<WorldTouchController>() : nullptr;
    if (item != nullptr)
        item->SetCreatedAtRunTime(Bool::From(true));
    // Null tells the caller that the object is gone or carries no WorldTouchController; otherwise
    // this is the item, already marked.
    return item;
}

// The level item and the component that makes it rise are different components of one game object,
// so the way goes from any live component through its object to the TouchDragObject beside it.
TouchDragObject* RisingHolderOf(ManagedObject* levelObject)
{
    QuarnEngine::Component* component = Live<QuarnEngine::Component>(levelObject);
    return component != nullptr ? component->get_gameObject()->GetComponent<TouchDragObject>() : nullptr;
}

void CarrierStartRise(ManagedObject* levelObject)
{
    if (TouchDragObject* holder = RisingHolderOf(levelObject))
        holder->StartRise();
}

void CarrierStopRise(ManagedObject* levelObject)
{
    if (TouchDragObject* holder = RisingHolderOf(levelObject))
        holder->StopRise();
}

void CarrierFadeOutAndExpire(ManagedObject* levelObject)
{
    if (TouchDragObject* holder = RisingHolderOf(levelObject))
        holder->FadeOutAndExpire();
}

// Only hands out a number; the item gets it, and enters the level's list, in
// CarrierRegisterLevelObject.
int32_t CarrierNextObjectId() { return LevelController::Instance()->NextObjectId(); }

void CarrierRegisterLevelObject(ManagedObject* levelObject, int32_t id)
{
    WorldTouchController* item = Live<WorldTouchController>(levelObject);
    if (item == nullptr)
        return;
    // The id is written first, so the controller receives an item that already carries the id it
    // is looked up by.
    item->id = id;
    LevelController::Instance()->RegisterLevelObject(item);
}
}  // namespace

const HeroFormServices& VisualHeroFormServices() { return kVisualHeroForms; }

// Writes these six entries and leaves the rest of the table as it was, so it can run on a table
// that is already partly filled.
void InstallCarrierEntries(GameWorldServices& table)
{
    table.setCreatedAtRunTime = &CarrierSetCreatedAtRunTime;
    table.startRise = &CarrierStartRise;
    table.stopRise = &CarrierStopRise;
    table.fadeOutAndExpire = &CarrierFadeOutAndExpire;
    table.nextObjectId = &CarrierNextObjectId;
    table.registerLevelObject = &CarrierRegisterLevelObject;
}
