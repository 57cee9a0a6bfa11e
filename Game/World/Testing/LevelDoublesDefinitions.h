// The definitions of LevelDoubles.h; included by exactly one file per
// program, after GameplayHarnessDefinitions.h.
#pragma once

#include "Game/Core/GameServices.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/Testing/LevelDoubles.h"
#include "Game/World/WorldServices.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"

// Registers the three script components as managed types and supplies the functions that let the
// world's table act on them. Constructing LevelDoubles copies the world's table, overwrites the
// level object, hero and actor flag entries, then installs the copy along with the sound and
// readiness hooks; destroying it puts the earlier pointers back. Setters write into the component
// they are given, so a test reads the outcome from its fields. The tables and saved pointers are
// single statics, so one LevelDoubles at a time may live.
QUARN_DEFINE_MANAGED_TYPE(gameplaytest::LevelObjectDouble)
{
    typedef gameplaytest::LevelObjectDouble D;
    builder.Name("GameWorldTests", "LevelObjectDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("id", &D::id).Field("isRequired", &D::isRequired).Field("isBonus", &D::isBonus);
    builder.Field("blockLevel", &D::blockLevel).Field("touchEnabled", &D::touchEnabled);
    builder.Field("colliderEnabled", &D::colliderEnabled).Field("touchable", &D::touchable);
    builder.Field("highlighted", &D::highlighted).Field("touchCalls", &D::touchCalls);
    builder.Field("colliderCalls", &D::colliderCalls).Field("highlightCalls", &D::highlightCalls);
}

QUARN_DEFINE_MANAGED_TYPE(gameplaytest::HeroDouble)
{
    typedef gameplaytest::HeroDouble H;
    builder.Name("GameWorldTests", "HeroDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("control", &H::control).Field("pointerInput", &H::pointerInput).Field("motorStops", &H::motorStops);
    builder.Field("highlighted", &H::highlighted).Field("highlightCalls", &H::highlightCalls);
}

QUARN_DEFINE_MANAGED_TYPE(gameplaytest::ActorFlagDouble)
{
    builder.Name("GameWorldTests", "ActorFlagDouble").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("isSet", &gameplaytest::ActorFlagDouble::isSet);
}

namespace gameplaytest
{
namespace
{
void AddLevelDoubleClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<LevelObjectDouble>();
    assembly.Add<HeroDouble>();
    assembly.Add<ActorFlagDouble>();
}
// The comma expression makes the call part of static initialisation, so the classes are handed
// over before main runs; the bool exists just to carry it.
const bool s_LevelDoubleClassesAdded = (AddGameplayTestClasses(&AddLevelDoubleClasses), true);

// Gives null for another type and also for a component the engine's own bool conversion reports as
// gone, even though its managed pointer is not null.
LevelObjectDouble* AsLevelObject(ManagedObject* object)
{
    LevelObjectDouble* found = mr::As<LevelObjectDouble>(object);
    return found != nullptr && QuarnEngine::Object::op_Implicit(found).IsTrue() ? found : nullptr;
}

// On false, traits is left unwritten. The position comes from the transform at each read, so an
// object moved between two reads reports its new x and y; z is dropped.
bool DoubleReadTraits(ManagedObject* object, GameLevelObjectTraits* traits)
{
    LevelObjectDouble* piece = AsLevelObject(object);
    if (piece == nullptr)
        return false;
    const QuarnEngine::Vector3 position = piece->get_transform()->get_position();
    *traits = GameLevelObjectTraits{piece->id, piece->isRequired.IsTrue(), piece->isBonus.IsTrue(), piece->blockLevel,
                                    position.x, position.y};
    return true;
}
void DoubleSetTouchEnabled(ManagedObject* object, bool enabled)
{
    if (LevelObjectDouble* piece = AsLevelObject(object))
    {
        piece->touchEnabled = Bool::From(enabled);
        // Counts calls, not changes: enabling twice leaves touchEnabled true and touchCalls at 2,
        // which lets a test spot a redundant call.
        ++piece->touchCalls;
    }
}
void DoubleSetColliderEnabled(ManagedObject* object, bool enabled)
{
    if (LevelObjectDouble* piece = AsLevelObject(object))
    {
        piece->colliderEnabled = Bool::From(enabled);
        ++piece->colliderCalls;
    }
}
void DoubleSetTouchable(ManagedObject* object, bool touchable)
{
    if (LevelObjectDouble* piece = AsLevelObject(object))
        piece->touchable = Bool::From(touchable);
}
void DoubleSetHighlight(ManagedObject* object, bool on)
{
    if (LevelObjectDouble* piece = AsLevelObject(object))
    {
        piece->highlighted = Bool::From(on);
        ++piece->highlightCalls;
    }
}
// Takes the GameObject and looks the component up on it, whereas the other level object functions
// are handed the component itself.
bool DoubleCarriesLevelObject(QuarnEngine::GameObject* object)
{
    return object != nullptr && object->GetComponent<LevelObjectDouble>() != nullptr;
}
// The hero functions check the type alone, without the liveness test of AsLevelObject; a hero of
// another type is ignored.
void DoubleHeroControl(ManagedObject* hero, bool control)
{
    if (HeroDouble* double_ = mr::As<HeroDouble>(hero))
        double_->control = Bool::From(control);
}
void DoubleHeroPointer(ManagedObject* hero, bool on)
{
    if (HeroDouble* double_ = mr::As<HeroDouble>(hero))
        double_->pointerInput = Bool::From(on);
}
void DoubleHeroStop(ManagedObject* hero)
{
    if (HeroDouble* double_ = mr::As<HeroDouble>(hero))
        ++double_->motorStops;
}
void DoubleHeroHighlight(ManagedObject* hero, bool on)
{
    if (HeroDouble* double_ = mr::As<HeroDouble>(hero))
    {
        double_->highlighted = Bool::From(on);
        ++double_->highlightCalls;
    }
}
// The return value says whether the object is a flag at all; the flag's state goes to isSet, which
// stays unwritten on false.
bool DoubleReadActorFlag(ManagedObject* object, bool* isSet)
{
    ActorFlagDouble* flag = mr::As<ActorFlagDouble>(object);
    if (flag == nullptr)
        return false;
    *isSet = flag->isSet.IsTrue();
    return true;
}

void DoublePlaySound(ManagedString* name, bool once)
{
    // Sounds are kept in call order: "click" played once is stored as "click", otherwise as "click
    // (looped)".
    LevelDoubles::Sounds().push_back(mr::StringToUtf8(name) + (once ? "" : " (looped)"));
}
bool DoubleSceneReady() { return LevelDoubles::SceneReady(); }

// Static because the table is installed by address and has to stay valid for as long as it is
// installed.
GameWorldServices s_DoubleWorld;
const GameWorldServices* s_PreviousWorld = nullptr;
const LevelFeedbackHooks s_DoubleFeedback = {&DoublePlaySound, &DoubleSceneReady, nullptr, nullptr};
const LevelFeedbackHooks* s_PreviousFeedback = nullptr;
}  // namespace

LevelDoubles::LevelDoubles()
{
    Sounds().clear();
    // Ready by default; a test that needs an unready scene sets this to false after constructing
    // the doubles.
    SceneReady() = true;
    // The copy has to come before the assignments below, which it would otherwise overwrite.
    // Entries not replaced keep the function they had in the copied table.
    s_DoubleWorld = GameWorldServiceTable();
    s_DoubleWorld.readLevelObjectTraits = &DoubleReadTraits;
    s_DoubleWorld.levelObjectSetTouchEnabled = &DoubleSetTouchEnabled;
    s_DoubleWorld.levelObjectSetColliderEnabled = &DoubleSetColliderEnabled;
    s_DoubleWorld.levelObjectSetTouchable = &DoubleSetTouchable;
    s_DoubleWorld.levelObjectSetHintHighlight = &DoubleSetHighlight;
    s_DoubleWorld.carriesLevelObject = &DoubleCarriesLevelObject;
    s_DoubleWorld.heroSetControl = &DoubleHeroControl;
    s_DoubleWorld.heroSetPointerInput = &DoubleHeroPointer;
    s_DoubleWorld.heroStopMotor = &DoubleHeroStop;
    s_DoubleWorld.heroSetHintHighlight = &DoubleHeroHighlight;
    s_DoubleWorld.readActorFlag = &DoubleReadActorFlag;
    // Read before installing, or the destructor would put the doubles' own table back.
    s_PreviousWorld = GetGameWorldServices();
    SetGameWorldServices(&s_DoubleWorld);
    s_PreviousFeedback = GetLevelFeedbackHooks();
    SetLevelFeedbackHooks(&s_DoubleFeedback);
}

// Leaves the recorded sounds and the readiness value alone, so they can still be read until the
// next construction resets them.
LevelDoubles::~LevelDoubles()
{
    SetGameWorldServices(s_PreviousWorld);
    SetLevelFeedbackHooks(s_PreviousFeedback);
}

std::vector<std::string>& LevelDoubles::Sounds()
{
    static std::vector<std::string> sounds;
    return sounds;
}

bool& LevelDoubles::SceneReady()
{
    static bool ready = true;
    return ready;
}

// Fills in the traits alone; the touch, collider and highlight fields stay as AddComponent leaves
// them. The position is held by the object's transform, where DoubleReadTraits finds it.
LevelObjectDouble* MakeLevelObject(GameplayWorld& world, const char* name, QuarnEngine::Vector2 position, int32_t id,
                                   bool required, bool bonus, int32_t blockLevel)
{
    (void)s_LevelDoubleClassesAdded;
    LevelObjectDouble* piece = world.MakeObject(name, position)->AddComponent<LevelObjectDouble>();
    piece->id = id;
    piece->isRequired = Bool::From(required);
    piece->isBonus = Bool::From(bonus);
    piece->blockLevel = blockLevel;
    return piece;
}
}  // namespace gameplaytest
