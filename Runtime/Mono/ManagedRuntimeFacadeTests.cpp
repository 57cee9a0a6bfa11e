/*
 * Builds the managed world that the Mono tests run in, then checks the façade against it. The type
 * definitions describe C++ structs to the managed runtime as classes, and two registration
 * routines gather them into a test engine assembly and a test game assembly. EnsureMonoTestRuntime
 * starts the runtime once per process and loads both beside the real engine assembly;
 * ListTestAssemblies puts the three images into the class search list. The tests compare façade
 * answers with the names, orders and sizes declared here, so a change to a definition can change
 * an expected result. The last test shuts the shared runtime down and starts it again.
 */
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingHandleCalls.h"

#include <cstring>
#include <thread>
#include <vector>

#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

using namespace monotest;

// --- The test assemblies ---

ManagedObject* Recorder::s_Observed = nullptr;

// Stores every argument in a field of matching kind, so that a caller can invoke it through the
// runtime and read back what arrived. The list mixes the kinds an invocation must pass
// differently: small and wide integers, a float, an enum, a struct, references and a raw pointer.
// The call count goes up last, after all arguments are stored.
void Recorder::TakeAll(Bool b, int32_t i, float f, ManagedString* s, ManagedObject* o, const Vec2& v, ManagedArray* a, Mood m, int64_t l,
                       void* p)
{
    flag = b;
    number = i;
    real = f;
    text = s;
    object = o;
    vector = v;
    array = a;
    mood = m;
    wide = l;
    pointer = p;
    ++calls;
}

int32_t Recorder::One(int32_t a)
{
    ++calls;
    return a;
}

int32_t Recorder::Three(int32_t a, int32_t b, int32_t c)
{
    ++calls;
    return a + b + c;
}

Bool Recorder::IsReady()
{
    ++calls;
    return Bool::From(true);
}

// Counts the call before raising, so the counter shows that the body was entered although no value
// comes back. No return statement follows because RaiseNamed leaves the method by raising.
Bool Recorder::Fails()
{
    ++calls;
    mr::RaiseNamed("System", "InvalidOperationException", "the recorder refuses");
}

// Keeps the last object passed in a static slot that all recorders share; each call overwrites the
// one before.
void Recorder::Observe(ManagedObject* value)
{
    s_Observed = value;
}

// The list is a function-local static, so it is created on first use and does not depend on the
// order in which static objects of different source files are initialised. It lives until the
// process ends and collects the calls of all tests, unless a test clears it.
std::vector<std::string>& StartupHooks::Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

void StartupHooks::Raises()
{
    // Recorded before the raise; in the other order the entry would be missing and the call would
    // look as if it had not happened.
    Calls().push_back("Raises");
    mr::RaiseNamed("System", "InvalidOperationException", "start-up failed");
}

void Grumpy::Construct(ManagedObject* self)
{
    // The field is written before the raise, so a mood of -1 proves that the constructor ran on
    // this very object even though it failed. Objects made without a constructor keep 0, and
    // Friendly's constructor leaves 1.
    static_cast<Grumpy*>(self)->mood = -1;
    mr::RaiseNamed("System", "NotSupportedException", "not in this mood");
}

void Friendly::Construct(ManagedObject* self)
{
    static_cast<Friendly*>(self)->mood = 1;
}

// Raises from the static constructor, so initialising the class fails. ManagedObjectNew then has
// to answer null for a class that is otherwise ordinary.
void BrokenInit::InitStatics()
{
    mr::RaiseNamed("System", "InvalidOperationException", "statics refused");
}

// One state shared by the trace utility, the catcher and the tests: tests set the switches and the
// trace text, the managed methods read them and record what they were given. Being function-local,
// it is created on the first request.
TraceUtilityState& monotest::TraceState()
{
    static TraceUtilityState s_State;
    return s_State;
}

void monotest::ResetTraceStandIns()
{
    TraceUtilityState& state = TraceState();
    state.trace.clear();
    state.extractRaises = false;
    state.postprocessRaises = false;
    state.lastStripFlag = false;
    state.catcherCalls = 0;
}

// Gives the trace text a test has placed in the shared state, or raises when the test has asked
// for a failing extraction.
ManagedString* TraceUtility::ExtractStackTrace()
{
    if (TraceState().extractRaises)
        mr::RaiseNamed("System", "InvalidOperationException", "no trace today");
    return mr::StringFromUtf8(TraceState().trace.c_str());
}

ManagedString* TraceUtility::PostprocessStacktrace(ManagedString* trace, Bool strip)
{
    // The flag is recorded before the possible raise, so a test can check what was passed even
    // when post-processing fails.
    TraceState().lastStripFlag = strip.IsTrue();
    if (TraceState().postprocessRaises)
        mr::RaiseNamed("System", "InvalidOperationException", "no post-processing today");
    // The prefix marks text that went through this method: a trace "at A" comes back as "post:at
    // A", so a test can tell a processed trace from a raw one.
    const std::string text = "post:" + mr::StringToUtf8(trace);
    return mr::StringFromUtf8(text.c_str());
}

// Describes an exception as its class name, then ": " and its message when it has one. An
// InvalidOperationException with the message "statics refused" gives "InvalidOperationException:
// statics refused"; with an empty message the class name stands alone. The trace handed out is the
// exception's own string reference, not a copy.
void TraceUtility::ExtractStringFromExceptionInternal(ManagedObject* exception, ManagedString** message, ManagedString** stackTrace)
{
    // This check comes before either out-slot is written, so for a PoisonException, or a class
    // derived from it, the caller finds both slots as it left them.
    if (mr::ClassDerivesFrom(exception->klass, mr::ClassOf<PoisonException>()))
        mr::RaiseNamed("System", "NotSupportedException", "cannot describe that");
    std::string text = exception->klass->name;
    const std::string own = mr::StringToUtf8(mr::ExceptionGetMessage(exception));
    if (!own.empty())
        text += ": " + own;
    *message = mr::StringFromUtf8(text.c_str());
    *stackTrace = static_cast<System::Exception*>(exception)->stackTrace;
}

void TraceUtility::SetProjectFolder(ManagedString* folder)
{
    ++TraceState().projectFolderCalls;
    TraceState().projectFolder = mr::StringToUtf8(folder);
}

void UECatcher::RegisterUECatcher()
{
    ++TraceState().catcherCalls;
}

namespace
{
// Both tables share the RecorderVTable layout, so Legs has the same slot in each and the derived
// table differs just in the function behind it. The virtual method test relies on this pair: asked
// for Legs on a DerivedRecorder, the runtime must answer with the derived class's method.
const RecorderVTable kRecorderTable = {{}, &Recorder::Legs};
const RecorderVTable kDerivedRecorderTable = {{}, &DerivedRecorder::Legs};
}

QUARN_DEFINE_MANAGED_TYPE(monotest::EngineObject)
{
    builder.Name("QuarnEngine", "Object").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    // ManagedObjectGetNative and ManagedObjectSetNative read and write the native pointer at byte
    // 16, directly after the object header, without looking the field up. This has to stay the
    // first field of the root wrapper class; a field placed before it would be taken for the
    // native pointer.
    builder.Field("m_CachedPtr", &EngineObject::cachedPtr);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::EngineCamera)
{
    // The class query test compares the attribute word of this class with exactly these two bits,
    // so adding another attribute here changes its expected value.
    builder.Name("QuarnEngine", "Camera").Base<EngineObject>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("depth", &EngineCamera::depth, kFieldAttrPublic);
    builder.Method("FireOnPreCull", &EngineCamera::FireOnPreCull).Method("FireOnPreRender", &EngineCamera::FireOnPreRender);
    builder.Method("FireOnPostRender", &EngineCamera::FireOnPostRender);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::EngineException)
{
    builder.Name("QuarnEngine", "QuarnException").Base<System::Exception>().Attributes(kTypeAttrPublic | kTypeAttrSerializable);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::EngineComponent)
{
    builder.Name("QuarnEngine", "Component").Base<EngineObject>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::TransformImpostor)
{
    // Carries an engine class name but no base, so it does not derive from EngineObject. A check
    // by name alone accepts it, while a check of the bases does not.
    builder.Name("QuarnEngine", "Transform").Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::VRBehaviour)
{
    // The namespace differs from that of the other engine classes here, so a lookup has to compare
    // the namespace as well as the simple name.
    builder.Name("QuarnEngine.VR", "Behaviour").Base<EngineObject>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::EngineCollision)
{
    builder.Name("QuarnEngine", "Collision").Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::EngineCollision2D)
{
    builder.Name("QuarnEngine", "Collision2D").Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::TraceUtility)
{
    builder.Name("QuarnEngine", "StackTraceUtility").Attributes(kTypeAttrPublic);
    builder.Method("ExtractStackTrace", &TraceUtility::ExtractStackTrace);
    builder.Method("PostprocessStacktrace", &TraceUtility::PostprocessStacktrace);
    builder.Method("ExtractStringFromExceptionInternal", &TraceUtility::ExtractStringFromExceptionInternal);
    builder.Method("SetProjectFolder", &TraceUtility::SetProjectFolder);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::UECatcher)
{
    builder.Name("QuarnEngine", "UnhandledExceptionHandler").Attributes(kTypeAttrPublic);
    builder.Method("RegisterUECatcher", &UECatcher::RegisterUECatcher);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::PoisonException)
{
    builder.Name("MonoTests", "PoisonException").Base<System::Exception>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::ShadowException)
{
    // Has the namespace and name of the core library's System.Exception but is a separate class
    // without that base. The class search test uses the clash: with no assembly name the core
    // library's class must win, and this one is found when "MonoTestEngine.dll" is named.
    builder.Name("System", "Exception").Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::ForeignList)
{
    // Has the name of the core library's generic list but lives in another assembly. It even has a
    // field called items in second place, so ManagedClassIsGenericList must refuse it by where it
    // is defined, not by its name or shape.
    builder.Name("System.Collections.Generic", "List`1").Attributes(kTypeAttrPublic);
    builder.Field("first", &ForeignList::first).Field("items", &ForeignList::items);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::Twin)
{
    // The game assembly declares a class of the same full name (GameTwin). Which of the two a
    // search without an assembly name finds depends on the order of the assembly list.
    builder.Name("Twins", "Twin").Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::Vec2)
{
    builder.Name("", "Vec2").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Field("x", &Vec2::x, kFieldAttrPublic).Field("y", &Vec2::y, kFieldAttrPublic);
    builder.Method("Length2", &Vec2::Length2);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::Mood)
{
    // No field or underlying type is given to the builder here, yet the tests expect the class to
    // be an enum over a 32-bit integer, 4 bytes in size. Wide is the 64-bit counterpart, with 8
    // bytes.
    builder.Name("", "Mood").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::Wide)
{
    builder.Name("", "Wide").Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::Recorder)
{
    builder.Name("", "Recorder").Base<EngineObject>().Attributes(kTypeAttrPublic).VTable(&kRecorderTable);
    // The order of these calls is the order in which the runtime lists the fields, and the tests
    // rely on it: flag comes first and distance last, twelve in all. The access flags matter as
    // well, since number must be public and real must not be.
    builder.Field("flag", &Recorder::flag, kFieldAttrPublic).Field("number", &Recorder::number, kFieldAttrPublic);
    builder.Field("real", &Recorder::real).Field("text", &Recorder::text).Field("object", &Recorder::object);
    builder.Field("vector", &Recorder::vector).Field("array", &Recorder::array).Field("mood", &Recorder::mood);
    builder.Field("wide", &Recorder::wide).Field("pointer", &Recorder::pointer).Field("calls", &Recorder::calls);
    // The field's type is an enum over a 64-bit integer, which makes it the example for the
    // unsupported enum message.
    builder.Field("distance", &Recorder::distance, kFieldAttrPublic);
    // The methods are listed in this order too; the tests expect TakeAll first and One second, and
    // a search by name with any parameter count takes the first match in this order.
    builder.Method("TakeAll", &Recorder::TakeAll).Method("One", &Recorder::One).Method("Three", &Recorder::Three);
    builder.Method("IsReady", &Recorder::IsReady).Method("Fails", &Recorder::Fails).Method("StoredFlag", &Recorder::StoredFlag);
    builder.Method("Answer", &Recorder::Answer).Method("Ping", &Recorder::Ping).Method("Echo", &Recorder::Echo);
    // The casts pick one overload each, because the plain address of an overloaded member function
    // is ambiguous. The parameterless form comes second, so a search of this class for "Overload"
    // that accepts any count finds the one with a parameter unless methods with parameters are
    // rejected.
    builder.Method("Overload", static_cast<int32_t (Recorder::*)(int32_t)>(&Recorder::Overload));
    builder.Method("Overload", static_cast<int32_t (Recorder::*)()>(&Recorder::Overload));
    builder.Method("OnlyInBase", &Recorder::OnlyInBase).Method("Shared", &Recorder::Shared);
    builder.Method("Method15555", &Recorder::Method15555).Method("Method20515", &Recorder::Method20515);
    builder.Method("StaticSum", &Recorder::StaticSum).Method("Observe", &Recorder::Observe);
    builder.Virtual("Legs", &RecorderVTable::Legs);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::DerivedRecorder)
{
    builder.Name("", "DerivedRecorder").Base<Recorder>().Attributes(kTypeAttrPublic).VTable(&kDerivedRecorderTable);
    // Both names also exist in Recorder. Shared hides the base method of the same shape, while
    // this Overload takes two parameters, so a search from this class for "Overload" with one or
    // no parameter has to climb to Recorder.
    builder.Method("Shared", &DerivedRecorder::Shared).Method("Overload", &DerivedRecorder::Overload);
    builder.Virtual("Legs", &RecorderVTable::Legs);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::Outer)
{
    builder.Name("", "Outer");
}
QUARN_DEFINE_MANAGED_TYPE(monotest::Inner)
{
    // Nested directly in Outer, while Deep is nested in this class. The nested class query on
    // Outer must therefore give one class, not two, and the full type name reads "Outer/Inner".
    builder.Name("", "Inner").NestedIn<Outer>();
}
QUARN_DEFINE_MANAGED_TYPE(monotest::Deep)
{
    builder.Name("", "Deep").NestedIn<Inner>();
}
QUARN_DEFINE_MANAGED_TYPE(monotest::Grumpy)
{
    builder.Name("", "Grumpy").Base<EngineObject>().Constructor(&Grumpy::Construct);
    builder.Field("mood", &Grumpy::mood);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::Friendly)
{
    builder.Name("", "Friendly").Base<EngineObject>().Constructor(&Friendly::Construct);
    builder.Field("mood", &Friendly::mood);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::BrokenInit)
{
    builder.Name("", "BrokenInit").StaticConstructor(&BrokenInit::InitStatics);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::Marked)
{
    builder.Name("", "Marked").Base<System::Attribute>();
}
QUARN_DEFINE_MANAGED_TYPE(monotest::Tagged)
{
    builder.Name("", "Tagged").ClassAttribute<Marked>();
    // An Attribute call applies to the member described just before it, so here it marks the field
    // marked and leaves plain without one. Inserting another field between the two calls would
    // move the attribute to that field.
    builder.Field("plain", &Tagged::plain).Field("marked", &Tagged::marked).Attribute<Marked>();
    builder.Method("Run", &Tagged::Run).Attribute<Marked>();
}
QUARN_DEFINE_MANAGED_TYPE(monotest::StartupHooks)
{
    builder.Name("Game", "Boot").Attributes(kTypeAttrPublic);
    builder.Method("First", &StartupHooks::First).Method("Second", &StartupHooks::Second);
    builder.Method("Raises", &StartupHooks::Raises).Method("Takes", &StartupHooks::Takes);
    builder.Method("Instance", &StartupHooks::Instance);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::LaterStartupHooks)
{
    builder.Name("Game", "LaterBoot").Base<StartupHooks>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(monotest::GameTwin)
{
    // Shares namespace and name with Twin of the engine assembly, so that list order and the
    // assembly name are the two things that tell them apart.
    builder.Name("Twins", "Twin").Attributes(kTypeAttrPublic);
}

namespace monotest
{
// The name includes its parameter list, so ResolveInternalCall finds it under the full name. The
// other route, cutting the name before the "(", is tested with "MonoTests.Probe::Pong", which is
// registered without a list.
const char* const kProbeInternalCallName = "MonoTests.Probe::Ping()";

// The façade test compares the address of this function with what the registry gives back, without
// calling it.
int32_t ProbeInternalCall()
{
    return 99;
}

namespace
{
// The classes of "MonoTestEngine.dll". ShadowException, ForeignList and Twin are here because they
// must be declared outside the core library and, for Twin, in another assembly than GameTwin;
// moved elsewhere, the search and generic list tests would lose their clashes.
void RegisterEngineTestAssembly(mr::AssemblyBuilder& assembly)
{
    assembly.Add<EngineObject>();
    assembly.Add<EngineCamera>();
    assembly.Add<EngineException>();
    assembly.Add<EngineComponent>();
    assembly.Add<TransformImpostor>();
    assembly.Add<VRBehaviour>();
    assembly.Add<EngineCollision>();
    assembly.Add<EngineCollision2D>();
    assembly.Add<TraceUtility>();
    assembly.Add<UECatcher>();
    assembly.Add<PoisonException>();
    assembly.Add<ShadowException>();
    assembly.Add<ForeignList>();
    assembly.Add<Twin>();
}

void RegisterGameTestAssembly(mr::AssemblyBuilder& assembly)
{
    assembly.Add<Vec2>();
    assembly.Add<Mood>();
    assembly.Add<Wide>();
    assembly.Add<Recorder>();
    assembly.Add<DerivedRecorder>();
    assembly.Add<Outer>();
    assembly.Add<Inner>();
    assembly.Add<Deep>();
    assembly.Add<Grumpy>();
    assembly.Add<Friendly>();
    assembly.Add<BrokenInit>();
    assembly.Add<Marked>();
    assembly.Add<Tagged>();
    assembly.Add<GameTwin>();
    assembly.Add<StartupHooks>();
    assembly.Add<LaterStartupHooks>();
}


// Written by the registration routine while the runtime starts, read later through
// ProbeWasRegisteredBeforeStart. It stays false if the routine has not run or ran after the start.
bool s_ProbeRegisteredBeforeStart = false;

void RegisterTestInternalCalls()
{
    // The order cannot be observed once the start has finished, so the routine notes at the moment
    // it runs whether the runtime was still stopped.
    s_ProbeRegisteredBeforeStart = !mr::RuntimeIsStarted();
    RegisterInternalCall(kProbeInternalCallName, reinterpret_cast<const void*>(&ProbeInternalCall));
}

// The three images stay null until EnsureMonoTestRuntime has loaded them, so the accessors and
// ListTestAssemblies are of use after it has returned true.
ManagedImage* s_EngineImage = nullptr;
ManagedImage* s_GameImage = nullptr;
ManagedImage* s_QuarnEngineImage = nullptr;
}

// Starts the runtime for the whole test process, registers and loads the assemblies, and reports
// whether everything worked. Later calls give the stored answer without starting anything, also
// when the first attempt failed or when a test has since shut the runtime down.
bool EnsureMonoTestRuntime()
{
    // The initialiser of a local static runs once, and the language makes other threads wait while
    // it runs, so no lock is needed.
    static const bool ready = [] {
        const std::string folder = ::testing::TempDir();
        const char* argv[] = {"MonoTests"};
        // Installed before the start because ManagedRuntimeStart runs the routine itself, ahead of
        // the runtime.
        SetInternalCallRegistrationFunction(&RegisterTestInternalCalls);
        // As the player: the records of curves, gradients, operations and
        // coroutines are made and given back by the engine.
        RegisterScriptingHandleCalls();
        const bool started = ManagedRuntimeStart(folder.c_str(), folder.c_str(), 1, argv);
        // Taken out again before the result is looked at, so it does not stay installed on the
        // failing path either. A later start, such as the one in the last test, then registers
        // nothing through it.
        SetInternalCallRegistrationFunction(nullptr);
        if (!started)
            return false;
        // Registration ties a file name to the routine that describes its classes; the load that
        // follows needs that tie. The second load leaves out the ".dll" ending, and since the
        // result must be non-null below, it also shows that a bare name is enough.
        mr::RegisterAssembly("MonoTestEngine.dll", &RegisterEngineTestAssembly);
        mr::RegisterAssembly("MonoTestGame.dll", &RegisterGameTestAssembly);
        s_EngineImage = mr::ImageLoad("MonoTestEngine.dll");
        s_GameImage = mr::ImageLoad("MonoTestGame");
        // The assembly has to be registered before it is opened by name on the next line, where
        // the ending is again left out.
        quarnapi::RegisterQuarnEngineAssembly();
        s_QuarnEngineImage = ManagedDomainAssemblyOpen("QuarnEngine");
        // One missing image makes the whole set-up fail, so a true result means that all three
        // accessors give an image.
        return s_EngineImage != nullptr && s_GameImage != nullptr && s_QuarnEngineImage != nullptr;
    }();
    return ready;
}

bool ProbeWasRegisteredBeforeStart()
{
    return s_ProbeRegisteredBeforeStart;
}

ManagedImage* EngineTestImage()
{
    return s_EngineImage;
}

ManagedImage* GameTestImage()
{
    return s_GameImage;
}

ManagedImage* QuarnEngineImage()
{
    return s_QuarnEngineImage;
}

// Puts the three images into the search list and sets up the common classes from it. Tests that
// replace the list can call this to get the usual order back.
void ListTestAssemblies()
{
    ManagedImage* const images[] = {s_EngineImage, s_GameImage, s_QuarnEngineImage};
    // The position in the array is the search order: the test engine comes before the test game,
    // so "Twins.Twin" without an assembly name is the engine's Twin and not GameTwin.
    SetManagedAssemblyImages(images, 3);
    // The first request also makes every later set-up of the common classes
    // rebuild the record.
    GetCoreManagedClasses();
    BuildCoreManagedClasses();
}

// The recorder that log messages go to. Record is a plain callback without a user pointer, so it
// finds its object through this static.
ScriptingLogRecorder* ScriptingLogRecorder::s_Current = nullptr;

namespace
{
// Replaces console printing while a recorder lives: it writes nothing and returns 0.
int QuietConsole(int, const char*, va_list)
{
    return 0;
}
}

// The previous callback and console hook are read in the initialiser list, before the body
// replaces them; the destructor needs them to put things back.
ScriptingLogRecorder::ScriptingLogRecorder() : m_Previous(GetScriptingLogCallback()), m_PreviousHook(GetConsolePrintHook())
{
    // Set before the callback is installed, so a message arriving from then on finds its recorder.
    s_Current = this;
    SetScriptingLogCallback(&Record);
    SetConsolePrintHook(&QuietConsole);
}

// Puts back the previous hook and callback, then clears the current recorder last. It is set to
// null and not to an earlier recorder, so recorders are meant to live one at a time and not
// nested.
ScriptingLogRecorder::~ScriptingLogRecorder()
{
    SetConsolePrintHook(m_PreviousHook);
    SetScriptingLogCallback(m_Previous);
    s_Current = nullptr;
}

// Turns one log call into an entry, splitting the text at its first line break. "boom\nat A\nat B"
// becomes the message "boom" and the trace "at A\nat B"; text without a line break has an empty
// trace. A message that itself spans lines keeps its first line, and the rest goes into the trace.
// Null text and a null file name become empty strings.
void ScriptingLogRecorder::Record(const char* messageWithTrace, int, const char* file, int line, int mode, int instanceID, int, int64_t)
{
    if (s_Current == nullptr)
        return;
    std::string message = messageWithTrace != nullptr ? messageWithTrace : "";
    // The callback receives the message, "\n" and the trace.
    std::string trace;
    const size_t newline = message.find('\n');
    if (newline != std::string::npos)
    {
        // The trace is copied out before the message is shortened, since resizing drops everything
        // from the line break on.
        trace = message.substr(newline + 1);
        message.resize(newline);
    }
    s_Current->m_Entries.push_back(Entry{message, file != nullptr ? file : "", line, mode, instanceID, trace});
}

std::string ExceptionMessage(ManagedObject* exception)
{
    return mr::StringToUtf8(mr::ExceptionGetMessage(exception));
}
}

// --- Tests of the façade ---

class Mono_ManagedRuntimeFacade : public MonoFixture {};

TEST_F(Mono_ManagedRuntimeFacade, ObjectsCarryTheirClassAndNativePointerAndBoxTheirValues)
{
    EXPECT_EQ(nullptr, ManagedObjectGetNative(nullptr));

    Recorder* recorder = static_cast<Recorder*>(ManagedObjectNew(mr::ClassOf<Recorder>()));
    ASSERT_NE(nullptr, recorder);
    EXPECT_EQ(mr::ClassOf<Recorder>(), ManagedObjectGetClass(recorder));
    EXPECT_EQ(0, recorder->calls); // zero-filled, no constructor
    // Just the address of this variable matters: it serves as a recognisable native pointer and is
    // not read through.
    int native = 0;
    ManagedObjectSetNative(recorder, &native);
    EXPECT_EQ(&native, recorder->cachedPtr);
    EXPECT_EQ(&native, ManagedObjectGetNative(recorder));

    // Allocation that raises gives null: an abstract class, a class whose
    // static constructor fails.
    LogCapture log;
    EXPECT_EQ(nullptr, ManagedObjectNew(mr::ClassOf<System::ValueType>()));
    EXPECT_EQ(nullptr, ManagedObjectNew(mr::ClassOf<BrokenInit>()));
    // The two failed allocations leave nothing in the log: the exception is dropped, not reported,
    // and null is the caller's one sign of failure.
    EXPECT_EQ(0u, log.Size());

    // Boxing a value copies it; boxing a reference class gives the reference.
    const Vec2 value{3.0f, 4.0f};
    ManagedObject* boxed = ManagedValueBox(mr::ClassOf<Vec2>(), &value);
    EXPECT_EQ(mr::ClassOf<Vec2>(), boxed->klass);
    EXPECT_EQ(4.0f, static_cast<Vec2*>(ManagedObjectUnbox(boxed))->y);
    // The value starts behind the 16-byte object header, at the same distance as the first field
    // of an ordinary object.
    EXPECT_EQ(reinterpret_cast<char*>(boxed) + 16, ManagedObjectUnbox(boxed));
    // ManagedValueBox takes the address of a value, and for a reference class that value is the
    // reference itself. Hence a variable holding the reference is passed by address, not the
    // object.
    ManagedObject* reference = recorder;
    EXPECT_EQ(recorder, ManagedValueBox(mr::ClassOf<Recorder>(), &reference));

    ManagedObject* slot = nullptr;
    ManagedStoreReference(&slot, recorder);
    EXPECT_EQ(recorder, slot);

    // The override of a virtual method for the object's class.
    ManagedMethod* legs = ManagedClassFindMethod(mr::ClassOf<Recorder>(), "Legs", 0);
    // The method record is looked up on the base class but asked for with a derived object, as a
    // caller holding a base method would do.
    ManagedObject* derived = ManagedObjectNew(mr::ClassOf<DerivedRecorder>());
    ManagedMethod* override = ManagedObjectGetVirtualMethod(derived, legs);
    ASSERT_NE(nullptr, override);
    EXPECT_EQ(mr::ClassOf<DerivedRecorder>(), ManagedMethodGetClass(override));
    EXPECT_EQ(legs, ManagedObjectGetVirtualMethod(recorder, legs));
    ManagedMethod* answer = ManagedClassFindMethod(mr::ClassOf<Recorder>(), "Answer", 0);
    EXPECT_EQ(answer, ManagedObjectGetVirtualMethod(derived, answer)); // not virtual: unchanged
}

TEST_F(Mono_ManagedRuntimeFacade, ConstructorsRunRaiseCatchOrLog)
{
    ManagedObject* friendly = ManagedObjectNew(mr::ClassOf<Friendly>());
    ManagedObjectConstruct(friendly);
    EXPECT_EQ(1, static_cast<Friendly*>(friendly)->mood);

    ManagedObject* grumpy = ManagedObjectNew(mr::ClassOf<Grumpy>());
    // RaisedBy hands back the exception that left the call, so this checks that the plain form
    // lets it through, unlike the catching and logging forms below.
    ManagedObject* raised = RaisedBy([grumpy] { ManagedObjectConstruct(grumpy); });
    ASSERT_NE(nullptr, raised);
    EXPECT_STREQ("NotSupportedException", raised->klass->name);

    // The slot starts with an unrelated object. A null afterwards proves that the call cleared it;
    // starting from null would prove nothing.
    ManagedObject* exception = friendly; // cleared first
    ManagedObjectConstructCatch(friendly, &exception);
    EXPECT_EQ(nullptr, exception);
    ManagedObjectConstructCatch(grumpy, &exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("not in this mood", ExceptionMessage(exception));

    ScriptingLogRecorder log;
    // Neither the null object nor the constructor that succeeds may leave an entry, so the single
    // entry checked below can come just from the failing one.
    ManagedObjectConstructLogged(nullptr);
    ManagedObjectConstructLogged(friendly);
    EXPECT_TRUE(log.Entries().empty());
    ManagedObjectConstructLogged(grumpy);
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("NotSupportedException: not in this mood", log.Entries()[0].message);
    EXPECT_EQ(0x20104, log.Entries()[0].mode);
    EXPECT_EQ(0, log.Entries()[0].instanceID);
    EXPECT_EQ("currently not available on morvik", log.Entries()[0].file);
    EXPECT_EQ(-1, log.Entries()[0].line);
}

TEST_F(Mono_ManagedRuntimeFacade, BoundObjectsAreTheNativeObjectsOneWrapper)
{
    basetest::ScopedRegistry registry;
    basetest::TestBase::RegisterClass();
    ClassRegistry::BuildDerivedRanges();
    Object* native = ClassRegistry::CreateObject(basetest::kTestBaseClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    ASSERT_NE(nullptr, native);
    // Counted before the first binding and compared as a difference, because pinned handles made
    // elsewhere may already exist.
    const uint32_t pinnedBefore = mr::GCHandleCount(mr::kGCHandlePinned);

    ManagedObject* wrapper = ManagedObjectNewBound(mr::ClassOf<EngineCamera>(), native);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(native, ManagedObjectGetNative(wrapper));
    EXPECT_EQ(wrapper, native->GetCachedScriptingObject());
    EXPECT_EQ(pinnedBefore + 1, mr::GCHandleCount(mr::kGCHandlePinned)); // kept alive by the native object
    // A second binding gives the first wrapper; the new object stays unbound.
    EXPECT_EQ(wrapper, ManagedObjectNewBound(mr::ClassOf<EngineCamera>(), native));
    // The native object already has a wrapper, yet the answer is null: the new object is made
    // before anything is bound, and an abstract class gives none.
    EXPECT_EQ(nullptr, ManagedObjectNewBound(mr::ClassOf<System::ValueType>(), native));

    // The constructing form binds first, then constructs into the out-slot.
    Object* other = ClassRegistry::CreateObject(basetest::kTestBaseClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    ManagedObject* exception = nullptr;
    ManagedObject* grumpy = ManagedObjectNewBoundConstructed(mr::ClassOf<Grumpy>(), other, &exception);
    // A failing constructor does not undo the binding. The object is returned and stays the native
    // object's wrapper, while the exception sits in the out-slot, so a caller has to check the
    // slot and not the returned pointer.
    ASSERT_NE(nullptr, grumpy);
    EXPECT_EQ(grumpy, other->GetCachedScriptingObject());
    EXPECT_EQ(-1, static_cast<Grumpy*>(grumpy)->mood);
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("NotSupportedException", exception->klass->name);

    // Destroying the native object cuts the link and lets the wrapper go.
    DeleteObject(native);
    DeleteObject(other);
    EXPECT_EQ(nullptr, ManagedObjectGetNative(wrapper));
    EXPECT_EQ(nullptr, ManagedObjectGetNative(grumpy));
    // Two native objects were bound, so two pinned handles were added; being back at the starting
    // count shows that both were released.
    EXPECT_EQ(pinnedBefore, mr::GCHandleCount(mr::kGCHandlePinned));
}

TEST_F(Mono_ManagedRuntimeFacade, StringsConvertToUtf8AndBack)
{
    EXPECT_EQ("", ManagedStringToUtf8(nullptr));
    EXPECT_EQ("", ManagedStringToUtf8(ManagedStringFromUtf8("")));
    EXPECT_EQ(nullptr, ManagedStringFromUtf8(nullptr));

    struct Case
    {
        std::u16string units;
        std::string utf8;
    };
    // The emoji is the pair D83D DE00: 0x3D shifted left by ten bits is 0xF400, plus 0x200 and
    // 0x10000 gives 0x1F600, hence F0 9F 98 80. Alone, D83D is encoded as it stands, ED A0 BD. The
    // expected literal is split before its "A" because a hex escape would otherwise take that
    // letter as another digit.
    const Case cases[] = {
        {u"plain", "plain"},
        {u"h\u00e9llo \u20ac", "h\xc3\xa9llo \xe2\x82\xac"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},                  // a surrogate pair: one 4-byte sequence
        {std::u16string(1, u'\xD83D') + u"A", "\xed\xa0\xbd" "A"}, // a lone high surrogate: 3 bytes of its own value
        {u"A" + std::u16string(1, u'\xDC00'), "A\xed\xb0\x80"},  // a lone low surrogate
    };
    for (const Case& c : cases)
    {
        // Built from UTF-16 units with a count, which lets an unpaired surrogate into the string
        // so that the conversion out of it can be tested.
        ManagedString* string = mr::StringFromUtf16(c.units.data(), static_cast<int32_t>(c.units.size()));
        EXPECT_EQ(c.utf8, ManagedStringToUtf8(string));
        EXPECT_EQ(c.utf8, ManagedStringArgToUtf8(string));
        EXPECT_EQ(c.utf8, ManagedStringArgToUtf8Copy(string));
    }

    // The byte count ends the text (through the bridge).
    ManagedString* counted = static_cast<ManagedString*>(ManagedStringFromUtf8Length("h\xc3\xa9llo", 3));
    ASSERT_NE(nullptr, counted);
    // Three bytes are one for "h" and two for the accented letter, which makes two UTF-16 units;
    // the "llo" behind them must not be read.
    EXPECT_EQ(2, counted->Length());
    EXPECT_EQ("h\xc3\xa9", ManagedStringToUtf8(counted));
    EXPECT_TRUE(IsNullManagedString(nullptr));
    EXPECT_FALSE(IsNullManagedString(counted));
}

TEST_F(Mono_ManagedRuntimeFacade, ArraysKeepElementsFromByte32)
{
    ManagedArray* numbers = ManagedArrayNew(mr::ClassOf<int32_t>(), 3);
    ASSERT_NE(nullptr, numbers);
    EXPECT_EQ(3, ManagedArrayLength(numbers));
    // Elements start at byte 32, so element 2 of a 4-byte type lies at 32 + 2 * 4 = 40.
    EXPECT_EQ(reinterpret_cast<char*>(numbers) + 32 + 2 * 4, ManagedArrayElementAddress(numbers, 2, 4));
    *static_cast<int32_t*>(ManagedArrayElementAddress(numbers, 2, 4)) = 17;
    EXPECT_EQ(17, static_cast<int32_t*>(numbers->Data())[2]);
    // Compared by pointer: asking for the array class of the same element class and rank must give
    // the same record again, while a different rank, tested below, gives another.
    EXPECT_EQ(ManagedArrayClassOf(mr::ClassOf<int32_t>(), 1), numbers->klass);
    EXPECT_EQ(mr::ClassOf<int32_t>(), ManagedClassGetElementClass(numbers->klass));
    EXPECT_EQ(4, ManagedArrayClassElementSize(numbers->klass));

    ManagedArray* objects = ManagedArrayNew(mr::ClassOf<Recorder>(), 2);
    ManagedObject* recorder = ManagedObjectNew(mr::ClassOf<Recorder>());
    EXPECT_EQ(nullptr, ManagedArrayGetReference(objects, 1));
    ManagedArraySetReference(objects, 1, recorder);
    EXPECT_EQ(recorder, ManagedArrayGetReference(objects, 1));
    EXPECT_EQ(8, ManagedArrayClassElementSize(objects->klass));
    EXPECT_NE(ManagedArrayClassOf(mr::ClassOf<Recorder>(), 1), ManagedArrayClassOf(mr::ClassOf<Recorder>(), 2));

    // Pairs a class with the bytes one of its values takes in a field or array. A reference class
    // counts 8 whatever the size of its objects; a struct counts its fields without the object
    // header, so the two floats of Vec2 also make 8.
    struct Case
    {
        ManagedClass* klass;
        int32_t size;
    };
    const Case cases[] = {
        {mr::ClassOf<void>(), 0},     {mr::ClassOf<Bool>(), 1},          {mr::ClassOf<uint8_t>(), 1},  {mr::ClassOf<char16_t>(), 2},
        {mr::ClassOf<int16_t>(), 2},  {mr::ClassOf<int32_t>(), 4},       {mr::ClassOf<float>(), 4},    {mr::ClassOf<int64_t>(), 8},
        {mr::ClassOf<double>(), 8},   {mr::ClassOf<void*>(), 8},         {mr::ClassOf<ManagedString>(), 8},
        {mr::ClassOf<Recorder>(), 8}, {mr::ClassOf<Vec2>(), 8},          {mr::ClassOf<Mood>(), 4},     {mr::ClassOf<Wide>(), 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.size, ManagedClassElementSize(c.klass)) << c.klass->name;
}

TEST_F(Mono_ManagedRuntimeFacade, ClassQueriesAnswerFromTheClassRecords)
{
    ManagedClass* recorder = mr::ClassOf<Recorder>();
    ManagedClass* camera = mr::ClassOf<EngineCamera>();
    EXPECT_STREQ("Camera", ManagedClassGetName(camera));
    EXPECT_STREQ("QuarnEngine", ManagedClassGetNamespace(camera));
    EXPECT_EQ(EngineTestImage(), ManagedClassGetImage(camera));
    EXPECT_STREQ("MonoTestEngine.dll", ManagedClassGetImageName(camera));
    EXPECT_STREQ("mscorlib.dll", ManagedClassGetImageName(mr::ClassOf<int32_t>()));
    EXPECT_EQ(ManagedCoreLibraryImage(), ManagedClassGetImage(mr::ClassOf<int32_t>()));
    EXPECT_EQ(mr::ClassOf<EngineObject>(), ManagedClassGetParent(camera));
    EXPECT_EQ(nullptr, ManagedClassGetParent(mr::ClassOf<ManagedObject>()));

    // Subclass tests take interfaces and the root object class; derivation only bases.
    EXPECT_TRUE(ManagedClassIsSubclassOf(camera, mr::ClassOf<EngineObject>()));
    EXPECT_TRUE(ManagedClassIsSubclassOf(camera, camera));
    EXPECT_TRUE(ManagedClassIsSubclassOf(mr::ClassOf<int32_t>(), mr::ClassOf<ManagedObject>()));
    EXPECT_FALSE(ManagedClassIsSubclassOf(mr::ClassOf<EngineObject>(), camera));
    ManagedClass* arrayList = ManagedImageFindClass(ManagedCoreLibraryImage(), "System.Collections", "ArrayList");
    ManagedClass* iList = mr::ClassOf<System::Collections::IList>();
    EXPECT_TRUE(ManagedClassIsSubclassOf(arrayList, iList));
    // ArrayList implements IList but has no such base class. This pair shows where the two tests
    // part: the subclass test accepts interfaces, the derivation test does not.
    EXPECT_FALSE(ManagedClassDerivesFrom(arrayList, iList));
    EXPECT_TRUE(ManagedClassDerivesFrom(camera, mr::ClassOf<EngineObject>()));
    EXPECT_TRUE(ManagedClassDerivesFrom(camera, camera));

    EXPECT_TRUE(ManagedClassIsValueType(mr::ClassOf<Vec2>()));
    EXPECT_FALSE(ManagedClassIsValueType(recorder));
    EXPECT_TRUE(ManagedClassIsEnum(mr::ClassOf<Mood>()));
    EXPECT_FALSE(ManagedClassIsEnum(mr::ClassOf<Vec2>()));
    ASSERT_NE(nullptr, ManagedEnumGetUnderlyingType(mr::ClassOf<Mood>()));
    EXPECT_EQ(kManagedTypeI4, ManagedTypeGetKind(ManagedEnumGetUnderlyingType(mr::ClassOf<Mood>())));
    EXPECT_EQ(nullptr, ManagedEnumGetUnderlyingType(recorder));
    EXPECT_TRUE(ManagedClassIsAbstract(mr::ClassOf<System::ValueType>()));
    EXPECT_FALSE(ManagedClassIsAbstract(recorder));
    EXPECT_TRUE(ManagedClassIsInterface(iList));
    EXPECT_TRUE(ManagedClassIsInterface(mr::ClassOf<mr::GenericParameter<0>>())); // a generic parameter
    EXPECT_FALSE(ManagedClassIsInterface(recorder));
    EXPECT_EQ(kTypeAttrPublic | kTypeAttrSealed, ManagedClassGetFlags(camera));
    // The C++ struct begins with the managed object header, so its sizeof is the instance size
    // with the header included.
    EXPECT_EQ(sizeof(EngineCamera), ManagedClassInstanceSize(camera));

    // Generic lists: only the core library's "List`1".
    ManagedClass* coreList = ManagedImageFindClass(ManagedCoreLibraryImage(), "System.Collections.Generic", "List`1");
    ASSERT_NE(nullptr, coreList);
    EXPECT_TRUE(ManagedClassIsGenericDefinition(coreList));
    EXPECT_FALSE(ManagedClassIsGenericInstance(coreList));
    EXPECT_TRUE(ManagedClassIsGenericList(coreList));
    ManagedField* items = ManagedGenericListItemsField(coreList);
    ASSERT_NE(nullptr, items);
    EXPECT_STREQ("_items", ManagedFieldGetName(items));
    ManagedClass* foreignList = mr::ClassOf<ForeignList>();
    EXPECT_STREQ("List`1", ManagedClassGetName(foreignList));
    EXPECT_FALSE(ManagedClassIsGenericList(foreignList));
    EXPECT_EQ(nullptr, ManagedGenericListItemsField(foreignList));
    EXPECT_FALSE(ManagedClassIsGenericDefinition(recorder));

    // Type records and type objects.
    EXPECT_EQ(recorder, ManagedClassFromType(ManagedClassGetType(recorder)));
    ManagedObject* typeObject = ManagedClassGetTypeObject(recorder);
    ASSERT_NE(nullptr, typeObject);
    // A second request must give the same object, so type objects can be compared by reference.
    EXPECT_EQ(typeObject, ManagedClassGetTypeObject(recorder));
    EXPECT_EQ(recorder, ManagedTypeObjectGetClass(typeObject)); // through the bridge
    EXPECT_EQ(nullptr, ManagedClassGetTypeObject(nullptr));

    // Members, in declaration order; nested classes; fields through the bases.
    dynamic_array<ManagedMethod*> methods(kMemTempAlloc);
    ManagedClassGetMethods(recorder, methods);
    ASSERT_FALSE(methods.empty());
    EXPECT_STREQ("TakeAll", ManagedMethodGetName(methods[0]));
    EXPECT_STREQ("One", ManagedMethodGetName(methods[1]));
    dynamic_array<ManagedField*> fields(kMemTempAlloc);
    ManagedClassGetFields(recorder, fields);
    // Twelve are the fields Recorder declares itself. The inherited m_CachedPtr is not listed,
    // although ManagedClassGetField finds it by climbing the bases.
    ASSERT_EQ(12u, fields.size());
    EXPECT_STREQ("flag", ManagedFieldGetName(fields[0]));
    EXPECT_STREQ("distance", ManagedFieldGetName(fields[11]));
    dynamic_array<ManagedClass*> nested(kMemTempAlloc);
    ManagedClassGetNestedClasses(mr::ClassOf<Outer>(), nested);
    ASSERT_EQ(1u, nested.size());
    EXPECT_EQ(mr::ClassOf<Inner>(), nested[0]);
    ManagedField* inherited = ManagedClassGetField(mr::ClassOf<DerivedRecorder>(), "m_CachedPtr");
    ASSERT_NE(nullptr, inherited);
    EXPECT_EQ(mr::ClassOf<EngineObject>(), ManagedFieldGetParent(inherited));
    EXPECT_EQ(nullptr, ManagedClassGetField(recorder, "missing"));

    // Custom attributes on classes, fields and methods.
    ManagedClass* tagged = mr::ClassOf<Tagged>();
    ManagedClass* marked = mr::ClassOf<Marked>();
    EXPECT_TRUE(ManagedClassHasAttribute(tagged, marked));
    // Marked derives from System.Attribute, so asking for the base attribute class must find it as
    // well.
    EXPECT_TRUE(ManagedClassHasAttribute(tagged, mr::ClassOf<System::Attribute>()));
    EXPECT_FALSE(ManagedClassHasAttribute(recorder, marked));
    EXPECT_FALSE(ManagedFieldHasAttribute(ManagedClassGetField(tagged, "plain"), marked));
    EXPECT_TRUE(ManagedFieldHasAttribute(ManagedClassGetField(tagged, "marked"), marked));
    EXPECT_TRUE(ManagedMethodHasAttribute(ManagedClassFindMethod(tagged, "Run", 0), marked));
}

TEST_F(Mono_ManagedRuntimeFacade, TypesFieldsAndMethodsDescribeThemselves)
{
    ManagedClass* recorder = mr::ClassOf<Recorder>();
    ManagedField* number = ManagedClassGetField(recorder, "number");
    ASSERT_NE(nullptr, number);
    EXPECT_EQ(recorder, ManagedFieldGetParent(number));
    Recorder* instance = static_cast<Recorder*>(ManagedObjectNew(recorder));
    // The expected offset is measured on a real instance from the start of the object, so it
    // includes the header, as the façade promises.
    EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<char*>(&instance->number) - reinterpret_cast<char*>(instance)),
              ManagedFieldGetOffset(number));
    EXPECT_EQ(kManagedTypeI4, ManagedTypeGetKind(ManagedFieldGetType(number)));
    EXPECT_EQ(mr::ClassOf<int32_t>(), ManagedClassFromType(ManagedFieldGetType(number)));
    EXPECT_TRUE(ManagedFieldIsPublic(ManagedFieldGetAttributes(number)));
    EXPECT_FALSE(ManagedFieldIsPublic(ManagedFieldGetAttributes(ManagedClassGetField(recorder, "real"))));
    struct AccessCase
    {
        uint32_t attributes;
        bool isPublic;
    };
    // Access is judged by the low four bits. 0x16 and 0x86 keep 6 there and count as public
    // whatever the higher bits say. 0xE is the telling case: its low three bits are 6, but its low
    // four are 14, so it is not public.
    const AccessCase access[] = {{0x6, true}, {0x16, true}, {0x86, true}, {0x1, false}, {0x4, false}, {0xE, false}, {0x7, false}};
    for (const AccessCase& c : access)
        EXPECT_EQ(c.isPublic, ManagedFieldIsPublic(c.attributes)) << c.attributes;

    // Array types name their element class.
    ManagedField* array = ManagedClassGetField(mr::ClassOf<ForeignList>(), "items");
    EXPECT_EQ(kManagedTypeClass, ManagedTypeGetKind(ManagedFieldGetType(array)));
    const ManagedType* floats = ManagedClassGetType(ManagedArrayClassOf(mr::ClassOf<float>(), 1));
    EXPECT_EQ(kManagedTypeSZArray, ManagedTypeGetKind(floats));
    EXPECT_EQ(mr::ClassOf<float>(), ManagedTypeGetElementClass(floats));
    // The text belongs to the caller and is freed with ManagedRuntimeFree before the variable is
    // used again for the next name.
    char* name = ManagedTypeGetName(floats);
    EXPECT_STREQ("System.Single[]", name);
    ManagedRuntimeFree(name);
    name = ManagedTypeGetName(ManagedClassGetType(mr::ClassOf<Inner>()));
    EXPECT_STREQ("Outer/Inner", name);
    ManagedRuntimeFree(name);

    ManagedMethod* three = ManagedClassFindMethod(recorder, "Three", 3);
    ASSERT_NE(nullptr, three);
    EXPECT_STREQ("Three", ManagedMethodGetName(three));
    EXPECT_EQ(recorder, ManagedMethodGetClass(three));
    EXPECT_EQ(3, ManagedMethodParameterCount(three));
    EXPECT_EQ(kManagedTypeI4, ManagedTypeGetKind(ManagedMethodGetReturnType(three)));
    EXPECT_EQ(kManagedTypeI4, ManagedTypeGetKind(ManagedMethodGetParameterType(three, 2)));
    EXPECT_EQ(nullptr, ManagedMethodGetParameterType(three, 3));
    EXPECT_TRUE(ManagedMethodIsInstance(three));
    EXPECT_FALSE(ManagedMethodIsInstance(ManagedClassFindMethod(recorder, "StaticSum", 2)));
    EXPECT_EQ(kManagedTypeVoid, ManagedTypeGetKind(ManagedMethodGetReturnType(ManagedClassFindMethod(recorder, "Ping", 0))));

    EXPECT_EQ("Unsupported enum type 'System.Int64' used for field 'distance' in class 'Recorder'",
              UnsupportedEnumMessage(ManagedClassGetField(recorder, "distance")));
}

TEST_F(Mono_ManagedRuntimeFacade, MethodSearchFiltersAndClimbsTheBases)
{
    ManagedClass* base = mr::ClassOf<Recorder>();
    ManagedClass* derived = mr::ClassOf<DerivedRecorder>();
    // One search, started from DerivedRecorder. A null declaring class means that nothing may be
    // found, and the parameter count then has no meaning; otherwise the count tells which overload
    // was chosen.
    struct Case
    {
        const char* name;
        int count;
        int flags;
        ManagedClass* declaredBy; // null: not found
        int parameters;
    };
    // "Overload" shows the rule: with any count the derived two-parameter form wins, since the
    // class comes before its base. With one or no parameter the derived form does not match, and
    // the search goes on in Recorder. Rejecting methods with parameters skips the derived form and
    // the base's first one, which leaves the parameterless form.
    const Case cases[] = {
        // Any count: the first of the name in declaration order, the class before its bases.
        {"Overload", -1, 0, derived, 2},
        {"Overload", 1, 0, base, 1},
        {"Overload", 0, 0, base, 0},
        {"Shared", -1, 0, derived, 0},
        {"OnlyInBase", -1, 0, base, 0},
        // Flag 8 keeps the search in the class.
        {"OnlyInBase", -1, kManagedMethodThisClassOnly, nullptr, 0},
        {"Shared", -1, kManagedMethodThisClassOnly, derived, 0},
        // Flags 1 and 2 together let nothing pass.
        {"Answer", -1, kManagedMethodRejectStatic | kManagedMethodRejectInstance, nullptr, 0},
        {"StaticSum", -1, kManagedMethodRejectStatic, nullptr, 0},
        {"StaticSum", -1, kManagedMethodRejectInstance, base, 2},
        {"Answer", -1, kManagedMethodRejectInstance, nullptr, 0},
        // Flag 4 rejects methods with parameters: the parameterless overload.
        {"Overload", -1, kManagedMethodRejectParameters, base, 0},
        {"overload", -1, 0, nullptr, 0},
        {"Missing", -1, 0, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        ManagedMethod* method = ManagedClassFindMethodFiltered(derived, c.name, c.count, c.flags);
        if (c.declaredBy == nullptr)
        {
            EXPECT_EQ(nullptr, method) << c.name << " flags " << c.flags;
            continue;
        }
        ASSERT_NE(nullptr, method) << c.name << " flags " << c.flags;
        EXPECT_EQ(c.declaredBy, ManagedMethodGetClass(method)) << c.name;
        EXPECT_EQ(c.parameters, ManagedMethodParameterCount(method)) << c.name;
    }
    EXPECT_EQ(ManagedClassFindMethodFiltered(base, "One", 1, 0), ManagedClassFindMethod(base, "One", 1));
}

TEST_F(Mono_ManagedRuntimeFacade, ClassSearchTriesTheNamedAssemblyThenTheCoreLibraryThenTheListedOnesInOrder)
{
    // An assembly that is not loaded falls back to the search order.
    EXPECT_EQ(mr::ClassOf<EngineCamera>(), ManagedClassFromName("NoSuch.dll", "QuarnEngine", "Camera"));
    // Without an assembly name the core library wins a clash of namespace
    // and name; the assembly that declares the other class names it.
    EXPECT_EQ(mr::ClassOf<System::Exception>(), ManagedClassFromName(nullptr, "System", "Exception"));
    EXPECT_EQ(mr::ClassOf<System::Exception>(), ManagedClassFromName("mscorlib.dll", "System", "Exception"));
    EXPECT_EQ(mr::ClassOf<ShadowException>(), ManagedClassFromName("MonoTestEngine.dll", "System", "Exception"));
    // Between listed assemblies, the first in list order wins.
    EXPECT_EQ(mr::ClassOf<Twin>(), ManagedClassFromName(nullptr, "Twins", "Twin"));
    // Turns the order round and puts a null in the middle, to show that a null entry is skipped by
    // the search but still holds its place: the engine image has index 2, not 1, and the count is
    // 3.
    ManagedImage* const reversed[] = {GameTestImage(), nullptr, EngineTestImage()};
    SetManagedAssemblyImages(reversed, 3);
    EXPECT_EQ(mr::ClassOf<GameTwin>(), ManagedClassFromName(nullptr, "Twins", "Twin"));
    EXPECT_EQ(mr::ClassOf<EngineCamera>(), ManagedClassFromName(nullptr, "QuarnEngine", "Camera")); // null entry skipped
    EXPECT_EQ(3, GetManagedAssemblyImageCount());
    EXPECT_EQ(2, GetManagedAssemblyIndex(EngineTestImage()));
    // Null is not looked up as an entry: the list does hold one at position 1, yet the answer is
    // -1.
    EXPECT_EQ(-1, GetManagedAssemblyIndex(nullptr));
    // A null entry and an index outside the list give the same answer, so null alone does not tell
    // a caller that it has reached the end.
    EXPECT_EQ(nullptr, GetManagedAssemblyImage(1));
    EXPECT_EQ(nullptr, GetManagedAssemblyImage(3));
    EXPECT_EQ(nullptr, GetManagedAssemblyImage(-1));

    // A named assembly that has the class is searched first, with or without
    // its ending; a name that has no such class, or is not loaded, falls
    // back to the order (here the game's image comes first).
    const std::pair<const char*, ManagedClass*> named[] = {
        {"MonoTestEngine.dll", mr::ClassOf<Twin>()},
        {"MonoTestEngine", mr::ClassOf<Twin>()},
        {"MonoTestGame.dll", mr::ClassOf<GameTwin>()},
        {"mscorlib.dll", mr::ClassOf<GameTwin>()},
        {"NoSuch.dll", mr::ClassOf<GameTwin>()},
        {"MonoTestGam", mr::ClassOf<GameTwin>()},
        {"", mr::ClassOf<GameTwin>()},
    };
    // "mscorlib.dll" is loaded but lacks the class, and "MonoTestGam" is just the beginning of a
    // loaded assembly's name, which must not count as a match. Both fall back to the list order,
    // where the game image now comes first.
    for (const auto& [assembly, expected] : named)
        EXPECT_EQ(expected, ManagedClassFromName(assembly, "Twins", "Twin")) << assembly;
    ManagedImage* const engineFirst[] = {EngineTestImage(), GameTestImage()};
    SetManagedAssemblyImages(engineFirst, 2);
    EXPECT_EQ(mr::ClassOf<GameTwin>(), ManagedClassFromName("MonoTestGame", "Twins", "Twin"));
    EXPECT_EQ(mr::ClassOf<Twin>(), ManagedClassFromName("NoSuch.dll", "Twins", "Twin"));
    // The game assembly has no such class, so the fallback starts. The core library is tried ahead
    // of the list, so its class wins over ShadowException although the engine image is the first
    // one listed.
    EXPECT_EQ(mr::ClassOf<System::Exception>(), ManagedClassFromName("MonoTestGame.dll", "System", "Exception"));

    // Unlisted assemblies are not searched.
    SetManagedAssemblyImages(nullptr, 0);
    // With the list empty, naming the assembly does not help even though its image was loaded: a
    // named assembly is looked for among the listed ones. The core library is still searched, as
    // the Int32 lookup shows.
    EXPECT_EQ(nullptr, ManagedClassFromName("MonoTestEngine.dll", "Twins", "Twin"));
    EXPECT_EQ(nullptr, ManagedClassFromName(nullptr, "QuarnEngine", "Camera"));
    EXPECT_EQ(mr::ClassOf<int32_t>(), ManagedClassFromName(nullptr, "System", "Int32"));
    EXPECT_EQ(nullptr, ManagedImageFindClass(nullptr, "System", "Int32"));
    EXPECT_EQ(mr::ClassOf<Recorder>(), ManagedImageFindClass(GameTestImage(), "", "Recorder"));
}

TEST_F(Mono_ManagedRuntimeFacade, InvocationPassesValuesTargetsAndExceptions)
{
    Recorder* recorder = static_cast<Recorder*>(ManagedObjectNew(mr::ClassOf<Recorder>()));
    ManagedObject* exception = recorder; // cleared first

    EXPECT_EQ(42, *static_cast<int32_t*>(ManagedObjectUnbox(
                      ManagedRuntimeInvokeNoArgs(ManagedClassFindMethod(mr::ClassOf<Recorder>(), "Answer", 0), recorder, &exception))));
    EXPECT_EQ(nullptr, exception);

    // A method of a value type receives the boxed target's value.
    const Vec2 value{3.0f, 4.0f};
    ManagedObject* boxed = ManagedValueBox(mr::ClassOf<Vec2>(), &value);
    ManagedObject* length = ManagedRuntimeInvokeNoArgs(ManagedClassFindMethod(mr::ClassOf<Vec2>(), "Length2", 0), boxed, &exception);
    ASSERT_NE(nullptr, length);
    // 3 * 3 + 4 * 4 = 25, which comes out right if the method received the value inside the box
    // and not the box's header.
    EXPECT_EQ(25.0f, *static_cast<float*>(ManagedObjectUnbox(length)));

    // Plain values by address; converted values as boxes.
    int32_t a = 40, b = 2;
    // Without the convert flag each entry is the address of the raw value, and the value must
    // already have the parameter's exact type.
    void* plain[] = {&a, &b};
    ManagedMethod* sum = ManagedClassFindMethod(mr::ClassOf<Recorder>(), "StaticSum", 2);
    EXPECT_EQ(42, *static_cast<int32_t*>(ManagedObjectUnbox(ManagedRuntimeInvoke(sum, nullptr, plain, 2, &exception, 0))));
    // A 16-bit value for a 32-bit parameter: with the convert flag the box is widened before the
    // call, so 40 + 5 gives 45.
    const int16_t small = 5;
    void* converted[] = {ManagedValueBox(mr::ClassOf<int32_t>(), &a), ManagedValueBox(mr::ClassOf<int16_t>(), &small)};
    EXPECT_EQ(45, *static_cast<int32_t*>(ManagedObjectUnbox(
                      ManagedRuntimeInvoke(sum, nullptr, converted, 2, &exception, kManagedInvokeConvertArguments))));

    // An escaping exception lands in the out-slot.
    EXPECT_EQ(nullptr, ManagedRuntimeInvokeNoArgs(ManagedClassFindMethod(mr::ClassOf<Recorder>(), "Fails", 0), recorder, &exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("the recorder refuses", ExceptionMessage(exception));
    // Too few plain arguments are refused rather than read.
    EXPECT_EQ(nullptr, ManagedRuntimeInvoke(sum, nullptr, plain, 1, &exception, 0));
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("TargetParameterCountException", exception->klass->name);
}

TEST_F(Mono_ManagedRuntimeFacade, HandlesThreadsAndTheCollector)
{
    ManagedObject* recorder = ManagedObjectNew(mr::ClassOf<Recorder>());
    const ScriptingGCHandle handle = ManagedGCHandleNewPinned(recorder); // through the bridge
    ASSERT_NE(kScriptingGCHandleNone, handle);
    EXPECT_EQ(recorder, ManagedGCHandleGetTarget(handle));
    ManagedGCHandleFree(handle);
    EXPECT_EQ(nullptr, ManagedGCHandleGetTarget(handle));
    // A second free must neither fail nor bring the target back, so an owner may free a handle
    // without first asking whether it is still live.
    ManagedGCHandleFree(handle); // freeing again does nothing
    EXPECT_EQ(nullptr, ManagedGCHandleGetTarget(handle));
    EXPECT_EQ(nullptr, ManagedGCHandleGetTarget(0));

    // The main thread is attached; another thread attaches and detaches.
    ASSERT_NE(nullptr, ManagedThreadCurrent());
    ScriptingDomainPtr domain = ManagedDomainGet();
    ASSERT_NE(nullptr, domain);
    EXPECT_STREQ("MORVIK Root Domain", domain->friendlyName);
    bool attachedThere = false;
    bool detachedThere = false;
    // The thread records its results in two flags instead of checking them itself. The flags are
    // read after the join, which orders the writes before the reads, so they need no lock.
    std::thread worker([&] {
        ManagedThreadAttach(domain);
        attachedThere = ManagedThreadCurrent() != nullptr;
        ManagedThreadDetach();
        detachedThere = ManagedThreadCurrent() == nullptr;
        ManagedThreadDetach(); // not attached: nothing happens
    });
    worker.join();
    EXPECT_TRUE(attachedThere);
    EXPECT_TRUE(detachedThere);

    // The reachability walk reports what a root reaches, by class.
    Recorder* holder = static_cast<Recorder*>(ManagedObjectNew(mr::ClassOf<Recorder>()));
    holder->object = ManagedObjectNew(mr::ClassOf<EngineCamera>());
    holder->text = ManagedStringFromUtf8("not reported");
    std::vector<ManagedObject*> reported;
    // The filter is the engine's root class, so the holder and its camera are reported but the
    // string is not. A capacity of 1 forces a batch per object, so results must be gathered over
    // several calls. The lambda captures nothing, since it has to convert to a plain function
    // pointer; the vector reaches it through the user data.
    ManagedLivenessWalk* walk = ManagedLivenessBegin(
        mr::ClassOf<EngineObject>(), 1,
        [](ManagedObject** objects, int count, void* user) {
            for (int i = 0; i < count; ++i)
                static_cast<std::vector<ManagedObject*>*>(user)->push_back(objects[i]);
        },
        &reported, nullptr, nullptr);
    ManagedLivenessFromRoot(holder, walk);
    ManagedLivenessEnd(walk);
    ASSERT_EQ(2u, reported.size());
    // The order in which reached objects are reported is not part of the contract, so either one
    // is accepted.
    EXPECT_TRUE((reported[0] == holder && reported[1] == holder->object) || (reported[1] == holder && reported[0] == holder->object));

    // Taken just before the request, since collections may have run earlier in the process.
    const size_t collections = mr::GCCollectionCount();
    ManagedGCCollect();
    EXPECT_GT(mr::GCCollectionCount(), collections);
}

TEST_F(Mono_ManagedRuntimeFacade, StartRegistersInternalCallsFirstAndShutdownDropsTheTraceCallback)
{
    // The test start registered its internal call before the runtime started.
    EXPECT_TRUE(ProbeWasRegisteredBeforeStart());
    EXPECT_EQ(reinterpret_cast<const void*>(&ProbeInternalCall), ResolveInternalCall(kProbeInternalCallName));
    RegisterInternalCall("MonoTests.Probe::Pong", reinterpret_cast<const void*>(&ProbeInternalCall));
    // Registered without a parameter list, asked for with one: the full name is not found, so the
    // name is cut before the "(" and found.
    EXPECT_EQ(reinterpret_cast<const void*>(&ProbeInternalCall), ResolveInternalCall("MonoTests.Probe::Pong(System.Int32)"));
    ManagedObject* missing = RaisedBy([] { ResolveInternalCall("MonoTests.Probe::Gone(System.String)"); });
    ASSERT_NE(nullptr, missing);
    EXPECT_STREQ("MissingMethodException", missing->klass->name);
    // The message must hold the name as it was asked for, parameter list included, not the
    // shortened one of the second attempt.
    EXPECT_EQ("MonoTests.Probe::Gone(System.String)", ExceptionMessage(missing));

    // Shutdown removes the logger's stack-trace callback; a start that cannot
    // set the runtime up says so; a later start works again.
    SetStackTraceProvider([](const char*, std::string&, std::string&, int, std::string&, int&, int, int) {});
    // Stops the runtime that all tests of the process share. From here to the successful start
    // below no managed call may be made.
    ManagedRuntimeShutdown();
    EXPECT_EQ(nullptr, GetStackTraceProvider());
    EXPECT_FALSE(mr::RuntimeIsStarted());
    {
        // The capture has its own block, so it covers the failing start and is gone before the
        // real one.
        LogCapture log;
        EXPECT_FALSE(ManagedRuntimeStart("/no/such/managed/folder", "/no/such/managed/folder", 0, nullptr));
        EXPECT_TRUE(log.Contains("The managed runtime cannot start"));
    }
    const std::string folder = ::testing::TempDir();
    // The restart is needed for any test that runs after this one, because EnsureMonoTestRuntime
    // remembers its first answer and does not start the runtime a second time.
    ASSERT_TRUE(ManagedRuntimeStart(folder.c_str(), folder.c_str(), 0, nullptr));
    EXPECT_NE(nullptr, ManagedThreadCurrent());
    // Making an object of a game test class shows that the classes described before the shutdown
    // work in the restarted runtime.
    EXPECT_NE(nullptr, ManagedObjectNew(mr::ClassOf<Recorder>()));
}
