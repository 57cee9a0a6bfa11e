/*
 * Runs tweens as components driven by argument tables. A starter normalizes a table, marks its
 * kind, puts it in the shared registry and adds a TweenEngine, whose Awake finds the table again
 * by its target and copies it into fields. The Start coroutine waits out a delay; BeginCycle then
 * settles conflicts and prepares values. Update or FixedUpdate steps until the progress reaches
 * its end, and FinishCycle applies the last value and loops or ends. A table must be registered
 * before its component is added. Stopping, pausing, resuming and counting go through the registry
 * or an object's components.
 */
#include "Game/Tween/TweenEngine.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenRigidBody.h"
#include "Game/Tween/TweenSupport.h"
#include "Kits/BaseLib/Guid.h"
#include "Kits/BaseLib/ValueText.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Application.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/ManagedAudioSource.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Hashtable;
using QuarnEngine::GameObject;
using QuarnEngine::Vector3;
typedef System::Collections::Generic::List<Hashtable*> TweenTableList;
using namespace tweensupport;

namespace
{
// The registry lives in the class's statics (a root of the collector).
struct TweenEngineStatics
{
    // Null until the first call of Registry(), which creates the list.
    TweenTableList* registry;
    GameObject* screenFade;
};

// Coroutines are started and stopped by these names, and the registration at the end binds the
// methods under the same constants. A name changed in one place alone would no longer find its
// method.
const char* const kTweenDelayRoutine = "TweenDelay";
const char* const kTweenCycleRoutine = "TweenCycle";

char16_t LowerAscii(char16_t c)
{
    // Only A to Z change; other letters stay as they are, so the result does not depend on a
    // language setting.
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

ManagedString* LowerText(ManagedString* text)
{
    const int32_t length = text->length;
    // Works on a native copy, so the string passed in keeps its text.
    std::u16string lowered(text->Chars(), text->Chars() + length);
    for (char16_t& c : lowered)
        c = LowerAscii(c);
    return mr::StringFromUtf16(lowered.data(), length);
}

// A float under a key: absent gives the fallback; anything but a boxed
// float raises InvalidCastException.
float ArgFloat(Hashtable* args, const char* key, float fallback)
{
    // A boxed int or double would raise here, which is why the starters run NormalizeArgs before
    // the table is read.
    ManagedObject* value = args->get_Item(Key(key));
    return value != nullptr ? Unbox<float>(value) : fallback;
}

Bool ArgBool(Hashtable* args, const char* key, Bool fallback)
{
    ManagedObject* value = args->get_Item(Key(key));
    return value != nullptr ? Unbox<Bool>(value) : fallback;
}

ManagedString* ArgText(Hashtable* args, const char* key)
{
    ManagedObject* value = args->get_Item(Key(key));
    // Null stands for an absent key and is passed on; a value that is present but not text raises.
    if (value != nullptr && !IsText(value))
        mr::RaiseInvalidCast();
    return static_cast<ManagedString*>(value);
}

// An enumerated key: absent gives the default; a value of the enum's type is
// taken; a text naming a member (any case) gives the member; anything else
// warns and gives the fallback.
template<class E>
E ArgEnum(Hashtable* args, const char* key, E defaultValue, E fallback)
{
    ManagedObject* value = args->get_Item(Key(key));
    if (value == nullptr)
        return defaultValue;
    if (IsBoxed<E>(value))
        return *static_cast<E*>(mr::ObjectUnbox(value));
    int64_t parsed = 0;
    // The true asks for a match in any case. A plain number is not accepted: an int 5 has become
    // the float 5 in NormalizeArgs and ends in the warning below.
    if (IsText(value) && baselib::EnumTryParseName(mr::ClassOf<E>(), static_cast<ManagedString*>(value), true, parsed))
        return static_cast<E>(parsed);
    ReportWarning(std::string("TweenEngine: the value of '") + key + "' is not a member of " + mr::ClassOf<E>()->name +
                  "; the default applies.");
    return fallback;
}

GameObject* AsGameObject(ManagedObject* value)
{
    // Null passes through, so callers that need an object check for it themselves.
    if (value != nullptr && mr::IsInstance(value, mr::ClassOf<GameObject>()) == nullptr)
        mr::RaiseInvalidCast();
    return static_cast<GameObject*>(value);
}

// --- The callback keys: the key, its receiver key and its argument key ---

struct CallbackKeys
{
    ManagedString* key;
    ManagedString* receiver;
    ManagedString* argument;
};

CallbackKeys KeysOf(const char* key)
{
    // The map compares the addresses of the keys, not their text. Pass the key constants: a buffer
    // reused for another text would get the strings built for its first one.
    static std::unordered_map<const char*, CallbackKeys> s_Callbacks;
    auto found = s_Callbacks.find(key);
    if (found != s_Callbacks.end())
        return found->second;
    const CallbackKeys keys = {Key(key), TweenText(std::string(key) + kTweenTargetSuffix),
                               TweenText(std::string(key) + kTweenCallbackArgSuffix)};
    s_Callbacks.emplace(key, keys);
    return keys;
}

// --- Coroutines ---

struct TweenStartSteps : mr::Iterator
{
    TweenEngine* tween;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kTweenStartStepsTable = {{}, &TweenStartSteps::Step};

struct TweenDelaySteps : mr::Iterator
{
    TweenEngine* tween;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kTweenDelayStepsTable = {{}, &TweenDelaySteps::Step};

struct TweenCycleSteps : mr::Iterator
{
    TweenEngine* tween;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kTweenCycleStepsTable = {{}, &TweenCycleSteps::Step};

// Ends an iterator: state -1 makes later steps return false as well. It returns false itself so
// that a step can return its result directly.
Bool Finish(mr::Iterator* self)
{
    self->state = -1;
    self->current = nullptr;
    return Bool::From(false);
}

Bool TweenStartSteps::Step(mr::Iterator* self)
{
    TweenStartSteps* steps = static_cast<TweenStartSteps*>(self);
    TweenEngine* tween = steps->tween;
    switch (steps->state)
    {
    case 0:
        if (tween->delay > 0.0f)
        {
            // Yields on the delay as a coroutine of its own, started by name, because a pause has
            // to be able to stop the wait by that name.
            steps->current = tween->StartCoroutine(Key(kTweenDelayRoutine));
            steps->state = 1;
            return Bool::From(true);
        }
        // The iterator is marked finished before BeginCycle sends callbacks, so it cannot begin
        // the cycle a second time.
        Finish(self);
        tween->BeginCycle();
        return Bool::From(false);
    case 1:
        Finish(self);
        tween->BeginCycle();
        return Bool::From(false);
    default:
        return Finish(self);
    }
}

Bool TweenDelaySteps::Step(mr::Iterator* self)
{
    TweenDelaySteps* steps = static_cast<TweenDelaySteps*>(self);
    TweenEngine* tween = steps->tween;
    switch (steps->state)
    {
    case 0:
        // A pause subtracts the time since this mark to find how much of the delay remains.
        tween->waitBegan = QuarnEngine::Time::get_time();
        steps->current = quarnapi::NewWaitForSeconds(tween->delay);
        steps->state = 1;
        return Bool::From(true);
    case 1:
        Finish(self);
        // Set by OnEnable when a paused delay is taken up again; this routine then begins the
        // cycle itself. On a normal start the flag is false and TweenStartSteps goes on to begin
        // it.
        if (tween->resumeStarts.IsTrue())
        {
            tween->resumeStarts = Bool::From(false);
            tween->BeginCycle();
        }
        return Bool::From(false);
    default:
        return Finish(self);
    }
}

Bool TweenCycleSteps::Step(mr::Iterator* self)
{
    TweenCycleSteps* steps = static_cast<TweenCycleSteps*>(self);
    TweenEngine* tween = steps->tween;
    // The delay is waited again before each repeat. Without one the step falls through and the
    // next cycle begins at once.
    if (steps->state == 0 && tween->delay > 0.0f)
    {
        tween->waitBegan = QuarnEngine::Time::get_time();
        steps->current = quarnapi::NewWaitForSeconds(tween->delay);
        steps->state = 1;
        return Bool::From(true);
    }
    if (steps->state < 0)
        return Finish(self);
    Finish(self);
    // Tells BeginCycle to skip conflicts and preparation, so repeats keep the values prepared for
    // the first cycle.
    tween->restarting = Bool::From(true);
    tween->BeginCycle();
    return Bool::From(false);
}

template<class S>
System::Collections::IEnumerator* NewSteps(TweenEngine* tween)
{
    // The step functions expect state 0 on their first call.
    S* steps = mr::New<S>();
    steps->tween = tween;
    return reinterpret_cast<System::Collections::IEnumerator*>(steps);
}

// --- One object's tweens ---

enum TweenAction
{
    kTweenStop,
    kTweenPause,
    kTweenResume,
};

void ActOnTween(TweenEngine* tween, TweenAction action)
{
    switch (action)
    {
    case kTweenStop:
        tween->EndTween();
        break;
    case kTweenPause:
        if (tween->delay > 0.0f)
        {
            // For a pause during the wait this leaves the rest: a delay of 2 begun at time 10 and
            // paused at 10.5 becomes 1.5, which OnEnable waits out later.
            tween->delay -= QuarnEngine::Time::get_time() - tween->waitBegan;
            tween->StopCoroutine(Key(kTweenDelayRoutine));
        }
        // Marked before disabling; OnEnable acts on this flag and would ignore a tween that was
        // disabled in some other way.
        tween->paused = Bool::From(true);
        tween->set_enabled(Bool::From(false));
        break;
    case kTweenResume:
        // Enabling is all that is done here; OnEnable clears the paused flag and restarts a
        // remaining delay.
        tween->set_enabled(Bool::From(true));
        break;
    }
}

// prefix and name null: every tween.
void ActOnObject(GameObject* target, TweenAction action, ManagedString* prefix, ManagedString* name, bool withChildren)
{
    mr::CheckNull(target);
    // The loop runs over an array of the components, so the registry removals made by EndTween do
    // not disturb it.
    ManagedArrayOf<TweenEngine*>* tweens = target->GetComponents<TweenEngine>();
    for (int32_t i = 0; i < tweens->length; ++i)
    {
        TweenEngine* tween = tweens->Data()[i];
        // Prefix and name are independent filters, and a tween has to pass each one that is given.
        if (prefix != nullptr && !TweenEngine::KindMatches(tween->kind, tween->subkind, prefix))
            continue;
        if (name != nullptr && !TextEquals(tween->name, name))
            continue;
        ActOnTween(tween, action);
    }
    if (!withChildren)
        return;
    QuarnEngine::Transform* transform = target->get_transform();
    const int32_t children = transform->get_childCount();
    // Passes true on, so the action reaches the whole hierarchy below the target, not just its
    // direct children.
    for (int32_t i = 0; i < children; ++i)
        ActOnObject(transform->GetChild(i)->get_gameObject(), action, prefix, name, true);
}

GameObject* RegistryTarget(Hashtable* table)
{
    return AsGameObject(table->get_Item(Key(kTweenKeyTarget)));
}

// The targets of the registry as it is now, in its order; each is skipped
// when it is gone by the time its turn comes.
void ActOnRegistry(TweenAction action, ManagedString* prefix, ManagedString* name)
{
    TweenTableList* registry = TweenEngine::Registry();
    const int32_t count = registry->size;
    // The targets are copied out first because stopping a tween removes its table, which would
    // shift the entries still to be visited.
    auto* targets = static_cast<ManagedArrayOf<GameObject*>*>(mr::ArrayNew(mr::ClassOf<GameObject>(), count));
    for (int32_t i = 0; i < count; ++i)
        targets->Data()[i] = RegistryTarget(registry->items->Data()[i]);
    for (int32_t i = 0; i < count; ++i)
    {
        if (IsAlive(targets->Data()[i]))
            ActOnObject(targets->Data()[i], action, prefix, name, false);
    }
}

// Pause and resume without a kind walk the registry itself.
void WalkRegistry(TweenAction action)
{
    TweenTableList* registry = TweenEngine::Registry();
    // Pausing and resuming take no table out, so the live list can be walked by index. Do not pass
    // kTweenStop here: its removals would make the loop skip entries.
    for (int32_t i = 0; i < registry->size; ++i)
    {
        GameObject* target = RegistryTarget(registry->items->Data()[i]);
        if (IsAlive(target))
            ActOnObject(target, action, nullptr, nullptr, false);
    }
}

void RemoveFromRegistry(Hashtable* table)
{
    TweenTableList* registry = TweenEngine::Registry();
    for (int32_t i = 0; i < registry->size; ++i)
    {
        // Compares the table object itself, not its id. When EndTween has already removed it,
        // nothing matches and the list stays as it is.
        if (registry->items->Data()[i] == table)
        {
            registry->RemoveAt(i);
            return;
        }
    }
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(TweenStartSteps);
QUARN_DECLARE_MANAGED_TYPE(TweenDelaySteps);
QUARN_DECLARE_MANAGED_TYPE(TweenCycleSteps);

// --- Argument tables ---

TweenTableList* TweenEngine::Registry()
{
    TweenEngineStatics& statics = mr::StaticsOf<TweenEngine, TweenEngineStatics>();
    if (statics.registry == nullptr)
        statics.registry = mr::New<TweenTableList>();
    return statics.registry;
}

GameObject* TweenEngine::ScreenFadeObject()
{
    return mr::StaticsOf<TweenEngine, TweenEngineStatics>().screenFade;
}

void TweenEngine::SetScreenFadeObject(GameObject* object)
{
    mr::StaticsOf<TweenEngine, TweenEngineStatics>().screenFade = object;
}

Hashtable* TweenEngine::MakeArgTable(ManagedArrayOf<ManagedObject*>* pairs)
{
    mr::CheckNull(pairs);
    // Half as many entries as there are items, since keys and values alternate: six items give
    // three pairs.
    Hashtable* table = Hashtable::New(pairs->length / 2);
    // An odd count is logged and gives null instead of a table, so callers must be ready for null.
    if (pairs->length % 2 != 0)
    {
        ReportError("TweenEngine: an argument list needs a value for every key (it has an odd number of entries).");
        return nullptr;
    }
    for (int32_t i = 0; i < pairs->length; i += 2)
        table->Add(pairs->Data()[i], pairs->Data()[i + 1]);
    return table;
}

Hashtable* TweenEngine::NormalizeArgs(Hashtable* table)
{
    mr::CheckNull(table);
    // The clone is what the loop walks, so replacing values in the original cannot upset the
    // iteration.
    Hashtable* scratch = table->Clone();
    for (int32_t i = 0; i < scratch->count; ++i)
    {
        // A null value under any key raises here, before a tween exists.
        ManagedObject* value = mr::CheckNull(scratch->ValueAt(i));
        // Whole numbers and doubles become floats, the one numeric type ArgFloat accepts: a
        // duration of 2 turns into 2.0f. Other values keep their type. The replacement is made in
        // the caller's own table.
        if (IsBoxed<int32_t>(value))
            table->set_Item(scratch->KeyAt(i), Box(static_cast<float>(*static_cast<int32_t*>(mr::ObjectUnbox(value)))));
        else if (IsBoxed<double>(value))
            table->set_Item(scratch->KeyAt(i), Box(static_cast<float>(*static_cast<double*>(mr::ObjectUnbox(value)))));
    }
    // Keys are lowered into a new table, so the kind, id and target added later stay out of the
    // caller's table and it can be used for another object.
    Hashtable* cleaned = Hashtable::New(table->count);
    for (int32_t i = 0; i < table->count; ++i)
    {
        ManagedObject* key = table->KeyAt(i);
        // Keys that are not text are named by their string form. Keys differing only in the case
        // of A to Z become the same key here.
        ManagedString* text = IsText(key) ? static_cast<ManagedString*>(key) : mr::ObjectToString(key);
        cleaned->Add(LowerText(mr::CheckNull(text)), table->ValueAt(i));
    }
    return cleaned;
}

ManagedString* TweenEngine::NewTweenId()
{
    // A fresh GUID per tween lets EndTween pick out one table by its id text.
    return System::Guid::NewGuid().ToString();
}

TweenEngine* TweenEngine::AttachTween(GameObject* target, Hashtable* table)
{
    mr::CheckNull(table);
    // A missing target fails before its table reaches the registry.
    mr::CheckNull(target);
    // An id or target already in the table is kept. Note that ReadArgs searches by the target in
    // the table, so it has to be the object that gets the component.
    if (!table->ContainsKey(Key(kTweenKeyId)).IsTrue())
        table->set_Item(Key(kTweenKeyId), NewTweenId());
    if (!table->ContainsKey(Key(kTweenKeyTarget)).IsTrue())
        table->set_Item(Key(kTweenKeyTarget), target);
    // Inserted at the front because ReadArgs takes the first table whose target matches. At the
    // end, an older tween's table on the same object would be found instead.
    Registry()->Insert(0, table);
    // Comes last: Awake reads the registry and would find no table, or an older one, if the
    // component came first.
    return target->AddComponent<TweenEngine>();
}

// --- Starters ---

void TweenEngine::StartMoveTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    ManagedObject* position = table->get_Item(Key(kTweenKeyPosition));
    // A transform given as the position is replaced by its position, angles and scale at this
    // moment, so later movement of it is not followed. Rotation and scale entries already in the
    // table are overwritten.
    if (position != nullptr && position->klass == mr::ClassOf<QuarnEngine::Transform>())
    {
        QuarnEngine::Transform* transform = static_cast<QuarnEngine::Transform*>(position);
        table->set_Item(Key(kTweenKeyPosition), Box(transform->get_position()));
        table->set_Item(Key(kTweenKeyRotation), Box(transform->GetEulerAngles()));
        table->set_Item(Key(kTweenKeyScale), Box(transform->get_localScale()));
    }
    // Set after normalizing, so a kind or subkind supplied by the caller is replaced.
    table->set_Item(Key(kTweenKeyKind), Key(kTweenKindMove));
    table->set_Item(Key(kTweenKeySubkind), Key(kTweenSubkindTo));
    AttachTween(target, table);
}

void TweenEngine::StartMoveTween(GameObject* target, Vector3 position, float duration)
{
    // Packs the plain arguments into a table and takes the general path, so both overloads behave
    // alike.
    Hashtable* table = Hashtable::New(2);
    table->Add(Key(kTweenKeyPosition), Box(position));
    table->Add(Key(kTweenKeyDuration), Box(duration));
    StartMoveTween(target, table);
}

void TweenEngine::StartMoveByTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    table->set_Item(Key(kTweenKeyKind), Key(kTweenKindMove));
    table->set_Item(Key(kTweenKeySubkind), Key(kTweenSubkindBy));
    AttachTween(target, table);
}

void TweenEngine::StartMoveByTween(GameObject* target, Vector3 amount, float duration)
{
    Hashtable* table = Hashtable::New(2);
    table->Add(Key(kTweenKeyAmount), Box(amount));
    table->Add(Key(kTweenKeyDuration), Box(duration));
    StartMoveByTween(target, table);
}

void TweenEngine::StartMoveByTween(GameObject* target)
{
    StartMoveByTween(target, Vector3(0.0f, 0.0f, 0.0f), 0.0f);
}

void TweenEngine::StartValueTween(GameObject* target, Hashtable* table)
{
    table = NormalizeArgs(table);
    // All three required keys are checked before AttachTween; a failed check logs an error and
    // leaves neither a table nor a component behind.
    if (!table->ContainsKey(Key(kTweenKeyUpdateCallback)).IsTrue())
    {
        ReportError("TweenEngine: a value tween needs an update callback ('updatecallback'); none was started.");
        return;
    }
    if (!table->ContainsKey(Key(kTweenKeyFrom)).IsTrue())
    {
        ReportError("TweenEngine: a value tween needs a start value ('from'); none was started.");
        return;
    }
    if (!table->ContainsKey(Key(kTweenKeyTo)).IsTrue())
    {
        ReportError("TweenEngine: a value tween needs an end value ('to'); none was started.");
        return;
    }
    table->set_Item(Key(kTweenKeyKind), Key(kTweenKindValue));
    // The type of the start value selects the subkind. NormalizeArgs has already turned an int 0
    // into 0.0f, so whole numbers run as float tweens.
    ManagedObject* from = table->get_Item(Key(kTweenKeyFrom));
    const char* subkind = nullptr;
    if (IsBoxed<QuarnEngine::Vector2>(from))
        subkind = kTweenSubkindVector2;
    else if (IsBoxed<Vector3>(from))
        subkind = kTweenSubkindVector3;
    else if (IsBoxed<QuarnEngine::Rect>(from))
        subkind = kTweenSubkindRect;
    else if (IsBoxed<float>(from))
        subkind = kTweenSubkindFloat;
    else if (IsBoxed<QuarnEngine::Color>(from))
        subkind = kTweenSubkindColor;
    if (subkind == nullptr)
    {
        ReportError("TweenEngine: a value tween's start value must be a float, Vector2, Vector3, Color or Rect; none was started.");
        return;
    }
    table->set_Item(Key(kTweenKeySubkind), Key(subkind));
    // Written into the table because ReadArgs would otherwise apply the general default,
    // EaseInOutSine, instead of EaseOutCirc.
    if (!table->ContainsKey(Key(kTweenKeyEasing)).IsTrue())
        table->set_Item(Key(kTweenKeyEasing), Box(kEasingValueDefault));
    AttachTween(target, table);
}

// --- The lifecycle ---

float TweenEngine::Ease(float start, float end) const
{
    // A tween without a curve, such as one whose easing is None, must not be eased through here;
    // it raises.
    TweenCurve curve = Curve();
    if (curve == nullptr)
        mr::RaiseNullReference();
    return curve(start, end, progress);
}

void TweenEngine::Awake()
{
    cachedTransform = get_transform();
    // Has to run before the Start coroutine, which reads the delay set here.
    ReadArgs();
    realClockMark = QuarnEngine::Time::get_realtimeSinceStartup();
}

void TweenEngine::ReadArgs()
{
    GameObject* own = get_gameObject();
    TweenTableList* registry = Registry();
    for (int32_t i = 0; i < registry->size; ++i)
    {
        Hashtable* table = registry->items->Data()[i];
        GameObject* target = AsGameObject(table->get_Item(Key(kTweenKeyTarget)));
        // Tables whose target is gone are passed over; the first match wins, which is the newest
        // table for this object.
        if (IsAlive(target) && QuarnEngine::Object::CompareEngineObjects(target, own).IsTrue())
        {
            args = table;
            break;
        }
    }
    // With no table for this object there is nothing to play, so this raises before any field is
    // read.
    mr::CheckNull(args);
    id = ArgText(args, kTweenKeyId);
    kind = ArgText(args, kTweenKeyKind);
    name = ArgText(args, kTweenKeyName);
    subkind = ArgText(args, kTweenKeySubkind);
    duration = ArgFloat(args, kTweenKeyDuration, 1.0f);
    // Decides once, at this point, whether Update or FixedUpdate drives the tween; each of them
    // returns at once for the other's tweens.
    viaRigidBody = Bool::From(TweenHasRigidBody(own));
    delay = ArgFloat(args, kTweenKeyDelay, 0.0f);
    // The default is passed twice because ArgEnum takes one value for an absent key and one for an
    // unusable value; here both are the same.
    colorProperty = ArgEnum(args, kTweenKeyColorProperty, MaterialColorSlot::_Color, MaterialColorSlot::_Color);
    loop = ArgEnum(args, kTweenKeyLoop, LoopKind::None, LoopKind::None);
    easing = ArgEnum(args, kTweenKeyEasing, kEasingDefault, kEasingDefault);
    space = ArgEnum(args, kTweenKeySpace, QuarnEngine::Space::Self, QuarnEngine::Space::Self);
    useLocal = ArgBool(args, kTweenKeyUseLocal, Bool::From(false));
    unscaledTime = ArgBool(args, kTweenKeyUnscaledTime, Bool::From(false));
    SelectEasingFunction();
}

void TweenEngine::SelectEasingFunction()
{
    // An easing of None has no curve and leaves easingFunction untouched. The pointer is stored
    // untyped in the field.
    if (TweenCurve curve = TweenCurveFor(static_cast<int32_t>(easing)))
        easingFunction = reinterpret_cast<void*>(curve);
}

System::Collections::IEnumerator* TweenEngine::Start()
{
    return NewSteps<TweenStartSteps>(this);
}

System::Collections::IEnumerator* TweenEngine::TweenDelay()
{
    return NewSteps<TweenDelaySteps>(this);
}

System::Collections::IEnumerator* TweenEngine::TweenCycle()
{
    return NewSteps<TweenCycleSteps>(this);
}

void TweenEngine::RestartWait()
{
    StartCoroutine(Key(kTweenDelayRoutine));
}

void TweenEngine::BeginCycle()
{
    // Sent at the start of each cycle, repeats included, and before conflicts are settled.
    SendCallback(kTweenKeyStartCallback);
    // False for the first cycle only; TweenCycleSteps sets the flag before each repeat.
    if (!restarting.IsTrue())
    {
        ResolveConflicts();
        // A preparation that ended the tween (an error it logged) leaves it
        // stopped: nothing plays and no step runs before its destruction.
        if (!PrepareValues())
            return;
    }
    if (TextIs(kind, kTweenKindOneShotAudio))
    {
        auto* source = static_cast<QuarnEngine::AudioSource*>(mr::CheckNull(soundSource));
        source->PlayOneShot(source->get_clip(), 1.0f);
    }
    // Set last, since Update, FixedUpdate and LateUpdate ignore the tween until then and must not
    // step values that are not prepared.
    running = Bool::From(true);
}

void TweenEngine::ResolveConflicts()
{
    // The array includes this tween too; it passes itself over because running is still false
    // during its first cycle.
    ManagedArrayOf<TweenEngine*>* tweens = mr::CheckNull(get_gameObject())->GetComponents<TweenEngine>();
    ManagedString* idKey = Key(kTweenKeyId);
    for (int32_t i = 0; i < tweens->length; ++i)
    {
        TweenEngine* other = tweens->Data()[i];
        // A value tween ends the search: components after it in the array are not compared.
        if (TextIs(other->kind, kTweenKindValue))
            return;
        if (!other->running.IsTrue() || !TextEquals(other->kind, kind))
            continue;
        // The same kind with another subkind may run alongside, and the search stops there.
        if (!TextEquals(other->subkind, subkind))
            return;
        // Different arguments mean the newer tween replaces the running one. A different number of
        // entries proves that without comparing them.
        if (other->args->count != args->count)
        {
            other->EndTween();
            return;
        }
        for (int32_t k = 0; k < args->count; ++k)
        {
            ManagedObject* key = args->KeyAt(k);
            const int32_t at = other->args->IndexOfKey(key);
            if (at < 0)
            {
                other->EndTween();
                return;
            }
            // The id is left out of the comparison, because each tween normally has its own and
            // two otherwise equal tables would never match.
            if (!mr::ObjectEqualsStatic(other->args->ValueAt(at), args->ValueAt(k)) && !mr::ObjectEqualsStatic(key, idKey))
            {
                other->EndTween();
                return;
            }
        }
        // Reached when the two tables agree in all but the id. The running tween goes on and this
        // duplicate is ended.
        EndTween();
    }
}

void TweenEngine::Update()
{
    if (!running.IsTrue() || viaRigidBody.IsTrue())
        return;
    // Forward tweens step while the progress is below 1, backward ones while it is above 0. A step
    // may carry it past the end; the next update then goes to FinishCycle.
    if ((!backwards.IsTrue() && progress < 1.0f) || (backwards.IsTrue() && progress > 0.0f))
        StepOnce();
    else
        FinishCycle();
}

void TweenEngine::FixedUpdate()
{
    if (!running.IsTrue() || !viaRigidBody.IsTrue())
        return;
    // The same test as in Update, taken on the fixed step for tweens on rigid bodies.
    if ((!backwards.IsTrue() && progress < 1.0f) || (backwards.IsTrue() && progress > 0.0f))
        StepOnce();
    else
        FinishCycle();
}

void TweenEngine::LateUpdate()
{
    if (!running.IsTrue() || args == nullptr || !Has(args, kTweenKeyFaceTarget))
        return;
    // Turning to the target waits for LateUpdate so that it follows the movement made in Update.
    // Other kinds ignore the key.
    if (TextIs(kind, kTweenKindMove) || TextIs(kind, kTweenKindShake) || TextIs(kind, kTweenKindPunch))
        FollowLook(get_gameObject(), args);
}

void TweenEngine::StepOnce()
{
    TweenApplyStep step = reinterpret_cast<TweenApplyStep>(applyStep);
    // The apply function has to be in place before running is set; without it the step raises.
    if (step == nullptr)
        mr::RaiseNullReference();
    // The value is applied for the current progress, then reported, then the progress moves on.
    // The first step therefore shows progress 0, and a progress past the end is left to
    // FinishCycle.
    step(this);
    SendCallback(kTweenKeyUpdateCallback);
    AdvanceProgress();
}

void TweenEngine::AdvanceProgress()
{
    // Unscaled tweens measure real time since the last mark and ignore the time scale; the others
    // add the frame's delta time.
    if (unscaledTime.IsTrue())
        elapsed += QuarnEngine::Time::get_realtimeSinceStartup() - realClockMark;
    else
        elapsed += QuarnEngine::Time::get_deltaTime();
    // With a duration of 2 and 0.5 elapsed, the progress is 0.25 forward and 0.75 backward.
    progress = backwards.IsTrue() ? 1.0f - elapsed / duration : elapsed / duration;
    realClockMark = QuarnEngine::Time::get_realtimeSinceStartup();
}

void TweenEngine::FinishCycle()
{
    // Cleared first, so the tween is not stepped again while the final value and callbacks are
    // handled.
    running = Bool::From(false);
    // Snaps an overshoot to the exact end: 1.04 becomes 1 and -0.03 becomes 0. The step below then
    // lands on the final value.
    progress = progress > 0.5f ? 1.0f : 0.0f;
    TweenApplyStep step = reinterpret_cast<TweenApplyStep>(applyStep);
    if (step == nullptr)
        mr::RaiseNullReference();
    step(this);
    // A value tween hands its value out through the update callback, so it needs one more call to
    // deliver the final value.
    if (TextIs(kind, kTweenKindValue))
        SendCallback(kTweenKeyUpdateCallback);
    if (loop != LoopKind::None)
        PrepareNextCycle();
    else
        EndTween();
    // Comes after the registry is updated, so a callback that counts or starts tweens no longer
    // finds this one's table when it has ended. EndTween leaves args set, which this call still
    // reads.
    SendCallback(kTweenKeyCompleteCallback);
}

void TweenEngine::PrepareNextCycle()
{
    if (loop == LoopKind::Loop)
    {
        elapsed = 0.0f;
        progress = 0.0f;
        // Puts the start value back at once; otherwise the object would stay at its end value
        // during a delay before the next cycle.
        reinterpret_cast<TweenApplyStep>(applyStep)(this);
    }
    else if (loop == LoopKind::PingPong)
    {
        // The progress is kept at the end it was snapped to, so the next cycle runs back from
        // there: after a forward pass it starts at 1 and falls.
        backwards = Bool::From(!backwards.IsTrue());
        elapsed = 0.0f;
    }
    else
        return;
    StartCoroutine(Key(kTweenCycleRoutine));
}

void TweenEngine::EndTween()
{
    TweenTableList* registry = Registry();
    ManagedString* idKey = Key(kTweenKeyId);
    for (int32_t i = 0; i < registry->size; ++i)
    {
        // The table is found by its id text, and an entry without a text id is passed over.
        ManagedObject* tableId = registry->items->Data()[i]->get_Item(idKey);
        if (IsText(tableId) && TextEquals(static_cast<ManagedString*>(tableId), id))
        {
            registry->RemoveAt(i);
            break;
        }
    }
    // Destroys this component, not the game object. OnDestroy then looks for the table again and
    // finds it already removed.
    QuarnEngine::Object::Destroy(this);
}

void TweenEngine::OnDestroy()
{
    // A tween destroyed with its object (a scene change, a Destroy) takes its
    // table out of the registry too.
    if (args != nullptr)
        RemoveFromRegistry(args);
}

void TweenEngine::SendCallback(const char* key)
{
    const CallbackKeys keys = KeysOf(key);
    // Without the callback key nothing is sent, and a table with the child copy key sends none of
    // its callbacks.
    if (!args->ContainsKey(keys.key).IsTrue() || args->ContainsKey(Key(kTweenKeyChildCopy)).IsTrue())
        return;
    // The receiver key overrides the tween's own object. A receiver key that is present but holds
    // null raises.
    GameObject* receiver = args->ContainsKey(keys.receiver).IsTrue()
                               ? mr::CheckNull(AsGameObject(args->get_Item(keys.receiver)))
                               : get_gameObject();
    ManagedObject* method = args->get_Item(keys.key);
    // The callback is a method name. Anything else is logged and removes the tween, whose
    // OnDestroy takes the table out of the registry.
    if (!IsText(method))
    {
        ReportError((std::string("TweenEngine: the callback '") + key + "' must name a method; the tween is removed.").c_str());
        QuarnEngine::Object::Destroy(this);
        return;
    }
    // The argument may be null when its key is absent, and a receiver without such a method is not
    // an error.
    mr::CheckNull(receiver)->SendMessage(static_cast<ManagedString*>(method), args->get_Item(keys.argument),
                                         QuarnEngine::SendMessageOptions::DontRequireReceiver);
}

void TweenEngine::OnEnable()
{
    // The first enabling of a new tween also comes through here, with paused still false, and
    // needs nothing.
    if (!paused.IsTrue())
        return;
    paused = Bool::From(false);
    if (delay > 0.0f)
    {
        // Set before the wait starts, because the delay routine reads it to know that it must
        // begin the cycle. A tween paused without a remaining delay just continues from its
        // elapsed time.
        resumeStarts = Bool::From(true);
        RestartWait();
    }
}

void TweenEngine::OnDisable() {}

// --- Stopping, pausing, resuming, counting ---

bool TweenEngine::KindMatches(ManagedString* kindText, ManagedString* subkindText, ManagedString* prefix)
{
    mr::CheckNull(prefix);
    const int32_t kindLength = kindText != nullptr ? kindText->length : 0;
    const int32_t subLength = subkindText != nullptr ? subkindText->length : 0;
    // A prefix longer than both texts cannot match. The test also keeps the index below within the
    // subkind.
    if (kindLength + subLength < prefix->length)
        return false;
    for (int32_t i = 0; i < prefix->length; ++i)
    {
        // Reads kind and subkind as one joined text. With kind "ab" and subkind "cd" the prefix
        // "abc" matches: its third character is compared with the subkind's first.
        const char16_t c = i < kindLength ? kindText->Chars()[i] : subkindText->Chars()[i - kindLength];
        if (LowerAscii(c) != LowerAscii(prefix->Chars()[i]))
            return false;
    }
    return true;
}

void TweenEngine::StopTweensOn(GameObject* target) { ActOnObject(target, kTweenStop, nullptr, nullptr, false); }
void TweenEngine::StopTweensOn(GameObject* target, Bool withChildren) { ActOnObject(target, kTweenStop, nullptr, nullptr, withChildren.IsTrue()); }
// A null prefix is refused here because ActOnObject takes null as no filter, and one passed by
// mistake would stop everything on the object. The other overloads with a prefix or name do the
// same.
void TweenEngine::StopTweensOn(GameObject* target, ManagedString* kindPrefix) { ActOnObject(target, kTweenStop, mr::CheckNull(kindPrefix), nullptr, false); }
void TweenEngine::StopTweensOn(GameObject* target, ManagedString* kindPrefix, Bool withChildren)
{
    ActOnObject(target, kTweenStop, mr::CheckNull(kindPrefix), nullptr, withChildren.IsTrue());
}
void TweenEngine::StopTweensOnByName(GameObject* target, ManagedString* tweenName) { ActOnObject(target, kTweenStop, nullptr, mr::CheckNull(tweenName), false); }
void TweenEngine::StopTweensOnByName(GameObject* target, ManagedString* tweenName, Bool withChildren)
{
    ActOnObject(target, kTweenStop, nullptr, mr::CheckNull(tweenName), withChildren.IsTrue());
}
void TweenEngine::StopTweens()
{
    ActOnRegistry(kTweenStop, nullptr, nullptr);
    // ActOnRegistry passes over targets that are gone, so their tables are still listed; clearing
    // drops them.
    Registry()->Clear();
}
void TweenEngine::StopTweens(ManagedString* kindPrefix) { ActOnRegistry(kTweenStop, mr::CheckNull(kindPrefix), nullptr); }
// Compares the whole name exactly, whereas kinds match by prefix in any case.
void TweenEngine::StopTweensByName(ManagedString* tweenName) { ActOnRegistry(kTweenStop, nullptr, mr::CheckNull(tweenName)); }

void TweenEngine::PauseTweensOn(GameObject* target) { ActOnObject(target, kTweenPause, nullptr, nullptr, false); }
void TweenEngine::PauseTweensOn(GameObject* target, Bool withChildren) { ActOnObject(target, kTweenPause, nullptr, nullptr, withChildren.IsTrue()); }
void TweenEngine::PauseTweensOn(GameObject* target, ManagedString* kindPrefix) { ActOnObject(target, kTweenPause, mr::CheckNull(kindPrefix), nullptr, false); }
void TweenEngine::PauseTweensOn(GameObject* target, ManagedString* kindPrefix, Bool withChildren)
{
    ActOnObject(target, kTweenPause, mr::CheckNull(kindPrefix), nullptr, withChildren.IsTrue());
}
// Without a filter the registry is walked directly, while the overload with a prefix works from a
// copied list of targets.
void TweenEngine::PauseTweens() { WalkRegistry(kTweenPause); }
void TweenEngine::PauseTweens(ManagedString* kindPrefix) { ActOnRegistry(kTweenPause, mr::CheckNull(kindPrefix), nullptr); }

void TweenEngine::ResumeTweensOn(GameObject* target) { ActOnObject(target, kTweenResume, nullptr, nullptr, false); }
void TweenEngine::ResumeTweensOn(GameObject* target, Bool withChildren) { ActOnObject(target, kTweenResume, nullptr, nullptr, withChildren.IsTrue()); }
void TweenEngine::ResumeTweensOn(GameObject* target, ManagedString* kindPrefix) { ActOnObject(target, kTweenResume, mr::CheckNull(kindPrefix), nullptr, false); }
void TweenEngine::ResumeTweensOn(GameObject* target, ManagedString* kindPrefix, Bool withChildren)
{
    ActOnObject(target, kTweenResume, mr::CheckNull(kindPrefix), nullptr, withChildren.IsTrue());
}
void TweenEngine::ResumeTweens() { WalkRegistry(kTweenResume); }
void TweenEngine::ResumeTweens(ManagedString* kindPrefix) { ActOnRegistry(kTweenResume, mr::CheckNull(kindPrefix), nullptr); }

int32_t TweenEngine::CountTweensOn(GameObject* target)
{
    // Counts components, so tweens that are paused or waiting for their delay are included.
    return mr::CheckNull(target)->GetComponents<TweenEngine>()->length;
}

int32_t TweenEngine::CountTweensOn(GameObject* target, ManagedString* kindPrefix)
{
    mr::CheckNull(kindPrefix);
    ManagedArrayOf<TweenEngine*>* tweens = mr::CheckNull(target)->GetComponents<TweenEngine>();
    int32_t count = 0;
    for (int32_t i = 0; i < tweens->length; ++i)
        count += KindMatches(tweens->Data()[i]->kind, tweens->Data()[i]->subkind, kindPrefix) ? 1 : 0;
    return count;
}

int32_t TweenEngine::CountTweens()
{
    // Counts tables without looking at their targets, unlike CountTweensOn, which asks the object
    // for its components.
    return Registry()->size;
}

int32_t TweenEngine::CountTweens(ManagedString* kindPrefix)
{
    mr::CheckNull(kindPrefix);
    TweenTableList* registry = Registry();
    int32_t count = 0;
    for (int32_t i = 0; i < registry->size; ++i)
    {
        Hashtable* table = registry->items->Data()[i];
        // Kinds are read from the tables and not from the components, so no target has to be
        // looked up.
        count += KindMatches(ArgText(table, kTweenKeyKind), ArgText(table, kTweenKeySubkind), kindPrefix) ? 1 : 0;
    }
    return count;
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(TweenStartSteps)
{
    builder.Name("", "<Start>c__Iterator0").Base<mr::Iterator>().VTable(&kTweenStartStepsTable);
    builder.Field("tween", &TweenStartSteps::tween);
    // MoveNext is bound to the slot that holds the type's Step function; the other two iterators
    // are registered the same way.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(TweenDelaySteps)
{
    builder.Name("", "<TweenDelay>c__Iterator1").Base<mr::Iterator>().VTable(&kTweenDelayStepsTable);
    builder.Field("tween", &TweenDelaySteps::tween);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(TweenCycleSteps)
{
    builder.Name("", "<TweenCycle>c__Iterator2").Base<mr::Iterator>().VTable(&kTweenCycleStepsTable);
    builder.Field("tween", &TweenCycleSteps::tween);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

QUARN_DEFINE_MANAGED_TYPE(EasingKind)
{
    builder.Name("", "EasingKind").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // The names come from the curve table, so a text accepted by ArgEnum names the curve that
    // TweenCurveFor returns for the same number. None is added separately because the table has no
    // name for 32.
    for (int32_t i = 0; i < kEasingCurveCount; ++i)
        builder.Value(TweenCurveName(i), static_cast<EasingKind>(i));
    builder.Value("None", EasingKind::None);
}

QUARN_DEFINE_MANAGED_TYPE(LoopKind)
{
    builder.Name("", "LoopKind").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // ArgEnum looks these names up in any case, so the text "pingpong" selects PingPong.
    builder.Value("None", LoopKind::None).Value("Loop", LoopKind::Loop).Value("PingPong", LoopKind::PingPong);
}

QUARN_DEFINE_MANAGED_TYPE(MaterialColorSlot)
{
    builder.Name("", "MaterialColorSlot").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("_Color", MaterialColorSlot::_Color).Value("_SpecColor", MaterialColorSlot::_SpecColor);
    builder.Value("_Emission", MaterialColorSlot::_Emission).Value("_ReflectColor", MaterialColorSlot::_ReflectColor);
}

QUARN_DEFINE_MANAGED_TYPE(TweenEngine)
{
    typedef TweenEngine T;
    typedef GameObject G;
    typedef ManagedString S;
    builder.Name("", "TweenEngine").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // Each field is registered under its member name; a member added to the class needs an entry
    // here to be known by name.
    builder.Field("id", &T::id).Field("kind", &T::kind).Field("subkind", &T::subkind).Field("easing", &T::easing);
    builder.Field("duration", &T::duration).Field("delay", &T::delay).Field("loop", &T::loop).Field("running", &T::running);
    builder.Field("paused", &T::paused).Field("name", &T::name).Field("elapsed", &T::elapsed).Field("progress", &T::progress);
    builder.Field("waitBegan", &T::waitBegan).Field("useLocal", &T::useLocal).Field("restarting", &T::restarting);
    builder.Field("backwards", &T::backwards).Field("resumeStarts", &T::resumeStarts).Field("viaRigidBody", &T::viaRigidBody);
    builder.Field("args", &T::args).Field("space", &T::space).Field("easingFunction", &T::easingFunction);
    builder.Field("applyStep", &T::applyStep).Field("soundSource", &T::soundSource).Field("vecSlots", &T::vecSlots);
    builder.Field("pairSlots", &T::pairSlots).Field("colorTable", &T::colorTable).Field("floatSlots", &T::floatSlots);
    builder.Field("rectSlots", &T::rectSlots).Field("splinePath", &T::splinePath).Field("stepBefore", &T::stepBefore);
    builder.Field("stepAfter", &T::stepAfter).Field("colorProperty", &T::colorProperty);
    builder.Field("realClockMark", &T::realClockMark).Field("unscaledTime", &T::unscaledTime);
    builder.Field("cachedTransform", &T::cachedTransform);
    // Registry() and the screen fade functions reach this struct through StaticsOf.
    builder.Statics<TweenEngineStatics>();
    builder.StaticField("tweenRegistry", &TweenEngineStatics::registry);
    builder.StaticField("screenFade", &TweenEngineStatics::screenFade);
    builder.Method("Awake", &T::Awake).Method("Start", &T::Start).Method("Update", &T::Update);
    builder.Method("FixedUpdate", &T::FixedUpdate).Method("OnEnable", &T::OnEnable).Method("OnDisable", &T::OnDisable);
    builder.Method("OnDestroy", &T::OnDestroy).Method("LateUpdate", &T::LateUpdate);
    // Registered under the constants that StartCoroutine and StopCoroutine are called with.
    builder.Method(kTweenDelayRoutine, &T::TweenDelay).Method(kTweenCycleRoutine, &T::TweenCycle);
    builder.Method("MakeArgTable", &T::MakeArgTable).Method("NormalizeArgs", &T::NormalizeArgs);
    builder.Method("AttachTween", &T::AttachTween).Method("NewTweenId", &T::NewTweenId);
    // The cast picks one overload, since the bare name would be ambiguous. Each further overload
    // needs its own line with its exact signature.
    builder.Method("StartMoveTween", static_cast<void (*)(G*, Hashtable*)>(&T::StartMoveTween));
    builder.Method("StartMoveTween", static_cast<void (*)(G*, Vector3, float)>(&T::StartMoveTween));
    builder.Method("StartValueTween", &T::StartValueTween);
    builder.Method("StartMoveByTween", static_cast<void (*)(G*, Hashtable*)>(&T::StartMoveByTween));
    builder.Method("StartMoveByTween", static_cast<void (*)(G*, Vector3, float)>(&T::StartMoveByTween));
    builder.Method("StartMoveByTween", static_cast<void (*)(G*)>(&T::StartMoveByTween));
    builder.Method("StopTweensOn", static_cast<void (*)(G*)>(&T::StopTweensOn));
    builder.Method("StopTweensOn", static_cast<void (*)(G*, Bool)>(&T::StopTweensOn));
    builder.Method("StopTweensOn", static_cast<void (*)(G*, S*)>(&T::StopTweensOn));
    builder.Method("StopTweensOn", static_cast<void (*)(G*, S*, Bool)>(&T::StopTweensOn));
    builder.Method("StopTweensOnByName", static_cast<void (*)(G*, S*)>(&T::StopTweensOnByName));
    builder.Method("StopTweensOnByName", static_cast<void (*)(G*, S*, Bool)>(&T::StopTweensOnByName));
    builder.Method("StopTweens", static_cast<void (*)()>(&T::StopTweens));
    builder.Method("StopTweens", static_cast<void (*)(S*)>(&T::StopTweens));
    builder.Method("StopTweensByName", &T::StopTweensByName);
    builder.Method("PauseTweensOn", static_cast<void (*)(G*)>(&T::PauseTweensOn));
    builder.Method("PauseTweensOn", static_cast<void (*)(G*, Bool)>(&T::PauseTweensOn));
    builder.Method("PauseTweensOn", static_cast<void (*)(G*, S*)>(&T::PauseTweensOn));
    builder.Method("PauseTweensOn", static_cast<void (*)(G*, S*, Bool)>(&T::PauseTweensOn));
    builder.Method("PauseTweens", static_cast<void (*)()>(&T::PauseTweens));
    builder.Method("PauseTweens", static_cast<void (*)(S*)>(&T::PauseTweens));
    builder.Method("ResumeTweensOn", static_cast<void (*)(G*)>(&T::ResumeTweensOn));
    builder.Method("ResumeTweensOn", static_cast<void (*)(G*, Bool)>(&T::ResumeTweensOn));
    builder.Method("ResumeTweensOn", static_cast<void (*)(G*, S*)>(&T::ResumeTweensOn));
    builder.Method("ResumeTweensOn", static_cast<void (*)(G*, S*, Bool)>(&T::ResumeTweensOn));
    builder.Method("ResumeTweens", static_cast<void (*)()>(&T::ResumeTweens));
    builder.Method("ResumeTweens", static_cast<void (*)(S*)>(&T::ResumeTweens));
    builder.Method("CountTweensOn", static_cast<int32_t (*)(G*)>(&T::CountTweensOn));
    builder.Method("CountTweensOn", static_cast<int32_t (*)(G*, S*)>(&T::CountTweensOn));
    builder.Method("CountTweens", static_cast<int32_t (*)()>(&T::CountTweens));
    builder.Method("CountTweens", static_cast<int32_t (*)(S*)>(&T::CountTweens));
    RegisterTweenPathMethods(builder);
    RegisterTweenStarterMethods(builder);
    RegisterTweenFollowMethods(builder);
}

void AddTweenClasses(mr::AssemblyBuilder& assembly)
{
    // Registers the types defined above together with the path classes and the list type that
    // Registry() creates.
    assembly.Add<EasingKind>();
    assembly.Add<LoopKind>();
    assembly.Add<MaterialColorSlot>();
    AddTweenPathClasses(assembly);
    assembly.Add<TweenEngine>();
    assembly.Add<TweenStartSteps>();
    assembly.Add<TweenDelaySteps>();
    assembly.Add<TweenCycleSteps>();
    assembly.Add<TweenTableList>();
}
