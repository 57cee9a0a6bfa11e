/*
 * Builds a managed test assembly out of native C++ classes and checks MonoBehaviour against it.
 * The script methods go through Note, which appends "<name>:<event>" to a shared journal and then
 * runs the hook filed under that same line, so a test can act from inside a callback. The type
 * blocks bind C++ functions to managed names, and RegisterScriptTestAssembly gathers the types
 * into MonoTestScripts.dll. ScriptComponentTest swaps in its own managers in SetUp and puts the
 * saved ones back in TearDown. Tests create objects with the Make helpers, drive them by RunFrame
 * or direct calls, and compare the journal, so the order of lines matters as much as their
 * content.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/GameObjects/BehaviourManager.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Transform/AnimationBindingInterface.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptComponentHosts.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Mono/Testing/ScriptTestSupport.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Core/Logging/Console.h"
#include <cstdarg>

using namespace scripttest;
using monotest::ScriptingLogRecorder;

// --- The test assembly "MonoTestScripts.dll" ---

namespace scripttest
{
// The journal is built on first use and lives for the whole process. Callers get a reference, so a
// clear() here is seen by script methods, the coroutine functions and tests alike; SetUp and
// TearDown clear it to keep tests apart.
std::vector<std::string>& ScriptJournal()
{
    static std::vector<std::string> s_Journal;
    return s_Journal;
}

// Hooks are keyed by the complete journal line, such as "Raiser:Awake", so one hook belongs to one
// event of one named object. Assigning the same key again replaces the earlier hook.
std::map<std::string, std::function<void()>>& ScriptHooks()
{
    static std::map<std::string, std::function<void()>> s_Hooks;
    return s_Hooks;
}

std::vector<std::string> JournalOf(const std::string& name)
{
    std::vector<std::string> lines;
    // The colon belongs to the prefix, so asking for "A" does not pick up lines of an object
    // called "AB". The prefix is cut from the result: "Raiser:Awake" comes back as "Awake".
    const std::string prefix = name + ":";
    for (const std::string& line : ScriptJournal())
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

std::string FullText(const ScriptingLogRecorder::Entry& entry)
{
    // The log callback gets the message, a line break and the trace.
    std::string text = entry.trace.empty() ? entry.message : entry.message + "\n" + entry.trace;
    // The empty check has to come first, since back() on an empty string is undefined. One
    // trailing line break is dropped, no more.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

namespace
{
// Gives "?" for a null object and for a managed object with no native partner, so journalling
// never dereferences null.
std::string NameOfScript(ManagedObject* self)
{
    Object* native = self != nullptr ? static_cast<Object*>(ManagedObjectGetNative(self)) : nullptr;
    return native != nullptr ? native->GetName() : std::string("?");
}

// Journals "<name>:<event>" and runs the hook of that line.
void Note(ManagedObject* self, const std::string& event)
{
    const std::string line = NameOfScript(self) + ":" + event;
    // The line is stored before the hook runs, so a hook that raises or disables the component
    // still leaves its event in the journal, ahead of whatever the hook causes.
    ScriptJournal().push_back(line);
    auto hook = ScriptHooks().find(line);
    if (hook != ScriptHooks().end())
    {
        // Runs a copy, because the hook may change the hook map. Erasing or replacing its own
        // entry would otherwise destroy the function while it is still executing.
        const std::function<void()> action = hook->second;
        action();
    }
}

// Nine significant digits are enough to tell any two floats apart, and %g drops trailing zeros, so
// 2.5f becomes "2.5" and 3.0 becomes "3". Expected journal lines depend on that form.
std::string NumberText(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.9g", value);
    return text;
}

// Null gets the text "null", so a journal line can prove that a null argument arrived. A boxed
// integer yields "Int32".
std::string ClassNameOf(ManagedObject* object)
{
    return object != nullptr ? ManagedClassGetName(ManagedObjectGetClass(object)) : "null";
}

// Makes an enumerator whose MoveNext succeeds `steps` times and then fails; with 0 it is finished
// at the first call. `taken` is not set here, so the count relies on that field of a new object
// starting at zero.
ScriptEnumerator* NewSteps(int32_t steps)
{
    StepIterator* iterator = static_cast<StepIterator*>(ManagedObjectNew(mr::ClassOf<StepIterator>()));
    iterator->steps = steps;
    return reinterpret_cast<ScriptEnumerator*>(iterator);
}
}  // namespace

ManagedString* StandInStackTraceUtility::ExtractStackTrace()
{
    return mr::StringFromUtf8("");
}

// Hands back the same string object it was given; the flag has no effect.
ManagedString* StandInStackTraceUtility::PostprocessStacktrace(ManagedString* trace, Bool)
{
    return trace;
}

// Builds "<class>: <message>" from the class name without its namespace. A NotSupportedException
// raised with "not in this mood" becomes "NotSupportedException: not in this mood", which is the
// text the log checks compare.
void StandInStackTraceUtility::ExtractStringFromExceptionInternal(ManagedObject* exception, ManagedString** message,
                                                                  ManagedString** stackTrace)
{
    std::string text = exception->klass->name;
    const std::string own = mr::StringToUtf8(mr::ExceptionGetMessage(exception));
    // An exception without a message is reported by its class name alone, with no dangling colon.
    if (!own.empty())
        text += ": " + own;
    *message = mr::StringFromUtf8(text.c_str());
    *stackTrace = mr::StringFromUtf8("");
}

// The project folder goes to the managed side once per process, to whichever
// trace utility the core class table names then: this one records it where
// the exception-log tests look.
void StandInStackTraceUtility::SetProjectFolder(ManagedString* folder)
{
    ++monotest::TraceState().projectFolderCalls;
    monotest::TraceState().projectFolder = mr::StringToUtf8(folder);
}

// Does nothing, but it is still bound below so that the managed name resolves to something
// callable.
void StandInExceptionHandler::RegisterUECatcher() {}

// Only journals the call, without carrying it out. A by-name call whose argument does not fit the
// parameter ends up here, so passing a string to TakeFloat on N shows as
// "N:InvokeMember:TakeFloat(String)". The null result means that nothing is returned to the
// caller.
ManagedObject* StandInSetupCoroutine::InvokeMember(ManagedObject* behaviour, ManagedString* name, ManagedObject* argument)
{
    Note(behaviour, "InvokeMember:" + mr::StringToUtf8(name) + "(" + ClassNameOf(argument) + ")");
    return nullptr;
}

// Advances the enumerator by one step and writes the outcome as a raw bool, so `result` must point
// to storage for one.
void StandInSetupCoroutine::InvokeMoveNext(ManagedObject* enumerator, void* result)
{
    *static_cast<bool*>(result) = mr::IteratorMoveNext(enumerator).IsTrue();
}

// Answers by exact class: NotAScript raises, OrderScript gets three slots, and other classes get
// an empty array. A class derived from OrderScript is another class here and therefore has no
// requirements.
ManagedArrayOf<System::Type*>* StandInAttributeHelper::GetRequiredComponents(System::Type* type)
{
    ManagedClass* klass = mr::TypeObjectGetClass(type);
    // This branch provides the managed exception that the bridge test expects to see logged, with
    // zero requirements reported to the caller.
    if (klass == mr::ClassOf<NotAScript>())
        mr::RaiseNamed("System", "InvalidOperationException", "no requirements today");
    // An empty slot between the two, as a direct script class's single
    // requirement leaves them: the engine skips it.
    ManagedClass* const required[] = {mr::ClassOf<QuarnEngine::Transform>(), nullptr, mr::ClassOf<QuarnEngine::Behaviour>()};
    // The count includes the empty slot, so the array has three entries while the bridge reports
    // two. With a count of 0 the loop is skipped and the result is an empty array, not null.
    const int32_t count = klass == mr::ClassOf<OrderScript>() ? 3 : 0;
    ManagedArray* types = ManagedArrayNew(mr::ClassOf<System::Type>(), count);
    for (int32_t i = 0; i < count; ++i)
        ManagedArraySetReference(types, i, required[i] != nullptr ? ManagedClassGetTypeObject(required[i]) : nullptr);
    return reinterpret_cast<ManagedArrayOf<System::Type*>*>(types);
}

void OrderScript::InternalAwake()
{
    Note(this, "__internalAwake");
}
void OrderScript::Awake()
{
    Note(this, "Awake");
}
void OrderScript::OnEnable()
{
    Note(this, "OnEnable");
}
void OrderScript::Main()
{
    Note(this, "Main");
}
void OrderScript::Start()
{
    Note(this, "Start");
}
void OrderScript::FixedUpdate()
{
    Note(this, "FixedUpdate");
}
void OrderScript::Update()
{
    Note(this, "Update");
}
void OrderScript::LateUpdate()
{
    Note(this, "LateUpdate");
}
void OrderScript::OnDisable()
{
    Note(this, "OnDisable");
}
void OrderScript::OnDisableInternal()
{
    Note(this, "OnDisableINTERNAL");
}
void OrderScript::OnDestroy()
{
    Note(this, "OnDestroy");
}
// Works on the object passed in and leaves a 1 in `constructed`, a visible sign on the instance
// that the constructor ran.
void OrderScript::Construct(ManagedObject* self)
{
    static_cast<OrderScript*>(self)->constructed = 1;
}

// The four callbacks of a script object that lives without a game object. The test expects the
// first two when it is loaded and the last two when it is destroyed.
void SettingsObject::Awake()
{
    Note(this, "Awake");
}
void SettingsObject::OnEnable()
{
    Note(this, "OnEnable");
}
void SettingsObject::OnDisable()
{
    Note(this, "OnDisable");
}
void SettingsObject::OnDestroy()
{
    Note(this, "OnDestroy");
}

// Start hands out one step and Main none, so one script covers both endings that
// StartCoroutineStandIn can journal: " step" for Start and " done" for Main.
ScriptEnumerator* CoroutineStartScript::Start()
{
    Note(this, "Start");
    return NewSteps(1);
}
ScriptEnumerator* CoroutineStartScript::Main()
{
    Note(this, "Main");
    return NewSteps(0);
}

// The words "base" and "derived" in these events tell which class's method ran when both bind the
// same name.
void BaseMoverScript::Update()
{
    Note(this, "base Update");
}
void BaseMoverScript::Awake()
{
    Note(this, "base Awake");
}
void DerivedMoverScript::Update()
{
    Note(this, "derived Update");
}

void StateScript::Awake()
{
    Note(this, "Awake");
}
void StateScript::OnEnable()
{
    Note(this, "OnEnable");
}

void GrumpyScript::Awake()
{
    Note(this, "Awake");
}
// The field is written before the raise, so the object is left partly constructed. The test
// expects the component to log the exception and still keep this instance.
void GrumpyScript::Construct(ManagedObject* self)
{
    static_cast<GrumpyScript*>(self)->mood = -1;
    mr::RaiseNamed("System", "NotSupportedException", "not in this mood");
}

void HostedScript::Start()
{
    Note(this, "Start");
}
void HostedScript::OnRenderObject()
{
    Note(this, "OnRenderObject");
}
void HostedScript::OnGUI()
{
    Note(this, "OnGUI");
}
void HostedScript::OnAudioFilterRead(ManagedArrayOf<float>*, int32_t)
{
    Note(this, "OnAudioFilterRead");
}

// The message methods write the received value after "=", so a journal line proves both that the
// call arrived and that its argument was converted.
void MessageScript::OnApplicationPause(Bool paused)
{
    Note(this, std::string("OnApplicationPause=") + (paused.IsTrue() ? "true" : "false"));
}
void MessageScript::OnJointBreak(float force)
{
    Note(this, "OnJointBreak=" + NumberText(force));
}
void MessageScript::OnLevelWasLoaded(int32_t level)
{
    Note(this, "OnLevelWasLoaded=" + std::to_string(level));
}
void MessageScript::OnControllerColliderHit(HitRecord* hit)
{
    Note(this, "OnControllerColliderHit=" + ClassNameOf(hit));
}
void MessageScript::OnCollisionEnter(ManagedObject* collision)
{
    Note(this, "OnCollisionEnter=" + ClassNameOf(collision));
}
// Journals the native object's name instead of the class, which shows that the wrapper leads back
// to the right game object. A null wrapper and a wrapper without a native object both read as
// "null".
void MessageScript::OnParticleCollision(ScriptGameObject* other)
{
    ::Object* native = other != nullptr ? static_cast<::Object*>(ManagedObjectGetNative(other)) : nullptr;
    Note(this, std::string("OnParticleCollision=") + (native != nullptr ? native->GetName() : "null"));
}
void MessageScript::OnBecameVisible()
{
    Note(this, "OnBecameVisible");
}
void MessageScript::OnWillRenderObject()
{
    Note(this, "OnWillRenderObject");
}
// The enumerator has two steps, so the single step taken by StartCoroutineStandIn succeeds and the
// journal says "step" and not "done".
ScriptEnumerator* MessageScript::OnTransformParentChanged()
{
    Note(this, "OnTransformParentChanged");
    return NewSteps(2);
}

// Each Take method has another parameter type and journals the value it ends up with, which makes
// conversions visible: a boxed integer 3 passed to this one shows as "TakeFloat=3".
void ByNameScript::TakeFloat(float value)
{
    Note(this, "TakeFloat=" + NumberText(value));
}
void ByNameScript::TakeInt(int32_t value)
{
    Note(this, "TakeInt=" + std::to_string(value));
}
void ByNameScript::TakeDouble(double value)
{
    Note(this, "TakeDouble=" + NumberText(value));
}
void ByNameScript::TakeText(ManagedString* value)
{
    Note(this, "TakeText=" + mr::StringToUtf8(value));
}
// Accepts any object, so it records the class it was given. This shows that a boxed integer
// arrives still boxed, as "Int32".
void ByNameScript::TakeAny(ManagedObject* value)
{
    Note(this, "TakeAny=" + ClassNameOf(value));
}
void ByNameScript::TakeComponent(QuarnEngine::Component* value)
{
    Note(this, "TakeComponent=" + ClassNameOf(value));
}
// Needs two arguments, while a call by name can supply one at most. The refusal test uses it for
// that mismatch and expects no journal line at all.
void ByNameScript::TakeTwo(int32_t a, int32_t b)
{
    Note(this, "TakeTwo=" + std::to_string(a + b));
}
void ByNameScript::Nothing()
{
    Note(this, "Nothing");
}

// The MoveNext implementation. With steps = 1 the first call raises `taken` from 0 to 1 and
// returns true; the second finds 1 >= 1 and returns false. Further calls stay false and `taken`
// stops growing.
Bool StepIterator::Step(mr::Iterator* self)
{
    StepIterator* iterator = static_cast<StepIterator*>(self);
    if (iterator->taken >= iterator->steps)
        return Bool::From(false);
    ++iterator->taken;
    return Bool::From(true);
}

namespace
{
// The entries are filled by position, so they must follow the member order of IteratorVTable. The
// type block stores the address of this table, which is why it is a namespace-level constant and
// not a local.
const mr::IteratorVTable kStepIteratorTable = {{}, &StepIterator::Step};
}
}  // namespace scripttest

// The strings are the names by which the managed side and the engine find these functions, so
// renaming a C++ function is harmless while changing a string is not.
QUARN_DEFINE_MANAGED_TYPE(scripttest::StandInStackTraceUtility)
{
    builder.Name("QuarnEngine", "StackTraceUtility").Attributes(kTypeAttrPublic);
    builder.Method("ExtractStackTrace", &StandInStackTraceUtility::ExtractStackTrace);
    builder.Method("PostprocessStacktrace", &StandInStackTraceUtility::PostprocessStacktrace);
    builder.Method("ExtractStringFromExceptionInternal", &StandInStackTraceUtility::ExtractStringFromExceptionInternal);
    builder.Method("SetProjectFolder", &StandInStackTraceUtility::SetProjectFolder);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::StandInExceptionHandler)
{
    builder.Name("QuarnEngine", "UnhandledExceptionHandler").Attributes(kTypeAttrPublic);
    builder.Method("RegisterUECatcher", &StandInExceptionHandler::RegisterUECatcher);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::StandInSetupCoroutine)
{
    builder.Name("QuarnEngine", "SetupCoroutine").Attributes(kTypeAttrPublic);
    builder.Method("InvokeMember", &StandInSetupCoroutine::InvokeMember);
    builder.Method("InvokeMoveNext", &StandInSetupCoroutine::InvokeMoveNext);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::StandInAttributeHelper)
{
    builder.Name("QuarnEngine", "AttributeHelperEngine").Attributes(kTypeAttrPublic);
    builder.Method("GetRequiredComponents", &StandInAttributeHelper::GetRequiredComponents);
}
// Derives from Object and not from Component. That is why a game object wrapper does not fit
// TakeComponent and goes to InvokeMember in the by-name test.
QUARN_DEFINE_MANAGED_TYPE(scripttest::ScriptGameObject)
{
    builder.Name("QuarnEngine", "GameObject").Base<QuarnEngine::Object>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::HitRecord)
{
    builder.Name("", "HitRecord");
}
// Has no tie to HitRecord, so an instance of it serves as the argument of the wrong class for
// OnControllerColliderHit.
QUARN_DEFINE_MANAGED_TYPE(scripttest::OtherRecord)
{
    builder.Name("", "OtherRecord");
}
// The managed names of InternalAwake and OnDisableInternal are "__internalAwake" and
// "OnDisableINTERNAL"; the expected journals use those spellings.
QUARN_DEFINE_MANAGED_TYPE(scripttest::OrderScript)
{
    builder.Name("", "OrderScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic).Constructor(&OrderScript::Construct);
    builder.Field("constructed", &OrderScript::constructed);
    builder.Method("__internalAwake", &OrderScript::InternalAwake).Method("Awake", &OrderScript::Awake);
    builder.Method("OnEnable", &OrderScript::OnEnable).Method("Main", &OrderScript::Main).Method("Start", &OrderScript::Start);
    builder.Method("FixedUpdate", &OrderScript::FixedUpdate).Method("Update", &OrderScript::Update);
    builder.Method("LateUpdate", &OrderScript::LateUpdate).Method("OnDisable", &OrderScript::OnDisable);
    builder.Method("OnDisableINTERNAL", &OrderScript::OnDisableInternal).Method("OnDestroy", &OrderScript::OnDestroy);
}
// Adds no methods, so its callbacks are the inherited ones. It is a separate class so that it can
// have a script asset, and with it an execution order, of its own.
QUARN_DEFINE_MANAGED_TYPE(scripttest::EarlyOrderScript)
{
    builder.Name("", "EarlyOrderScript").Base<OrderScript>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::LateOrderScript)
{
    builder.Name("", "LateOrderScript").Base<OrderScript>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::SettingsObject)
{
    builder.Name("", "SettingsObject").Base<QuarnEngine::ScriptableObject>().Attributes(kTypeAttrPublic);
    builder.Method("Awake", &SettingsObject::Awake).Method("OnEnable", &SettingsObject::OnEnable);
    builder.Method("OnDisable", &SettingsObject::OnDisable).Method("OnDestroy", &SettingsObject::OnDestroy);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::CoroutineStartScript)
{
    builder.Name("", "CoroutineStartScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("Start", &CoroutineStartScript::Start).Method("Main", &CoroutineStartScript::Main);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::PlainStartScript)
{
    builder.Name("", "PlainStartScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("Start", &PlainStartScript::Start).Method("Main", &PlainStartScript::Main);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::CoroutineUpdateScript)
{
    builder.Name("", "CoroutineUpdateScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("Update", &CoroutineUpdateScript::Update);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::ParameterEnableScript)
{
    builder.Name("", "ParameterEnableScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnEnable", &ParameterEnableScript::OnEnable);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::TextureImageScript)
{
    builder.Name("", "TextureImageScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnRenderImage", &TextureImageScript::OnRenderImage);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::ThreeImageScript)
{
    builder.Name("", "ThreeImageScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnRenderImage", &ThreeImageScript::OnRenderImage);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::Texture2DImageScript)
{
    builder.Name("", "Texture2DImageScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnRenderImage", &Texture2DImageScript::OnRenderImage);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::AudioFilterScript)
{
    builder.Name("", "AudioFilterScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnAudioFilterRead", &AudioFilterScript::OnAudioFilterRead);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::ObjectCollisionScript)
{
    builder.Name("", "ObjectCollisionScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnCollisionEnter", &ObjectCollisionScript::OnCollisionEnter);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::StringCollisionScript)
{
    builder.Name("", "StringCollisionScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnCollisionEnter", &StringCollisionScript::OnCollisionEnter);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::TwoParameterTriggerScript)
{
    builder.Name("", "TwoParameterTriggerScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnTriggerEnter", &TwoParameterTriggerScript::OnTriggerEnter);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::ParameterVisibleScript)
{
    builder.Name("", "ParameterVisibleScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnBecameVisible", &ParameterVisibleScript::OnBecameVisible);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::LevelLoadedScript)
{
    builder.Name("", "LevelLoadedScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnLevelWasLoaded", &LevelLoadedScript::OnLevelWasLoaded);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::ParticleGameObjectScript)
{
    builder.Name("", "ParticleGameObjectScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnParticleCollision", &ParticleGameObjectScript::OnParticleCollision);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::ParticleComponentScript)
{
    builder.Name("", "ParticleComponentScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnParticleCollision", &ParticleComponentScript::OnParticleCollision);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::ServerScript)
{
    builder.Name("", "ServerScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnServerInitialized", &ServerScript::OnServerInitialized);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::PauseIntScript)
{
    builder.Name("", "PauseIntScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnApplicationPause", &PauseIntScript::OnApplicationPause);
}
// Two methods share the name "Update", and UpdateWith is listed first. The order of the two
// entries is part of what this class represents, so keep it.
QUARN_DEFINE_MANAGED_TYPE(scripttest::FirstListedScript)
{
    builder.Name("", "FirstListedScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("Update", &FirstListedScript::UpdateWith).Method("Update", &FirstListedScript::Update);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::BaseMoverScript)
{
    builder.Name("", "BaseMoverScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("Update", &BaseMoverScript::Update).Method("Awake", &BaseMoverScript::Awake);
}
// Binds its own functions to both names the base class uses, so looking up "Update" or "Awake" on
// this class can meet two candidates along the inheritance chain. The one for "Awake" is
// StaticAwake.
QUARN_DEFINE_MANAGED_TYPE(scripttest::DerivedMoverScript)
{
    builder.Name("", "DerivedMoverScript").Base<BaseMoverScript>();
    builder.Method("Update", &DerivedMoverScript::Update).Method("Awake", &DerivedMoverScript::StaticAwake);
}
// The abstract attribute alone makes this class unusable as a script; its base class would
// otherwise be fine.
QUARN_DEFINE_MANAGED_TYPE(scripttest::AbstractScript)
{
    builder.Name("", "AbstractScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
}
// The suffix `1 is the usual managed notation for one type parameter, and the expected warning
// repeats the name with it.
QUARN_DEFINE_MANAGED_TYPE(scripttest::GenericScript)
{
    builder.Name("", "GenericScript`1").Base<QuarnEngine::MonoBehaviour>().GenericDefinition<mr::GenericParameter<0>>();
}
// Derives from Object directly, so it is neither a MonoBehaviour nor a ScriptableObject. It does
// have an Update method, so being refused rests on the base class and not on a lack of callbacks.
QUARN_DEFINE_MANAGED_TYPE(scripttest::NotAScript)
{
    builder.Name("", "NotAScript").Base<QuarnEngine::Object>();
    builder.Method("Update", &NotAScript::Update);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::StateScript)
{
    builder.Name("", "StateScript").Base<QuarnEngine::StateMachineBehaviour>();
    builder.Method("Awake", &StateScript::Awake).Method("OnEnable", &StateScript::OnEnable);
}
// Inherits its callbacks and adds only the class attribute, so any difference from StateScript
// comes from that attribute.
QUARN_DEFINE_MANAGED_TYPE(scripttest::SharedStateScript)
{
    builder.Name("", "SharedStateScript").Base<StateScript>().ClassAttribute<QuarnEngine::SharedBetweenAnimatorsAttribute>();
}
// Ping carries the RPC attribute and Pong does not, which gives a marked and an unmarked method in
// the same class.
QUARN_DEFINE_MANAGED_TYPE(scripttest::RpcScript)
{
    builder.Name("", "RpcScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("Ping", &RpcScript::Ping).Attribute<QuarnEngine::RPC>();
    builder.Method("Pong", &RpcScript::Pong);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::StateEnterScript)
{
    builder.Name("", "StateEnterScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnStateEnter", &StateEnterScript::OnStateEnter);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::GrumpyScript)
{
    builder.Name("", "GrumpyScript").Base<QuarnEngine::MonoBehaviour>().Constructor(&GrumpyScript::Construct);
    builder.Field("mood", &GrumpyScript::mood);
    builder.Method("Awake", &GrumpyScript::Awake);
}
// Binds seven messages, which match the seven bits in the MessageInterest test. Adding or dropping
// one that counts as interesting changes the expected mask.
QUARN_DEFINE_MANAGED_TYPE(scripttest::InterestScript)
{
    builder.Name("", "InterestScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnCollisionStay", &InterestScript::OnCollisionStay).Method("OnCollisionEnter", &InterestScript::OnCollisionEnter);
    builder.Method("OnWillRenderObject", &InterestScript::OnWillRenderObject).Method("OnAnimatorMove", &InterestScript::OnAnimatorMove);
    builder.Method("OnAnimatorIK", &InterestScript::OnAnimatorIK).Method("OnCollisionExit2D", &InterestScript::OnCollisionExit2D);
    builder.Method("OnTriggerStay", &InterestScript::OnTriggerStay);
}
// Has one callback for each kind of host (render, GUI and audio) plus Start, which shows whether a
// host call runs Start first.
QUARN_DEFINE_MANAGED_TYPE(scripttest::HostedScript)
{
    builder.Name("", "HostedScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("Start", &HostedScript::Start).Method("OnRenderObject", &HostedScript::OnRenderObject);
    builder.Method("OnGUI", &HostedScript::OnGUI).Method("OnAudioFilterRead", &HostedScript::OnAudioFilterRead);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::MessageScript)
{
    builder.Name("", "MessageScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("OnApplicationPause", &MessageScript::OnApplicationPause).Method("OnJointBreak", &MessageScript::OnJointBreak);
    builder.Method("OnLevelWasLoaded", &MessageScript::OnLevelWasLoaded);
    builder.Method("OnControllerColliderHit", &MessageScript::OnControllerColliderHit);
    builder.Method("OnCollisionEnter", &MessageScript::OnCollisionEnter);
    builder.Method("OnParticleCollision", &MessageScript::OnParticleCollision);
    builder.Method("OnBecameVisible", &MessageScript::OnBecameVisible).Method("OnWillRenderObject", &MessageScript::OnWillRenderObject);
    builder.Method("OnTransformParentChanged", &MessageScript::OnTransformParentChanged);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::ByNameScript)
{
    builder.Name("", "ByNameScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Method("TakeFloat", &ByNameScript::TakeFloat).Method("TakeInt", &ByNameScript::TakeInt);
    builder.Method("TakeDouble", &ByNameScript::TakeDouble).Method("TakeText", &ByNameScript::TakeText);
    builder.Method("TakeAny", &ByNameScript::TakeAny).Method("TakeComponent", &ByNameScript::TakeComponent);
    builder.Method("TakeTwo", &ByNameScript::TakeTwo).Method("Nothing", &ByNameScript::Nothing);
    builder.Method("Answer", &ByNameScript::Answer);
}
QUARN_DEFINE_MANAGED_TYPE(scripttest::StepIterator)
{
    builder.Name("", "<Steps>c__Iterator0").Base<mr::Iterator>().VTable(&kStepIteratorTable);
    builder.Field("steps", &StepIterator::steps).Field("taken", &StepIterator::taken);
    // Publishes the table slot that holds Step under the name MoveNext.
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

namespace scripttest
{
namespace
{
// A test class needs both a type block above and an entry here; without the entry it is not part
// of the assembly. OrderScript, BaseMoverScript and StateScript are added ahead of the classes
// derived from them.
void RegisterScriptTestAssembly(mr::AssemblyBuilder& assembly)
{
    assembly.Add<StandInStackTraceUtility>();
    assembly.Add<StandInExceptionHandler>();
    assembly.Add<StandInSetupCoroutine>();
    assembly.Add<StandInAttributeHelper>();
    assembly.Add<ScriptGameObject>();
    assembly.Add<HitRecord>();
    assembly.Add<OtherRecord>();
    assembly.Add<OrderScript>();
    assembly.Add<EarlyOrderScript>();
    assembly.Add<LateOrderScript>();
    assembly.Add<SettingsObject>();
    assembly.Add<CoroutineStartScript>();
    assembly.Add<PlainStartScript>();
    assembly.Add<CoroutineUpdateScript>();
    assembly.Add<ParameterEnableScript>();
    assembly.Add<TextureImageScript>();
    assembly.Add<ThreeImageScript>();
    assembly.Add<Texture2DImageScript>();
    assembly.Add<AudioFilterScript>();
    assembly.Add<ObjectCollisionScript>();
    assembly.Add<StringCollisionScript>();
    assembly.Add<TwoParameterTriggerScript>();
    assembly.Add<ParameterVisibleScript>();
    assembly.Add<LevelLoadedScript>();
    assembly.Add<ParticleGameObjectScript>();
    assembly.Add<ParticleComponentScript>();
    assembly.Add<ServerScript>();
    assembly.Add<PauseIntScript>();
    assembly.Add<FirstListedScript>();
    assembly.Add<BaseMoverScript>();
    assembly.Add<DerivedMoverScript>();
    assembly.Add<AbstractScript>();
    assembly.Add<GenericScript>();
    assembly.Add<NotAScript>();
    assembly.Add<StateScript>();
    assembly.Add<SharedStateScript>();
    assembly.Add<RpcScript>();
    assembly.Add<StateEnterScript>();
    assembly.Add<GrumpyScript>();
    assembly.Add<InterestScript>();
    assembly.Add<HostedScript>();
    assembly.Add<MessageScript>();
    assembly.Add<ByNameScript>();
    assembly.Add<StepIterator>();
    assembly.Add<PlanIterator>();
    assembly.Add<CoroutineScript>();
    assembly.Add<ISearchMarker>();
    assembly.Add<MarkedScript>();
    // A generic type with concrete arguments is a type of its own, so this list of components
    // needs its own entry.
    assembly.Add<System::Collections::Generic::List<QuarnEngine::Component*>>();
    RegisterScriptFieldTestClasses(assembly);
}

// Records the bindings the script component class registers.
class RecordingAnimationModule : public IAnimationModule
{
public:
    // Keeps the plain pointer without owning it. The animation test calls through it after SetUp,
    // so the binding has to outlive the registration.
    void RegisterCustomBinding(int32_t classID, int32_t customBindingType, IAnimationBinding* binding) override
    {
        registrations.push_back(Registration{classID, customBindingType, binding});
    }

    struct Registration
    {
        int32_t classID;
        int32_t type;
        IAnimationBinding* binding;
    };
    std::vector<Registration> registrations;
};

// Shared by the tests of the process, so SetUp empties it before each registration.
RecordingAnimationModule s_AnimationModule;
}  // namespace

// The set-up runs once per process and its outcome is remembered, a failure included: later calls
// return the same answer without registering the assembly twice or trying again.
bool EnsureScriptTestRuntime()
{
    static const bool ready = [] {
        if (!monotest::EnsureMonoTestRuntime())
            return false;
        // Registering makes the name known, and the load on the next line then looks it up; a null
        // image turns into a false result.
        mr::RegisterAssembly("MonoTestScripts.dll", &RegisterScriptTestAssembly);
        return mr::ImageLoad("MonoTestScripts.dll") != nullptr;
    }();
    return ready;
}

// Takes exactly one step and journals how it went, for example "C:coroutine Start step". It
// returns null and keeps nothing, so the enumerator is not stepped again on later frames.
Coroutine* StartCoroutineStandIn(MonoBehaviour& behaviour, ManagedMethod* method, ManagedObject* enumerator)
{
    const bool stepped = mr::IteratorMoveNext(enumerator).IsTrue();
    ScriptJournal().push_back(std::string(behaviour.GetName()) + ":coroutine " + ManagedMethodGetName(method) +
                              (stepped ? " step" : " done"));
    return nullptr;
}

// Only leaves a line, which lets tests see where stopping coroutines falls: ahead of OnDisable
// when a game object is deactivated or a component destroyed.
void StopCoroutinesStandIn(MonoBehaviour& behaviour)
{
    ScriptJournal().push_back(std::string(behaviour.GetName()) + ":stop coroutines");
}

// Works from the bottom up: runtime, class registry, per-class initialisation, replaced managers,
// then the script manager. A failed ASSERT leaves this function at once, which is why TearDown
// checks its pointers for null.
void ScriptComponentTest::SetUp()
{
    ASSERT_TRUE(EnsureScriptTestRuntime());
    m_Registry = std::make_unique<basetest::ScopedRegistry>();
    EditorExtension::RegisterClass();
    Component::RegisterClass();
    GameObject::RegisterClass();
    Behaviour::RegisterClass();
    gotest::TestTransform::RegisterClass();
    MonoBehaviour::RegisterClass();
    MonoScript::RegisterClass();
    MonoManager::RegisterClass();
    DelayedCallManager::RegisterClass();
    // Comes after the last RegisterClass, because the ranges are derived from the classes
    // registered so far.
    ClassRegistry::BuildDerivedRanges();

    GameObject::InitializeClass();
    Behaviour::InitializeClass();
    MessageHandler::Create();
    // The recorder is static and would otherwise keep entries from earlier tests, and the check
    // for exactly one registration would fail from the second test on.
    s_AnimationModule.registrations.clear();
    // MonoBehaviour::InitializeClass registers its binding with the animation module set at that
    // moment, so the recorder is put in place just around that call and the earlier module returns
    // right after it.
    IAnimationModule* previousAnimation = SetAnimationModuleInterface(&s_AnimationModule);
    MonoBehaviour::InitializeClass();
    SetAnimationModuleInterface(previousAnimation);
    GetMessageHandler().ResolveAll();

    // The setters used here return the earlier value, which is kept in a member so that TearDown
    // can put it back.
    m_PreviousHierarchy = SetTransformHierarchyInterface(&m_Hierarchy);
    m_PreviousTime = SetTimeManagerInterface(&m_Time);
    m_Delayed = static_cast<DelayedCallManager*>(
        ClassRegistry::CreateObject(CLASS_DelayedCallManager, kInstanceIDNone, kMemManager, ObjectCreationMode::CreateDefault));
    ASSERT_NE(nullptr, m_Delayed);
    m_PreviousDelayed = SetDelayedCallManager(m_Delayed);

    // Read before the script manager is created and loaded, so TearDown can go back to the bridge
    // from before this test.
    m_PreviousBridge = GetScriptingBridge();
    m_Manager = static_cast<MonoManager*>(
        ClassRegistry::CreateObject(CLASS_MonoManager, kInstanceIDNone, kMemManager, ObjectCreationMode::CreateDefault));
    ASSERT_NE(nullptr, m_Manager);
    // Filled in before AwakeFromLoad, so the load finds both assemblies named.
    m_Manager->GetAssemblyNames() = {"MonoTestScripts.dll", "QuarnEngine.dll"};
    GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
    {
        ScriptingLogRecorder quiet;  // the engine assembly lacks bodies the table does not need here
        m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
    }
    SetCoroutineFunctions(&StartCoroutineStandIn, &StopCoroutinesStandIn);
    // Clearing comes last, so lines or hooks left by the set-up do not reach the test.
    ScriptJournal().clear();
    ScriptHooks().clear();
}

void ScriptComponentTest::TearDown()
{
    // Hooks go first, since deleting objects can still call script methods. A hook may hold
    // references to locals of the finished test, as the "Quitter:Awake" one does, and must not run
    // any more.
    ScriptHooks().clear();
    // Deletes in reverse order of creation, so a component goes before the game object it was
    // added to.
    for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
    {
        // Looked up by ID, because a test or the deletion of an owner may already have removed the
        // object. Such an ID yields null and is skipped.
        if (Object* object = Object::IDToPointer(*it))
            DeleteObject(object);
    }
    m_Created.clear();
    // Reset only after the tracked objects are gone, since destroying a component can still ask
    // for its coroutines to be stopped.
    SetCoroutineFunctions(nullptr, nullptr);
    if (m_Manager != nullptr)
        DeleteObject(m_Manager);
    m_Manager = nullptr;
    SetScriptingBridge(m_PreviousBridge);
    // The global pointer is switched back before the manager is deleted, so it never refers to a
    // destroyed object.
    SetDelayedCallManager(m_PreviousDelayed);
    if (m_Delayed != nullptr)
        DeleteObject(m_Delayed);
    m_Delayed = nullptr;
    SetTimeManagerInterface(m_PreviousTime);
    SetTransformHierarchyInterface(m_PreviousHierarchy);
    MonoBehaviour::CleanupClass();
    GameObject::CleanupClass();
    Behaviour::CleanupClass();
    // The registry goes after the objects and classes that were set up on it.
    m_Registry.reset();
    // Deleting the objects can journal OnDisable and OnDestroy lines, so the journal is emptied
    // once more.
    ScriptJournal().clear();
    monotest::ListTestAssemblies();
}

// Plays one frame in a fixed order, advancing frame number and time first. The start-of-frame pass
// precedes the fixed update, which is why Main and Start appear before FixedUpdate on a
// component's first frame. The dynamic pass runs twice, after Update and again after LateUpdate.
void ScriptComponentTest::RunFrame()
{
    ++m_Time.frame;
    m_Time.time += 0.02;
    m_Delayed->Update(kDelayedCallStartOfFrame);
    GetFixedBehaviourManager().Update();
    m_Delayed->Update(kDelayedCallFixedStep);
    GetBehaviourManager().Update();
    m_Delayed->Update(kDelayedCallDynamicFrame);
    GetLateBehaviourManager().Update();
    m_Delayed->Update(kDelayedCallDynamicFrame);
    m_Delayed->Update(kDelayedCallEndOfFrame);
}

// The result already has a transform. It is active unless `active` is false, and on an active
// object a script added later wakes up at once.
GameObject* ScriptComponentTest::MakeGameObject(const std::string& name, bool active)
{
    GameObject* gameObject = static_cast<GameObject*>(
        ClassRegistry::CreateObject(CLASS_GameObject, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    // Tracked straight after creation, so TearDown removes it even if a later step fails.
    Track(gameObject);
    gameObject->SetName(name.c_str());
    gotest::TestTransform* transform = static_cast<gotest::TestTransform*>(
        ClassRegistry::CreateObject(CLASS_Transform, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    Track(transform);
    transform->label = name + ".T";
    gameObject->AddComponentInternal(transform);
    // Activated only once the transform is attached, so activation works on a complete object.
    if (active)
        gameObject->SetActive(true);
    return gameObject;
}

// Creates the script asset that ties a class to an execution order; a lower number runs earlier,
// and negative ones are allowed. Tests call it before adding components of that class. Waking it
// comes last, when class and order are both set.
MonoScript* ScriptComponentTest::MakeScript(ManagedClass* klass, int32_t executionOrder)
{
    MonoScript* script = static_cast<MonoScript*>(
        ClassRegistry::CreateObject(CLASS_MonoScript, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    Track(script);
    script->InitFromClass(klass);
    script->SetExecutionOrder(executionOrder);
    script->AwakeFromLoad(kAwakeFromLoadClone);
    return script;
}

// Uses the engine's own AddComponent, so on an active game object Awake and OnEnable have run by
// the time this returns. A hook that needs the component during Awake can't use the return value
// yet. An error fails the test without stopping it.
MonoBehaviour* ScriptComponentTest::AddScript(GameObject& gameObject, ManagedClass* klass)
{
    std::string error;
    Component* added = AddComponent(gameObject, CLASS_MonoBehaviour, klass, &error);
    EXPECT_TRUE(error.empty()) << error;
    Track(added);
    return static_cast<MonoBehaviour*>(added);
}

// Makes a component with no game object. Setting the class is what creates the managed instance,
// if the class is usable, but no callback runs until AwakeFromLoad is called. The name is set
// beforehand.
MonoBehaviour* ScriptComponentTest::MakeDetached(ManagedClass* klass, const char* name)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
        ClassRegistry::CreateObject(CLASS_MonoBehaviour, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    Track(behaviour);
    behaviour->Reset();
    behaviour->SetName(name);
    behaviour->SetScriptClass(klass);
    return behaviour;
}

// The ID stays in m_Created; TearDown finds no object for it and moves on.
void ScriptComponentTest::Destroy(Object* object)
{
    DestroyObjectWithChecks(object);
}

// Stores the ID and not the pointer, since a pointer would dangle after a test destroys the
// object. Null is accepted, so callers can pass a failed result straight in.
void ScriptComponentTest::Track(Object* object)
{
    if (object != nullptr)
        m_Created.push_back(object->GetInstanceID());
}
}  // namespace scripttest

// --- Script components ---

namespace
{
typedef std::vector<std::string> ScriptLines;

class Mono_MonoBehaviour : public ScriptComponentTest
{
protected:
    // The journal lines since the last call.
    ScriptLines Take()
    {
        ScriptLines lines = ScriptJournal();
        ScriptJournal().clear();
        return lines;
    }
};

// The class comes from the script manager's common classes, so the Box helpers work only after
// SetUp has loaded the manager. Boxing copies the value out of the local.
ManagedObject* BoxInt(int32_t value)
{
    return ManagedValueBox(GetScriptingManagerPtr()->GetCommonClasses().int32, &value);
}

ManagedObject* BoxFloat(float value)
{
    return ManagedValueBox(GetScriptingManagerPtr()->GetCommonClasses().single, &value);
}

ManagedObject* BoxDouble(double value)
{
    return ManagedValueBox(GetScriptingManagerPtr()->GetCommonClasses().doubleClass, &value);
}

// Meant to be used as a hook: the exception leaves through Note and the script method, so the
// engine sees it as raised by the script.
void RaiseInScript()
{
    mr::RaiseNamed("System", "InvalidOperationException", "refused");
}
}  // namespace

// Follows one component through its whole life. Each row starts from the state the row before it
// left, so rows can't be reordered or dropped on their own.
TEST_F(Mono_MonoBehaviour, FirstCallsFollowTheLifeOfTheComponentAcrossFrames)
{
    MakeScript(mr::ClassOf<OrderScript>());
    GameObject* a = MakeGameObject("A");
    // Captured by reference in the table below: the first step stores the pointer, and the later
    // steps read it when they run, long after the table was built.
    MonoBehaviour* behaviour = nullptr;
    const struct
    {
        const char* step;
        std::function<void()> action;
        ScriptLines expected;
    } steps[] = {
        {"added to an active game object", [&] { behaviour = AddScript(*a, mr::ClassOf<OrderScript>()); },
         {"A:__internalAwake", "A:Awake", "A:OnEnable"}},
        {"first frame: Main and Start at the early delayed pass", [&] { RunFrame(); },
         {"A:Main", "A:Start", "A:FixedUpdate", "A:Update", "A:LateUpdate"}},
        {"second frame", [&] { RunFrame(); }, {"A:FixedUpdate", "A:Update", "A:LateUpdate"}},
        {"disabled", [&] { behaviour->SetEnabled(false); }, {"A:OnDisable", "A:OnDisableINTERNAL"}},
        {"a frame while disabled", [&] { RunFrame(); }, {}},
        {"enabled again: no second Awake or Start", [&] { behaviour->SetEnabled(true); }, {"A:OnEnable"}},
        {"next frame", [&] { RunFrame(); }, {"A:FixedUpdate", "A:Update", "A:LateUpdate"}},
        {"game object deactivated", [&] { a->SetActive(false); }, {"A:stop coroutines", "A:OnDisable", "A:OnDisableINTERNAL"}},
        {"reactivated", [&] { a->SetActive(true); }, {"A:OnEnable"}},
        {"destroyed", [&] { Destroy(behaviour); }, {"A:stop coroutines", "A:OnDisable", "A:OnDisableINTERNAL", "A:OnDestroy"}},
        {"a frame after", [&] { RunFrame(); }, {}},
    };
    for (const auto& step : steps)
    {
        // Cleared before the action, so a row compares only what its own step caused.
        ScriptJournal().clear();
        step.action();
        EXPECT_EQ(step.expected, ScriptJournal()) << step.step;
    }
}

// The orders are 10, 0 and -5, and the components are added as Late, Plain1, Early, Plain2. Sorted
// by order this gives Early, Plain1, Plain2, Late. Neither the order of making scripts nor that of
// adding components matches it, and Plain1 before Plain2 shows that ties keep the order of adding.
TEST_F(Mono_MonoBehaviour, ScriptsRunInExecutionOrderThenInTheOrderTheyWereAdded)
{
    MakeScript(mr::ClassOf<LateOrderScript>(), 10);
    MakeScript(mr::ClassOf<OrderScript>(), 0);
    MakeScript(mr::ClassOf<EarlyOrderScript>(), -5);
    AddScript(*MakeGameObject("Late"), mr::ClassOf<LateOrderScript>());
    AddScript(*MakeGameObject("Plain1"), mr::ClassOf<OrderScript>());
    AddScript(*MakeGameObject("Early"), mr::ClassOf<EarlyOrderScript>());
    AddScript(*MakeGameObject("Plain2"), mr::ClassOf<OrderScript>());
    RunFrame();
    ScriptLines updates;
    for (const std::string& line : ScriptJournal())
    {
        // 7 is the length of ":Update". The colon keeps out "FixedUpdate" and "LateUpdate", whose
        // last seven characters are "dUpdate" and "eUpdate". The size check keeps the subtraction
        // from wrapping on short lines.
        if (line.size() > 7 && line.compare(line.size() - 7, 7, ":Update") == 0)
            updates.push_back(line);
    }
    EXPECT_EQ((ScriptLines{"Early:Update", "Plain1:Update", "Plain2:Update", "Late:Update"}), updates);
}

TEST_F(Mono_MonoBehaviour, AnUpdateThatComesFirstRunsMainAndStartAndTheScheduledPassFindsThemDone)
{
    MonoBehaviour* behaviour = AddScript(*MakeGameObject("A"), mr::ClassOf<OrderScript>());
    ScriptJournal().clear();
    // Calls the update list directly and skips the start-of-frame pass, so the component has to
    // catch up on Main and Start itself before its first Update.
    GetBehaviourManager().Update();
    EXPECT_EQ((ScriptLines{"A:Main", "A:Start", "A:Update"}), Take());
    EXPECT_TRUE(behaviour->DidStart());
    // The start call scheduled when the component was added is still due here. It finds the start
    // already done and must not run Main or Start again.
    m_Delayed->Update(kDelayedCallStartOfFrame);
    EXPECT_EQ(ScriptLines{}, Take());
    RunFrame();
    EXPECT_EQ((ScriptLines{"A:FixedUpdate", "A:Update", "A:LateUpdate"}), Take());
}

TEST_F(Mono_MonoBehaviour, AwakeThatRaisesOrDisablesItsComponentGetsNoOnEnable)
{
    ScriptingLogRecorder log;
    // The hook runs inside the script's Awake, so the exception appears to come from that method.
    ScriptHooks()["Raiser:Awake"] = &RaiseInScript;
    MonoBehaviour* raiser = AddScript(*MakeGameObject("Raiser"), mr::ClassOf<OrderScript>());
    // Disabling takes it out of the managers again (OnDisable follows Awake).
    EXPECT_EQ((ScriptLines{"__internalAwake", "Awake", "OnDisable", "OnDisableINTERNAL"}), JournalOf("Raiser"));
    EXPECT_FALSE(raiser->GetEnabled());
    EXPECT_NE(nullptr, raiser->GetInstance());
    // Stops the test if nothing was logged, because back() on an empty list is undefined.
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_EQ(raiser->GetInstanceID(), log.Entries().back().instanceID);

    GameObject* quitterObject = MakeGameObject("Quitter");
    // Awake runs before AddScript returns, so the hook has to find the component through its game
    // object; `quitter` does not exist yet at that point.
    ScriptHooks()["Quitter:Awake"] = [&] {
        static_cast<MonoBehaviour*>(quitterObject->QueryComponentByClass(CLASS_MonoBehaviour))->SetEnabled(false);
    };
    MonoBehaviour* quitter = AddScript(*quitterObject, mr::ClassOf<OrderScript>());
    EXPECT_EQ((ScriptLines{"__internalAwake", "Awake", "OnDisable", "OnDisableINTERNAL"}), JournalOf("Quitter"));
    EXPECT_FALSE(quitter->GetEnabled());

    // Neither is in the update lists; Start never comes.
    ScriptJournal().clear();
    RunFrame();
    EXPECT_EQ(ScriptLines{}, Take());
}

TEST_F(Mono_MonoBehaviour, OnDestroyRunsOnlyAfterAwakeAndOnlyOnce)
{
    // Never active: never awoken, so destroying calls nothing.
    GameObject* sleeping = MakeGameObject("Sleeping", false);
    MonoBehaviour* never = AddScript(*sleeping, mr::ClassOf<OrderScript>());
    EXPECT_EQ(ScriptLines{}, Take());
    Destroy(never);
    EXPECT_EQ(ScriptLines{}, Take());

    // A second will-destroy logs and calls nothing.
    MonoBehaviour* twice = AddScript(*MakeGameObject("Twice"), mr::ClassOf<OrderScript>());
    Take();
    ScriptingLogRecorder log;
    // Called directly, without destroying the object, so its state can still be inspected and the
    // call repeated.
    twice->WillDestroyGameObject();
    EXPECT_EQ((ScriptLines{"Twice:OnDestroy"}), Take());
    EXPECT_TRUE(twice->IsDestroying());
    twice->WillDestroyGameObject();
    EXPECT_EQ(ScriptLines{}, Take());
    // The recorder covers both calls, so a single entry shows that the first was silent and the
    // second logged.
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour",
              log.Entries()[0].message);
    // The recorded line value is part of the check, as in the later log tests; if the engine
    // reports the message with another value, this number has to change with it.
    EXPECT_EQ(247, log.Entries()[0].line);
    EXPECT_EQ(kLogModeError, log.Entries()[0].mode);
}

TEST_F(Mono_MonoBehaviour, AScriptObjectIsAwokenAndEnabledWhenLoadedAndDisabledWhenDestroyed)
{
    // No script asset is made for the class here, only an instance of it. That is the case in
    // which the unload request below returns true but tells the script nothing.
    MonoBehaviour* settings = MakeDetached(mr::ClassOf<SettingsObject>(), "Settings");
    ASSERT_NE(nullptr, settings->GetInstance());
    EXPECT_TRUE(settings->IsScriptObjectType());
    EXPECT_EQ(ScriptLines{}, Take());
    settings->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_EQ((ScriptLines{"Settings:Awake", "Settings:OnEnable"}), Take());
    // Woken again: Awake and OnEnable ran already.
    settings->AwakeFromLoad(kAwakeFromLoadFromFile);
    EXPECT_EQ(ScriptLines{}, Take());
    EXPECT_TRUE(settings->WillUnloadScriptableObject());
    EXPECT_EQ(ScriptLines{}, Take()) << "without a script asset nothing is told";
    Destroy(settings);
    EXPECT_EQ((ScriptLines{"Settings:OnDisable", "Settings:OnDestroy"}), Take());
}

// Main's enumerator has no steps and Start's has one, hence "done" and "step". The order also
// shows that Main's coroutine is started before Start is called.
TEST_F(Mono_MonoBehaviour, StartThatReturnsAnEnumeratorRunsAsACoroutineAtTheFirstPass)
{
    AddScript(*MakeGameObject("C"), mr::ClassOf<CoroutineStartScript>());
    EXPECT_EQ(ScriptLines{}, Take());
    m_Delayed->Update(kDelayedCallStartOfFrame);
    EXPECT_EQ((ScriptLines{"C:Main", "C:coroutine Main done", "C:Start", "C:coroutine Start step"}), Take());
}

TEST_F(Mono_MonoBehaviour, UnusableClassesGiveComponentsWithoutInstance)
{
    const struct
    {
        ManagedClass* klass;
        const char* warning;
    } cases[] = {
        {mr::ClassOf<AbstractScript>(), "The class named 'AbstractScript' is abstract. The script class can't be abstract!"},
        {mr::ClassOf<NotAScript>(), "The class named 'NotAScript' is not derived from MonoBehaviour or ScriptableObject!"},
        {mr::ClassOf<GenericScript>(), "The class named 'GenericScript`1' is generic. Generic MonoBehaviours are not supported!"},
    };
    for (const auto& c : cases)
    {
        // A new recorder for each row, so the count of one belongs to that class alone.
        ScriptingLogRecorder log;
        MonoBehaviour* behaviour = MakeDetached(c.klass, "Broken");
        EXPECT_EQ(nullptr, behaviour->GetInstance()) << c.warning;
        ASSERT_EQ(1u, log.Entries().size()) << c.warning;
        EXPECT_EQ(c.warning, log.Entries()[0].message);
        EXPECT_EQ(1510, log.Entries()[0].line);
        EXPECT_EQ(kLogModeWarning, log.Entries()[0].mode);
        EXPECT_EQ(behaviour->GetInstanceID(), log.Entries()[0].instanceID);
        // Every call is a no-op.
        behaviour->Update();
        // Neither Update nor a load may reach a script here; the empty journal after the loop
        // confirms it for the three classes together.
        behaviour->AwakeFromLoad(kAwakeFromLoadFromFile);
        EXPECT_EQ(0u, behaviour->GetMessageInterest());
    }
    EXPECT_EQ(ScriptLines{}, Take());

    // A constructor that raises is logged; the instance stays.
    ScriptingLogRecorder log;
    MonoBehaviour* grumpy = MakeDetached(mr::ClassOf<GrumpyScript>(), "Grumpy");
    EXPECT_NE(nullptr, grumpy->GetInstance());
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("NotSupportedException: not in this mood", log.Entries()[0].message);
    EXPECT_EQ(grumpy->GetInstanceID(), log.Entries()[0].instanceID);
}

TEST_F(Mono_MonoBehaviour, MessageInterestHasABitPerInterestingMessage)
{
    MonoBehaviour* interested = AddScript(*MakeGameObject("I"), mr::ClassOf<InterestScript>());
    // One bit for each of the seven messages InterestScript binds, adding up to 979. OrderScript,
    // checked next, gives 0, so life-cycle callbacks such as Awake and Update set no bit.
    EXPECT_EQ(1u | 2u | 16u | 64u | 128u | 256u | 512u, interested->GetMessageInterest());
    MonoBehaviour* plain = AddScript(*MakeGameObject("P"), mr::ClassOf<OrderScript>());
    EXPECT_EQ(0u, plain->GetMessageInterest());
}

TEST_F(Mono_MonoBehaviour, MessagesReachTheScriptWithTheirArgumentConverted)
{
    ManagedObject* hit = ManagedObjectNew(mr::ClassOf<HitRecord>());
    ManagedObject* other = ManagedObjectNew(mr::ClassOf<OtherRecord>());
    // The conversion function is a lambda without captures, so it can reach the record only
    // through a static.
    static ManagedObject* s_Collision = nullptr;
    // Assigned apart from the definition, since a static's initialiser runs once per process while
    // this object is new in each run of the test.
    s_Collision = hit;
    // Returns the same record whatever pointer the message holds, so the OnCollisionEnter row can
    // send a null pointer and still expect HitRecord. The earlier function is put back at the end
    // of the test.
    ScriptCollisionRecordFunction previous =
        SetScriptCollisionRecordFunction(kMessageParameterCollision, [](void*) { return s_Collision; });

    GameObject* m = MakeGameObject("M");
    GameObject* target = MakeGameObject("Target");
    MonoBehaviour* behaviour = nullptr;
    {
        ScriptingLogRecorder quiet;  // OnLevelWasLoaded's deprecation warning
        behaviour = AddScript(*m, mr::ClassOf<MessageScript>());
    }
    Take();
    const struct
    {
        const MessageIdentifier& message;
        std::function<void(MessageData&)> fill;
        ScriptLines expected;
    } cases[] = {
        {kOnApplicationPause, [](MessageData& d) { d.SetBool(true); }, {"M:OnApplicationPause=true"}},
        {kOnJointBreak, [](MessageData& d) { d.SetFloat(2.5f); }, {"M:OnJointBreak=2.5"}},
        {kOnLevelWasLoaded, [](MessageData& d) { d.SetInt(3); }, {"M:OnLevelWasLoaded=3"}},
        {kOnControllerColliderHit, [&](MessageData& d) { d.type = kMessageParameterManagedObject; d.scriptingObject = hit; },
         {"M:OnControllerColliderHit=HitRecord"}},
        // Null passes as null.
        {kOnControllerColliderHit, [](MessageData& d) { d.type = kMessageParameterManagedObject; d.scriptingObject = nullptr; },
         {"M:OnControllerColliderHit=null"}},
        {kOnCollisionEnter, [](MessageData& d) { d.SetPointer(nullptr, kMessageParameterCollision); }, {"M:OnCollisionEnter=HitRecord"}},
        {kOnParticleCollision, [&](MessageData& d) { d.SetObject(target, CLASS_GameObject); }, {"M:OnParticleCollision=Target"}},
        {kOnBecameVisible, [](MessageData&) {}, {"M:OnBecameVisible"}},
        // A message method may be a coroutine.
        {kOnTransformParentChanged, [](MessageData&) {}, {"M:OnTransformParentChanged", "M:coroutine OnTransformParentChanged step"}},
    };
    for (const auto& c : cases)
    {
        // Created anew for each row, so the type and value of one message can't leak into the
        // next.
        MessageData data;
        c.fill(data);
        m->SendMessageToComponents(c.message, data);
        EXPECT_EQ(c.expected, Take()) << c.message.messageName;
    }

    // A managed object of the wrong class is refused.
    {
        // The argument is an OtherRecord where the method takes a HitRecord. The call must be
        // dropped and logged once, under the component's ID, naming both the expected and the
        // actual class.
        ScriptingLogRecorder log;
        MessageData data;
        data.type = kMessageParameterManagedObject;
        data.scriptingObject = other;
        m->SendMessageToComponents(kOnControllerColliderHit, data);
        EXPECT_EQ(ScriptLines{}, Take());
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("OnControllerColliderHit couldn't be called because the expected parameter HitRecord doesn't match OtherRecord.",
                  log.Entries()[0].message);
        EXPECT_EQ(1172, log.Entries()[0].line);
        EXPECT_EQ(kLogModeError, log.Entries()[0].mode);
        EXPECT_EQ(behaviour->GetInstanceID(), log.Entries()[0].instanceID);
    }

    // Disabled: messages marked for enabled behaviours only stay away.
    behaviour->SetEnabled(false);
    Take();
    MessageData none;
    m->SendMessageToComponents(kOnWillRenderObject, none);
    EXPECT_EQ(ScriptLines{}, Take());
    m->SendMessageToComponents(kOnBecameVisible, none);
    EXPECT_EQ((ScriptLines{"M:OnBecameVisible"}), Take());
    behaviour->SetEnabled(true);
    Take();
    m->SendMessageToComponents(kOnWillRenderObject, none);
    EXPECT_EQ((ScriptLines{"M:OnWillRenderObject"}), Take());

    SetScriptCollisionRecordFunction(kMessageParameterCollision, previous);
}

TEST_F(Mono_MonoBehaviour, CallsByNameFitTheArgumentToTheParameter)
{
    MonoBehaviour* behaviour = AddScript(*MakeGameObject("N"), mr::ClassOf<ByNameScript>());
    GameObject* other = MakeGameObject("Other");
    Take();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Numbers are converted between int, float and double, and conversion to int cuts toward zero:
    // 2.9 becomes 2 and -2.9 becomes -2. Beyond the int range the nearest limit is used, so 1e20
    // gives 2147483647, and NaN gives 0.
    const struct
    {
        const char* method;
        // A function and not an object, so the argument is created just when its row runs.
        std::function<ManagedObject*()> argument;
        ScriptLines expected;
    } cases[] = {
        {"TakeFloat", [] { return BoxFloat(1.5f); }, {"N:TakeFloat=1.5"}},
        {"TakeFloat", [] { return BoxInt(3); }, {"N:TakeFloat=3"}},
        {"TakeFloat", [] { return BoxDouble(0.25); }, {"N:TakeFloat=0.25"}},
        {"TakeDouble", [] { return BoxFloat(0.5f); }, {"N:TakeDouble=0.5"}},
        {"TakeDouble", [] { return BoxInt(-7); }, {"N:TakeDouble=-7"}},
        {"TakeInt", [] { return BoxFloat(2.9f); }, {"N:TakeInt=2"}},
        {"TakeInt", [] { return BoxDouble(-2.9); }, {"N:TakeInt=-2"}},
        // Out of range and NaN saturate instead of being undefined.
        {"TakeInt", [] { return BoxFloat(1e20f); }, {"N:TakeInt=2147483647"}},
        {"TakeInt", [] { return BoxDouble(-1e300); }, {"N:TakeInt=-2147483648"}},
        {"TakeInt", [nan] { return BoxFloat(nan); }, {"N:TakeInt=0"}},
        {"TakeText", [] { return reinterpret_cast<ManagedObject*>(mr::StringFromUtf8("hi")); }, {"N:TakeText=hi"}},
        {"TakeAny", [] { return BoxInt(1); }, {"N:TakeAny=Int32"}},
        {"TakeComponent", [behaviour] { return behaviour->GetInstance(); }, {"N:TakeComponent=ByNameScript"}},
        // An argument ignored by a method without parameters.
        {"Nothing", [] { return BoxInt(1); }, {"N:Nothing"}},
        // What does not fit goes to the managed InvokeMember.
        {"TakeFloat", [] { return reinterpret_cast<ManagedObject*>(mr::StringFromUtf8("x")); }, {"N:InvokeMember:TakeFloat(String)"}},
        {"TakeText", [] { return BoxInt(1); }, {"N:InvokeMember:TakeText(Int32)"}},
        {"TakeComponent", [other] { return GetOrCreateManagedWrapper(other); }, {"N:InvokeMember:TakeComponent(GameObject)"}},
    };
    for (const auto& c : cases)
    {
        ScriptingLogRecorder log;
        ManagedObject* exception = nullptr;
        // The exception pointer starts as null and has to stay so, including for the rows that
        // fall through to InvokeMember; these also must not log anything.
        behaviour->CallMethodWithArgument(behaviour->FindInstanceMethod(c.method), c.argument(), &exception);
        EXPECT_EQ(nullptr, exception) << c.method;
        EXPECT_EQ(c.expected, Take()) << c.method;
        EXPECT_TRUE(log.Entries().empty()) << c.method;
    }

    // The result comes back.
    ManagedObject* answer = behaviour->CallMethodWithArgument(behaviour->FindInstanceMethod("Answer"), nullptr, nullptr);
    // Unboxing needs an object, so a null result ends the test here.
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, *static_cast<int32_t*>(ManagedObjectUnbox(answer)));

    // Wrong argument counts are refused with their two lines.
    const struct
    {
        const char* method;
        ManagedObject* argument;
        int line;
        const char* text;
    } refusals[] = {
        {"TakeInt", nullptr, 782,
         "Failed to call function TakeInt of class ByNameScript\nCalling function TakeInt with no parameters but the function "
         "requires 1."},
        {"TakeTwo", BoxInt(1), 788,
         "Failed to call function TakeTwo of class ByNameScript\nCalling function TakeTwo with 1 parameter but the function "
         "requires 2."},
    };
    for (const auto& r : refusals)
    {
        ScriptingLogRecorder log;
        EXPECT_EQ(nullptr, behaviour->CallMethodWithArgument(behaviour->FindInstanceMethod(r.method), r.argument, nullptr));
        EXPECT_EQ(ScriptLines{}, Take());
        ASSERT_EQ(1u, log.Entries().size()) << r.method;
        // Compared through FullText, so the check holds even if the second line of the text
        // arrives in the trace instead of the message.
        EXPECT_EQ(r.text, FullText(log.Entries()[0]));
        EXPECT_EQ(r.line, log.Entries()[0].line);
        EXPECT_EQ(kLogModeError, log.Entries()[0].mode);
    }
}

TEST_F(Mono_MonoBehaviour, TheEnabledFlagIsAnimatableThroughItsBinding)
{
    // SetUp caused this registration through MonoBehaviour::InitializeClass. The size is asserted
    // because the next line reads entry 0.
    ASSERT_EQ(1u, s_AnimationModule.registrations.size());
    const RecordingAnimationModule::Registration& registration = s_AnimationModule.registrations[0];
    EXPECT_EQ(CLASS_MonoBehaviour, registration.classID);
    EXPECT_EQ(24, registration.type);
    IAnimationBinding& binding = *registration.binding;

    AnimationGenericBinding generic{};
    EXPECT_TRUE(binding.GenerateBinding("m_Enabled", generic));
    AnimationGenericBinding other{};
    EXPECT_FALSE(binding.GenerateBinding("m_Speed", other));
    AnimationGenericBinding references{};
    // The right property name is still refused when the curve is marked as holding object
    // references, since the flag is a plain on/off value.
    references.flags = AnimationGenericBinding::kObjectReferenceCurve;
    EXPECT_FALSE(binding.GenerateBinding("m_Enabled", references));
    MonoBehaviour* behaviour = AddScript(*MakeGameObject("B"), mr::ClassOf<OrderScript>());
    AnimationBoundCurve bound;
    // Binding reports the value type and fills `bound` with the component and the attribute, which
    // the reads and writes below use to find their target.
    EXPECT_EQ(kMessageParameterBool, binding.BindValue(behaviour, generic, bound));
    EXPECT_EQ(behaviour, bound.targetObject);
    EXPECT_EQ(generic.attribute, bound.attribute);
    EXPECT_EQ(1.0f, binding.GetFloatValue(bound));
    // The size of the value decides and its sign is ignored: 0.002 and -0.002 enable, 0.0005 and
    // -0.0005 disable, so the cut-off lies between them. The component starts enabled and each row
    // flips it, so a write that does nothing would fail.
    const struct
    {
        float value;
        bool enabled;
    } writes[] = {{0.0f, false}, {0.002f, true}, {0.0005f, false}, {-0.002f, true}, {-0.0005f, false}, {1.0f, true}};
    for (const auto& w : writes)
    {
        binding.SetFloatValue(bound, w.value);
        EXPECT_EQ(w.enabled, behaviour->GetEnabled()) << w.value;
        // Reading gives back exactly 1 or 0, not the number written: after 0.002 it returns 1.
        EXPECT_EQ(w.enabled ? 1.0f : 0.0f, binding.GetFloatValue(bound));
    }
}

TEST_F(Mono_MonoBehaviour, RequiredComponentsAndWrappersByIDForTheManagedSide)
{
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    ScriptingClassPtr required[2] = {nullptr, nullptr};
    // The managed side returns three slots of which the middle one is null. It is skipped and the
    // rest move up, leaving Transform and Behaviour.
    EXPECT_EQ(2u, bridge->GetRequiredComponentTypes(mr::ClassOf<OrderScript>(), required, 2));
    EXPECT_EQ(mr::ClassOf<QuarnEngine::Transform>(), required[0]);
    EXPECT_EQ(mr::ClassOf<QuarnEngine::Behaviour>(), required[1]);
    ScriptingClassPtr one[1] = {nullptr};
    // The return value is the full number of requirements, even when the buffer is smaller. With
    // room for 1 it still returns 2 and fills only the first entry, so a caller can tell that its
    // buffer was too short.
    EXPECT_EQ(2u, bridge->GetRequiredComponentTypes(mr::ClassOf<OrderScript>(), one, 1));
    EXPECT_EQ(mr::ClassOf<QuarnEngine::Transform>(), one[0]);
    EXPECT_EQ(0u, bridge->GetRequiredComponentTypes(mr::ClassOf<SettingsObject>(), required, 2));
    EXPECT_EQ(nullptr, GetRequiredComponentsOfClass(nullptr));
    {
        ScriptingLogRecorder log;
        EXPECT_EQ(0u, bridge->GetRequiredComponentTypes(mr::ClassOf<NotAScript>(), required, 2));
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("InvalidOperationException: no requirements today", log.Entries()[0].message);
    }

    GameObject* live = MakeGameObject("Live");
    GameObject* filed = MakeGameObject("Filed");
    basetest::FakePersistentManager persistent;
    // `filed` is registered under its own ID, not under 4242, so a lookup of 4242 misses the live
    // objects and has to go through the persistent manager.
    persistent.loadable[4242] = filed;
    // Declared after `persistent` and so destroyed before it, which means the installed pointer
    // never outlives the object.
    basetest::ScopedPersistentManager scoped(&persistent);
    // The wrappers are created beforehand, so the comparisons by pointer prove that the lookup
    // returns the existing wrapper and not a second one.
    ManagedObject* liveWrapper = GetOrCreateManagedWrapper(live);
    ManagedObject* filedWrapper = GetOrCreateManagedWrapper(filed);
    ASSERT_NE(nullptr, liveWrapper);
    const struct
    {
        InstanceID id;
        uint32_t flags;
        ManagedObject* expected;
    } cases[] = {
        {live->GetInstanceID(), kNoTransferOptions, liveWrapper},
        {live->GetInstanceID(), kSerializedFileLoadMode, liveWrapper},
        {kInstanceIDNone, kSerializedFileLoadMode, nullptr},
        {kInstanceIDNone, kNoTransferOptions, nullptr},
        // Not registered: loaded through the persistent manager.
        {4242, kSerializedFileLoadMode, filedWrapper},
        {4242, kNoTransferOptions, filedWrapper},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, InstanceIDToManagedObject(c.id, c.flags)) << c.id << " " << c.flags;
    // The two rows for 4242 differ only in their flags and leave one request in each list, so the
    // flag picks the way of loading. The rows for the live object and the empty ID must not ask
    // for a load at all.
    EXPECT_EQ((std::vector<InstanceID>{4242}), persistent.threadedLoadRequests);
    EXPECT_EQ((std::vector<InstanceID>{4242}), persistent.loadRequests);
}

namespace
{
// Appends to a circular list in which `head` is only a marker. The node is first taken out of any
// list it is in. The old last node, head.prev, must be linked to the new one before head.prev is
// overwritten, or its link would be lost. In an empty list head.prev is head itself, so both of
// its links end up at the node.
void LinkAtEnd(BehaviourListNode& head, BehaviourListNode& node)
{
    node.RemoveFromList();
    node.prev = head.prev;
    node.next = &head;
    head.prev->next = &node;
    head.prev = &node;
}

// Plays all three hosts at once and records what components ask of them. The lists hold nodes that
// belong to the components, not to this class; image filters are ignored.
class RecordingScriptHosts : public ScriptRenderHost, public ScriptGUIHost, public ScriptAudioHost
{
public:
    RecordingScriptHosts()
    {
        // An empty list is a head that points to itself. LinkAtEnd relies on this, and the test
        // checks for emptiness the same way.
        renderObjects.prev = renderObjects.next = &renderObjects;
        guiNodes.prev = guiNodes.next = &guiNodes;
    }
    ~RecordingScriptHosts() override
    {
        // Takes out the nodes still linked, so a component that outlives the hosts keeps no
        // pointer into them. Each removal changes renderObjects.next, which is what ends the loop.
        while (renderObjects.next != &renderObjects)
            renderObjects.next->RemoveFromList();
        while (guiNodes.next != &guiNodes)
            guiNodes.next->RemoveFromList();
        renderObjects.prev = renderObjects.next = nullptr;
        guiNodes.prev = guiNodes.next = nullptr;
    }

    void AddRenderObject(BehaviourListNode& node) override { LinkAtEnd(renderObjects, node); }
    void AddImageFilter(Component&, MonoBehaviour&, ScriptImageFilterCallback, bool, bool) override {}
    void RemoveImageFilter(Component&, MonoBehaviour&, ScriptImageFilterCallback) override {}

    // The test expects the same number back from the component, which shows that its mask comes
    // from the host.
    int32_t GetGUITargetMask(ManagedClass*) override { return 5; }
    void RegisterGUINode(BehaviourListNode& node) override { LinkAtEnd(guiNodes, node); }
    // Calls the script's OnGUI and then notes the ID, so a pass is counted only after its call has
    // returned.
    void RunGUIPass(MonoBehaviour& behaviour, MonoBehaviourGUIState*&, ManagedMethod* onGUI, InstanceID id, void*) override
    {
        ScriptingInvocationForHosts(behaviour, onGUI);
        guiPasses.push_back(id);
    }
    void DestroyGUIState(MonoBehaviourGUIState*) override {}

    // The address of `filter` serves as the handle. Only its identity matters; the integer is
    // never read.
    void* CreateScriptFilter(MonoBehaviour&) override { return &filter; }
    // With a wrong handle the flag is recorded inverted, so the comparison of the list fails
    // without a separate check of the handle.
    void SetFilterBypass(void* handle, bool bypass) override { bypasses.push_back(handle == &filter ? bypass : !bypass); }
    void DropScriptFilter(void* handle) override { dropped.push_back(handle); }

    static void ScriptingInvocationForHosts(MonoBehaviour& behaviour, ManagedMethod* method) { behaviour.CallMethodNoArgs(method); }

    BehaviourListNode renderObjects;
    BehaviourListNode guiNodes;
    std::vector<InstanceID> guiPasses;
    int filter = 0;
    std::vector<bool> bypasses;
    std::vector<void*> dropped;
};

std::string s_ConsoleText;

// Appends to a static string, since a plain function hook has nowhere else to keep its text. A
// single message is cut at 511 characters by the buffer.
int RecordConsole(int, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, arguments);
    s_ConsoleText += text;
    return 0;
}
}  // namespace

TEST_F(Mono_MonoBehaviour, ModuleHostsGetTheirListsAndTheirCallsRunStartFirst)
{
    // Without the GUI module OnGUI is reported as not called.
    {
        // The text is static and is only ever appended to, so it has to be emptied before
        // recording.
        s_ConsoleText.clear();
        ConsolePrintHook previous = GetConsolePrintHook();
        SetConsolePrintHook(&RecordConsole);
        // Added while none of the test's hosts is installed. The object stays alive, which is why
        // "Bare:Start" turns up at the start pass further down.
        AddScript(*MakeGameObject("Bare"), mr::ClassOf<HostedScript>());
        SetConsolePrintHook(previous);
        EXPECT_EQ("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n", s_ConsoleText);
    }

    RecordingScriptHosts hosts;
    ScriptRenderHost* previousRender = SetScriptRenderHost(&hosts);
    ScriptGUIHost* previousGUI = SetScriptGUIHost(&hosts);
    ScriptAudioHost* previousAudio = SetScriptAudioHost(&hosts);
    {
        MonoBehaviour* behaviour = AddScript(*MakeGameObject("H"), mr::ClassOf<HostedScript>());
        Take();
        // The last node has to lead back to the head, which shows that the ring is closed before
        // its owners are read.
        ASSERT_EQ(&hosts.renderObjects, hosts.renderObjects.prev->next);
        EXPECT_EQ(behaviour, hosts.renderObjects.next->owner);
        EXPECT_EQ(behaviour, hosts.guiNodes.next->owner);
        EXPECT_EQ(5, behaviour->GetGUITargetMask());
        EXPECT_EQ(&hosts.filter, behaviour->GetExistingAudioFilter());
        // One entry after adding: the filter was switched on once, by clearing its bypass.
        EXPECT_EQ(std::vector<bool>{false}, hosts.bypasses);

        // A render call that comes before the start pass runs Start first.
        behaviour->RenderObject();
        EXPECT_EQ((ScriptLines{"H:Start", "H:OnRenderObject"}), Take());
        // Start already ran for the render call, so the GUI pass journals OnGUI alone.
        behaviour->DoGUI(nullptr);
        EXPECT_EQ((ScriptLines{"H:OnGUI"}), Take());
        EXPECT_EQ(std::vector<InstanceID>{behaviour->GetInstanceID()}, hosts.guiPasses);
        // The start pass then only reaches the component made without hosts.
        m_Delayed->Update(kDelayedCallStartOfFrame);
        EXPECT_EQ((ScriptLines{"Bare:Start"}), Take());

        // Disabled: out of both lists, the filter bypassed.
        behaviour->SetEnabled(false);
        // A head that points to itself again means that the component's node has left the list.
        EXPECT_EQ(&hosts.renderObjects, hosts.renderObjects.next);
        EXPECT_EQ(&hosts.guiNodes, hosts.guiNodes.next);
        EXPECT_EQ((std::vector<bool>{false, true}), hosts.bypasses);
        Destroy(behaviour);
        // The one handle the component received is given back exactly once when it is destroyed.
        EXPECT_EQ(std::vector<void*>{&hosts.filter}, hosts.dropped);
    }
    // The hosts are replaced before `hosts` goes out of scope, so the globals don't point at a
    // dead local.
    SetScriptRenderHost(previousRender);
    SetScriptGUIHost(previousGUI);
    SetScriptAudioHost(previousAudio);
}

TEST_F(Mono_MonoBehaviour, StoresTheScriptAndNameAfterTheBehaviourAndBindsTheScriptWhenRead)
{
    // Made before the component, so that setting the class finds this asset; the ID check two
    // lines on depends on it.
    MonoScript* script = MakeScript(mr::ClassOf<SettingsObject>());
    MonoBehaviour* source = MakeDetached(mr::ClassOf<SettingsObject>(), "Preset");
    EXPECT_EQ(script->GetInstanceID(), source->GetScriptID());
    const std::vector<uint8_t> bytes = serializetest::WriteObjectBytes(*source);
    // Taken as unsigned so that the shifts below are well defined for any ID. They produce the low
    // byte first: 0x01020304 is stored as 4, 3, 2, 1.
    const uint32_t id = static_cast<uint32_t>(script->GetInstanceID());
    // The layout is 12 bytes for the game object, zero because the component is detached, 4 for
    // the flag, 12 for the script and 12 for the name, 40 in all. The name takes a 4-byte length,
    // 6 characters and 2 bytes of padding up to the next multiple of 4.
    const std::vector<uint8_t> expected = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // m_GameObject
        1, 0, 0, 0,                          // m_Enabled, aligned
        static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24),
        0, 0, 0, 0, 0, 0, 0, 0,              // m_Script
        6, 0, 0, 0, 'P', 'r', 'e', 's', 'e', 't', 0, 0,  // m_Name, aligned
    };
    EXPECT_EQ(expected, bytes);

    MonoBehaviour* read = static_cast<MonoBehaviour*>(
        ClassRegistry::CreateObject(CLASS_MonoBehaviour, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    Track(read);
    MemoryCacheReader memory(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(kNoTransferOptions);
    transfer.GetCachedReader().Init(&memory, 0, bytes.size());
    // No class is set on `read` by hand. The script ID in the data has to be enough to bind the
    // script and create the instance, which the checks below confirm.
    read->Transfer_BinaryRead(transfer);
    EXPECT_FALSE(transfer.GetCachedReader().HasFailed());
    EXPECT_EQ(script->GetInstanceID(), read->GetScriptID());
    EXPECT_STREQ("Preset", read->GetName());
    ASSERT_NE(nullptr, read->GetInstance());
    EXPECT_EQ(mr::ClassOf<SettingsObject>(), ManagedObjectGetClass(read->GetInstance()));
    EXPECT_EQ("SettingsObject", read->GetScriptFullClassName());

    // A clone takes the source's script.
    MonoBehaviour* clone = static_cast<MonoBehaviour*>(
        ClassRegistry::CreateObject(CLASS_MonoBehaviour, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    Track(clone);
    // Passes on the script alone, with no serialized data involved, and that is already enough to
    // give the clone an instance.
    clone->SetScriptFromSource(*source);
    EXPECT_EQ(script->GetInstanceID(), clone->GetScriptID());
    EXPECT_NE(nullptr, clone->GetInstance());
}
