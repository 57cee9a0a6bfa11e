/*
 * Helper functions that the gate components build on, most of which check that their objects are
 * alive before touching them. The hero tests compare a collider with a tag and a layer text, which
 * are made on first use and kept in the statics of GateCheckLaterRoutine. Event data of several
 * boxed types is reduced to one int32, which is how the enter command is recognised. The walk
 * panel is reached through the interface's service table, where the table or an entry may be
 * absent. CheckLater builds a small coroutine that waits and then calls back into its host.
 */
#include "Game/World/Gates/GateSupport.h"

#include <cmath>
#include <string>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Hero/LevelController.h"
#include "Game/World/WorldFeedback.h"
#include "Game/World/WorldNames.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/ManagedAnimator.h"
#include "ScriptingAPI/ManagedCollider2D.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedPhysics2D.h"
#include "ScriptingAPI/ManagedTransform.h"

// A const pointer at namespace scope is private to its file by default; the extern declarations in
// the header are what let other files link to these.
const char* const kGateEnterSound = "GateEnter";
const char* const kDoorOpenSound = "DoorOpen";
const char* const kDoorCloseSound = "DoorClose";
const char* const kPortalAnimatedSound = "PortalAnimated";
const char* const kPortalOpenSound = "PortalOpen";
const char* const kPortalCloseSound = "PortalClose";
const char* const kPassageOpenSound = "PassageOpen";
const char* const kPassageNoteDefault = "PassageNote";
const char* const kSlidingDoorSound = "SlidingDoor";
const char* const kGateOpenState = "Open";
const char* const kGateClosedState = "Closed";
const char* const kPortalOpenState = "PortalOpen";
const char* const kPortalClosedState = "PortalClosed";
const char* const kGateButtonHighAnchor = "ButtonHighAnchor";
const char* const kPassageLeaveLog = "MapGatePassage: the hero left the passage";
const char* const kPassageInsideLog = "MapGatePassage: the hero stands in the passage";
const char* const kPassageOutsideLog = "MapGatePassage: the hero is not in the passage";

namespace
{
// The texts the per-frame checks compare with, made once.
struct GateSupportStatics
{
    // Filled together with heroLayer by SupportStatics; null here means that neither has been made
    // yet.
    ManagedString* heroTag;
    ManagedString* heroLayer;
};

// A coroutine written as a state machine: state 0 is not started, 1 is waiting, and -1 is
// finished.
struct GateCheckLaterRoutine : mr::Iterator
{
    GameAction* step;
    float seconds;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kGateCheckLaterTable = {{}, &GateCheckLaterRoutine::Step};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(GateCheckLaterRoutine);

namespace
{
GateSupportStatics& SupportStatics()
{
    GateSupportStatics& statics = mr::StaticsOf<GateCheckLaterRoutine, GateSupportStatics>();
    // Testing heroTag alone is enough, because both texts are set in the same block.
    if (statics.heroTag == nullptr)
    {
        statics.heroTag = mr::StringFromUtf8(worldnames::TextOf(worldnames::Tags(), "HeroTag"));
        statics.heroLayer = mr::StringFromUtf8(worldnames::TextOf(worldnames::Layers(), "HeroLayer"));
    }
    return statics;
}

// While the scene is ready, the first call yields the wait and returns true, and the second runs
// the step and returns false. If the scene is not ready at the first call, that call falls through
// and runs the step at once. Readiness is not asked again after the wait.
Bool GateCheckLaterRoutine::Step(mr::Iterator* self)
{
    GateCheckLaterRoutine* routine = static_cast<GateCheckLaterRoutine*>(self);
    switch (routine->state)
    {
    case 0:
        if (gates::Ready())
        {
            routine->current = quarnapi::NewWaitForSeconds(routine->seconds);
            routine->state = 1;
            return Bool::From(true);
        }
        [[fallthrough]];
    case 1:
        // Marked finished before the step runs, so a further call to Step lands in the default
        // case and cannot run the step twice.
        routine->state = -1;
        routine->current = nullptr;
        if (routine->step != nullptr)
            routine->step->Invoke();
        return Bool::From(false);
    default:
        return Bool::From(false);
    }
}

// The whole text must be one number, with spaces or tabs allowed only around it: " -12 " gives
// -12, while "12a" and "1 2" fail. On failure value is left untouched.
bool ParseDecimalInt(const std::string& text, int32_t& value)
{
    size_t i = 0, end = text.size();
    while (i < end && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    bool negative = false;
    // The index moves past either sign, but only a minus sets negative.
    if (i < end && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Reached by an empty text, by blanks only and by a sign with no digits.
    if (i == end)
        return false;
    int64_t number = 0;
    for (; i < end; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + (text[i] - '0');
        // Checking after each digit keeps number small enough that the next multiplication by ten
        // cannot overflow int64, however long the text is. 2147483648 itself must pass here,
        // because it is the magnitude of the lowest int32.
        if (number > 2147483648LL)
            return false;
    }
    number = negative ? -number : number;
    // Only +2147483648 is stopped here: "-2147483648" is accepted and "2147483648" is not.
    if (number > INT32_MAX)
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

// A number outside int32 (or not a number) reads as 0, as a broken key code would.
int32_t ClampedInt(double value)
{
    // The test comes before the cast because converting an out-of-range double to int32 is
    // undefined. The lower limit is included and the upper one is not: 2147483647.5 passes and is
    // cut to 2147483647.
    if (!std::isfinite(value) || value >= 2147483648.0 || value < -2147483648.0)
        return 0;
    return static_cast<int32_t>(value);
}

// Matches the exact boxed class and converts nothing; on a mismatch value keeps what it had.
// EventInt has already turned null away.
template<class T>
bool Unboxed(ManagedObject* data, T& value)
{
    if (mr::ObjectGetClass(data) != mr::ClassOf<T>())
        return false;
    value = *static_cast<T*>(mr::ObjectUnbox(data));
    return true;
}
}  // namespace

namespace gates
{
ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }

// Callers also rely on this to turn away null, as LevelHero does after a failed cast.
bool Live(ManagedObject* object) { return LevelObjectAlive(object); }

bool Ready() { return GameFlow::Settings()->IsFirstScene().IsTrue(); }

bool IsHeroSolid(QuarnEngine::Collider2D* other)
{
    return Live(other) && !other->get_isTrigger().IsTrue() && other->CompareTag(SupportStatics().heroTag).IsTrue();
}

bool IsHeroTrigger(QuarnEngine::Collider2D* other)
{
    // Differs from IsHeroSolid only in the trigger flag, so a live collider with the hero tag
    // passes exactly one of the two.
    return Live(other) && other->get_isTrigger().IsTrue() && other->CompareTag(SupportStatics().heroTag).IsTrue();
}

QuarnEngine::Collider2D* HeroInArea(QuarnEngine::Component* gate, QuarnEngine::BoxCollider2D* area)
{
    if (!Live(gate) || !Live(area))
        return nullptr;
    const QuarnEngine::Vector3 at = gate->get_transform()->get_position();
    const QuarnEngine::Vector2 offset = area->get_offset();
    const QuarnEngine::Vector2 size = area->get_size();
    // With the gate at (10, 2), offset (0, 1) and size (4, 6), the centre is (10, 3), the half
    // size is (2, 3) and the corners are (8, 0) and (12, 6).
    const float cx = at.x + offset.x, cy = at.y + offset.y;
    const float hx = size.x * 0.5f, hy = size.y * 0.5f;
    const int32_t layer = QuarnEngine::LayerMask::NameToLayer(SupportStatics().heroLayer);
    // Layer 8 gives the mask 256. A layer number outside 0 to 31 would make the shift undefined,
    // so it gives 0, a mask that names no layer.
    const int32_t mask = layer >= 0 && layer < 32 ? static_cast<int32_t>(1u << layer) : 0;
    return QuarnEngine::Physics2D::OverlapArea(QuarnEngine::Vector2(cx - hx, cy - hy), QuarnEngine::Vector2(cx + hx, cy + hy), mask);
}

// Tries one boxed type after another, since Unboxed accepts only an exact match. Wide and floating
// values go through ClampedInt, so one that does not fit becomes 0 and is not wrapped.
int32_t EventInt(ManagedObject* data)
{
    if (data == nullptr)
        return 0;
    int32_t i32 = 0;
    int64_t i64 = 0;
    int16_t i16 = 0;
    uint8_t u8 = 0;
    uint32_t u32 = 0;
    float f32 = 0.0f;
    double f64 = 0.0;
    if (Unboxed(data, i32))
        return i32;
    if (Unboxed(data, i64))
        return ClampedInt(static_cast<double>(i64));
    if (Unboxed(data, u32))
        return ClampedInt(static_cast<double>(u32));
    // Every int16 and uint8 value fits in int32, so these two need no range check.
    if (Unboxed(data, i16))
        return i16;
    if (Unboxed(data, u8))
        return u8;
    // The fraction is dropped towards zero: 101.9 reads as 101.
    if (Unboxed(data, f32))
        return ClampedInt(f32);
    if (Unboxed(data, f64))
        return ClampedInt(f64);
    if (mr::ObjectGetClass(data) == mr::ClassOf<ManagedString>())
    {
        int32_t parsed = 0;
        return ParseDecimalInt(mr::StringToUtf8(static_cast<ManagedString*>(data)), parsed) ? parsed : 0;
    }
    return 0;
}

// Because the data goes through EventInt, a boxed 101.0 or the text "101" counts as the command
// too.
bool IsEnterCommand(GameEvent* event)
{
    return event != nullptr && EventInt(event->GetData()) == kGateEnterKeyCode;
}

Hero* LevelHero()
{
    Hero* hero = mr::As<Hero>(LevelController::Instance()->GetHero());
    return Live(hero) ? hero : nullptr;
}

ManagedObject* WalkPanel(QuarnEngine::Component* gate)
{
    const GameUiServices* ui = GetGameUiServices();
    if (!Live(gate) || ui == nullptr || ui->findGateWalkPanel == nullptr)
        return nullptr;
    return ui->findGateWalkPanel(gate->get_gameObject());
}

// A panel is found only when the service table exists, so after the null test on panel only the
// playGateWalk entry still needs checking.
bool PlayWalk(QuarnEngine::Component* gate, bool entering)
{
    ManagedObject* panel = WalkPanel(gate);
    const GameUiServices* ui = GetGameUiServices();
    if (panel == nullptr || ui->playGateWalk == nullptr)
        return false;
    ui->playGateWalk(panel, entering);
    return true;
}

// Accepts a null panel, so the result of WalkPanel can be passed straight in.
void SetWalkCallback(ManagedObject* panel, GameAction* callback)
{
    const GameUiServices* ui = GetGameUiServices();
    if (panel != nullptr && ui != nullptr && ui->setGateWalkCallback != nullptr)
        ui->setGateWalkCallback(panel, callback);
}

void PlaySound(const char* name) { WorldPlaySfx(Text(name)); }
void PlaySound(ManagedString* name) { WorldPlaySfx(name); }

void PlayState(QuarnEngine::Animator* animator, const char* state)
{
    if (Live(animator))
        animator->Play(Text(state));
}

void PlayStateFromStart(QuarnEngine::Animator* animator, const char* state)
{
    if (Live(animator))
        animator->Play(Text(state), -1, 0.0f);
}

void JumpToStateEnd(QuarnEngine::Animator* animator, const char* state)
{
    // The last argument is the point within the state, 0 for its start and 1 for its end, so the
    // animator shows the finished pose without playing up to it.
    if (Live(animator))
        animator->Play(Text(state), -1, 1.0f);
}

// The host runs the coroutine, so when it is gone the action is dropped, not run early.
void StartDelayed(QuarnEngine::MonoBehaviour* host, GameAction* action, float seconds)
{
    if (Live(host))
        host->StartCoroutine(CoroutineHelpers::DelayedAction(host, action, seconds));
}

// Binds a plain function to the host, which the function receives as its argument when the action
// is invoked.
GameAction* Action(QuarnEngine::MonoBehaviour* host, void (*entry)(QuarnEngine::MonoBehaviour*))
{
    return mr::DelegateFromFunction<GameAction>(host, entry);
}

// Only builds the routine; nothing waits or runs until the caller starts it as a coroutine. The
// ready flag is therefore read at the first step, not here.
System::Collections::IEnumerator* CheckLater(QuarnEngine::MonoBehaviour* host, void (*step)(QuarnEngine::MonoBehaviour*),
                                             float seconds)
{
    GateCheckLaterRoutine* routine = mr::New<GateCheckLaterRoutine>();
    routine->step = Action(host, step);
    routine->seconds = seconds;
    return reinterpret_cast<System::Collections::IEnumerator*>(routine);
}

void SetObjectActive(QuarnEngine::Component* component, bool active)
{
    if (Live(component))
        component->get_gameObject()->SetActive(Bool::From(active));
}
}  // namespace gates

QUARN_DEFINE_MANAGED_TYPE(GateCheckLaterRoutine)
{
    builder.Name("", "<CheckLater>c__GateIterator0").Base<mr::Iterator>().VTable(&kGateCheckLaterTable);
    builder.Field("step", &GateCheckLaterRoutine::step).Field("seconds", &GateCheckLaterRoutine::seconds);
    // SupportStatics depends on this entry, as it keeps the hero texts under this type.
    builder.Statics<GateSupportStatics>();
    builder.StaticField("heroTag", &GateSupportStatics::heroTag).StaticField("heroLayer", &GateSupportStatics::heroLayer);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

void AddGateSupportClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<GateCheckLaterRoutine>();
}
