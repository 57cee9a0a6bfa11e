// Test support of the scripting bridge: two assemblies of managed test
// classes written the way every managed class is written, the runtime started
// through the façade, and a fixture that lists the assemblies the way the
// scripting manager does ("MonoTestEngine.dll" first, standing for the
// engine's API assembly, then "MonoTestGame.dll", then the real
// "QuarnEngine.dll" for the core class table entries the test classes do not
// stand in for), rebuilds the core class table over them and installs the
// bridge. The classes are registered in ManagedRuntimeFacadeTests.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/Testing/RaisedExceptionTestSupport.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/MainThreadCallQueue.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"
#include "Runtime/Mono/MonoScriptingBridge.h"

namespace monotest
{
// --- "MonoTestEngine.dll" ---

// QuarnEngine.Object: the native pointer first.
struct EngineObject : ManagedObject
{
    void* cachedPtr;
};
struct EngineCamera : EngineObject
{
    float depth;

    // The camera call-backs the engine calls by name; FireOnPreCull counts
    // its calls and keeps the camera it was given.
    static int& PreCullCalls()
    {
        static int calls = 0;
        return calls;
    }
    static EngineCamera*& PreCullCamera()
    {
        static EngineCamera* camera = nullptr;
        return camera;
    }
    static void FireOnPreCull(EngineCamera* camera)
    {
        ++PreCullCalls();
        PreCullCamera() = camera;
    }
    static void FireOnPreRender(EngineCamera* camera) {}
    static void FireOnPostRender(EngineCamera* camera) {}
};
struct EngineException : System::Exception {};
// Named like native classes: Component is an engine object, Transform is
// not (so it cannot wrap one), Behaviour is found in a later namespace.
struct EngineComponent : EngineObject {};
struct TransformImpostor : ManagedObject {};
struct VRBehaviour : EngineObject {};
// Message parameter classes.
struct EngineCollision : ManagedObject {};
struct EngineCollision2D : ManagedObject {};
// Stands in for the API's StackTraceUtility: the text of an exception is its
// class name and message ("Name: message", the name alone for no message)
// and its recorded trace; post-processing puts "post:" in front; the
// current trace is TraceState().trace.
struct TraceUtility : ManagedObject
{
    static ManagedString* ExtractStackTrace();
    static ManagedString* PostprocessStacktrace(ManagedString* trace, Bool strip);
    static void ExtractStringFromExceptionInternal(ManagedObject* exception, ManagedString** message, ManagedString** stackTrace);
    static void SetProjectFolder(ManagedString* folder);
};
struct UECatcher : ManagedObject
{
    static void RegisterUECatcher();
};
// An exception whose text the stand-in refuses to extract.
struct PoisonException : System::Exception {};

// What the stand-ins answer and what they saw.
struct TraceUtilityState
{
    std::string trace;
    bool extractRaises = false;
    bool postprocessRaises = false;
    int projectFolderCalls = 0;
    std::string projectFolder;
    bool lastStripFlag = false;
    int catcherCalls = 0;
};
TraceUtilityState& TraceState();
// Back to answering normally; what the process-wide project-folder call saw
// is kept (it happens once per process).
void ResetTraceStandIns();
// A class of the core library's namespace and name in another assembly.
struct ShadowException : ManagedObject {};
// Named like the core library's generic list, outside it.
struct ForeignList : ManagedObject
{
    ManagedObject* first;
    ManagedArray* items;
};

// --- "MonoTestGame.dll" ---

struct Vec2
{
    float x;
    float y;
    float Length2() const { return x * x + y * y; }
};

enum class Mood : int32_t
{
    Calm = 0,
    Five = 5,
};

// An enum whose underlying type script fields cannot hold.
enum class Wide : int64_t
{
    Near = 0,
    Far = 1LL << 40,
};

struct Recorder;
struct RecorderVTable : mr::ObjectVTable
{
    int32_t (*Legs)(Recorder* self);
};

// A script-like class with a method for every kind of argument.
struct Recorder : EngineObject
{
    Bool flag;
    int32_t number;
    float real;
    ManagedString* text;
    ManagedObject* object;
    Vec2 vector;
    ManagedArray* array;
    Mood mood;
    int64_t wide;
    void* pointer;
    int32_t calls;
    Wide distance;

    void TakeAll(Bool b, int32_t i, float f, ManagedString* s, ManagedObject* o, const Vec2& v, ManagedArray* a, Mood m, int64_t l,
                 void* p);
    int32_t One(int32_t a);
    int32_t Three(int32_t a, int32_t b, int32_t c);
    Bool IsReady();
    Bool Fails();
    Bool StoredFlag() { return flag; }
    int32_t Answer() { return 42; }
    void Ping() { ++calls; }
    ManagedObject* Echo(ManagedObject* value) { return value; }
    int32_t Overload(int32_t value) { return value; }
    int32_t Overload() { return -1; }
    int32_t OnlyInBase() { return 7; }
    int32_t Shared() { return 1; }
    int32_t Method15555() { return 15555; }
    int32_t Method20515() { return 20515; }
    static int32_t StaticSum(int32_t a, int32_t b) { return a + b; }
    static void Observe(ManagedObject* value);
    static int32_t Legs(Recorder* self) { return 2; }

    // What Observe saw last.
    static ManagedObject* s_Observed;
};

struct DerivedRecorder : Recorder
{
    int32_t Shared() { return 2; }
    int32_t Overload(int32_t a, int32_t b) { return a + b; }
    static int32_t Legs(Recorder* self) { return 4; }
};

// Nested classes: "Outer/Inner/Deep".
struct Outer : ManagedObject {};
struct Inner : ManagedObject {};
struct Deep : ManagedObject {};

// A constructor that raises.
struct Grumpy : EngineObject
{
    int32_t mood;
    static void Construct(ManagedObject* self);
};
// A constructor that sets a field.
struct Friendly : EngineObject
{
    int32_t mood;
    static void Construct(ManagedObject* self);
};
// A static constructor that raises: the class can never be used.
struct BrokenInit : ManagedObject
{
    static void InitStatics();
};

struct Marked : System::Attribute {};
struct Tagged : ManagedObject
{
    int32_t plain;
    int32_t marked;
    void Run() {}
};

struct Twin : ManagedObject {};
struct GameTwin : ManagedObject {};

// Start-up methods the build could list: static ones without parameters
// that record their calls in Calls(), one that raises after recording, one
// that needs an argument, an instance method, and a derived class that
// declares none of its own ("Game.Boot" and "Game.LaterBoot").
struct StartupHooks : ManagedObject
{
    static std::vector<std::string>& Calls();
    static void First() { Calls().push_back("First"); }
    static void Second() { Calls().push_back("Second"); }
    static void Raises();
    static void Takes(int32_t value) { Calls().push_back("Takes " + std::to_string(value)); }
    void Instance() { Calls().push_back("Instance"); }
};
struct LaterStartupHooks : StartupHooks {};
}

QUARN_DECLARE_MANAGED_TYPE(monotest::EngineObject);
QUARN_DECLARE_MANAGED_TYPE(monotest::EngineCamera);
QUARN_DECLARE_MANAGED_TYPE(monotest::EngineException);
QUARN_DECLARE_MANAGED_TYPE(monotest::EngineComponent);
QUARN_DECLARE_MANAGED_TYPE(monotest::TransformImpostor);
QUARN_DECLARE_MANAGED_TYPE(monotest::VRBehaviour);
QUARN_DECLARE_MANAGED_TYPE(monotest::EngineCollision);
QUARN_DECLARE_MANAGED_TYPE(monotest::EngineCollision2D);
QUARN_DECLARE_MANAGED_TYPE(monotest::TraceUtility);
QUARN_DECLARE_MANAGED_TYPE(monotest::UECatcher);
QUARN_DECLARE_MANAGED_TYPE(monotest::PoisonException);
QUARN_DECLARE_MANAGED_TYPE(monotest::ShadowException);
QUARN_DECLARE_MANAGED_TYPE(monotest::ForeignList);
QUARN_DECLARE_MANAGED_TYPE(monotest::Twin);
QUARN_DECLARE_MANAGED_TYPE(monotest::Vec2);
QUARN_DECLARE_MANAGED_TYPE(monotest::Mood);
QUARN_DECLARE_MANAGED_TYPE(monotest::Wide);
QUARN_DECLARE_MANAGED_TYPE(monotest::Recorder);
QUARN_DECLARE_MANAGED_TYPE(monotest::DerivedRecorder);
QUARN_DECLARE_MANAGED_TYPE(monotest::Outer);
QUARN_DECLARE_MANAGED_TYPE(monotest::Inner);
QUARN_DECLARE_MANAGED_TYPE(monotest::Deep);
QUARN_DECLARE_MANAGED_TYPE(monotest::Grumpy);
QUARN_DECLARE_MANAGED_TYPE(monotest::Friendly);
QUARN_DECLARE_MANAGED_TYPE(monotest::BrokenInit);
QUARN_DECLARE_MANAGED_TYPE(monotest::Marked);
QUARN_DECLARE_MANAGED_TYPE(monotest::Tagged);
QUARN_DECLARE_MANAGED_TYPE(monotest::GameTwin);
QUARN_DECLARE_MANAGED_TYPE(monotest::StartupHooks);
QUARN_DECLARE_MANAGED_TYPE(monotest::LaterStartupHooks);

namespace monotest
{
// The internal call the test start registers before the runtime starts.
extern const char* const kProbeInternalCallName; // "MonoTests.Probe::Ping()"
int32_t ProbeInternalCall();
bool ProbeWasRegisteredBeforeStart();

// Starts the runtime through ManagedRuntimeStart once per test binary and
// loads both test assemblies and the engine's API assembly; false on
// failure.
bool EnsureMonoTestRuntime();
ManagedImage* EngineTestImage();
ManagedImage* GameTestImage();
// The real "QuarnEngine.dll".
ManagedImage* QuarnEngineImage();

// Lists the test assemblies and the engine's API assembly as the scripting
// manager does, and builds the core class table over them.
void ListTestAssemblies();

// Records the log entries dispatched while it lives with what LogCapture
// leaves out: file, line, mode and instance ID (through the scripting log
// callback). Keeps the console quiet.
class ScriptingLogRecorder
{
public:
    struct Entry
    {
        std::string message;
        std::string file;
        int line;
        int mode;
        int instanceID;
        // The first stack trace (what follows the message's "\n").
        std::string trace;
    };

    ScriptingLogRecorder();
    ~ScriptingLogRecorder();
    ScriptingLogRecorder(const ScriptingLogRecorder&) = delete;
    ScriptingLogRecorder& operator=(const ScriptingLogRecorder&) = delete;

    const std::vector<Entry>& Entries() const { return m_Entries; }

private:
    static void Record(const char* messageWithTrace, int errorNum, const char* file, int line, int mode, int instanceID, int identifier,
                       int64_t extra);
    static ScriptingLogRecorder* s_Current;

    ScriptingLogCallback m_Previous;
    ConsolePrintHook m_PreviousHook;
    std::vector<Entry> m_Entries;
};

using mrtest::RaisedBy;

std::string ExceptionMessage(ManagedObject* exception);

class MonoFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EnsureMonoTestRuntime());
        // What earlier tests left is finalized before this one starts: a
        // finalizer's report (an operation object without its record raises
        // "GetRef") would otherwise reach this test's log. The records the
        // finalizers handed to the main thread are released, as the player
        // loop releases them each frame (the queue drops what is left in it
        // at process end).
        mr::GCCollectAndFinalize();
        mr::GCWaitForPendingFinalizers();
        GetMainThreadCallQueue().RunPending();
        ListTestAssemblies();
        m_PreviousBridge = SetScriptingBridge(&m_Bridge);
        ResetTraceStandIns();
    }
    void TearDown() override
    {
        SetScriptingBridge(m_PreviousBridge);
        ListTestAssemblies();
    }

    MonoScriptingBridge m_Bridge;

private:
    ScriptingBridgeInterface* m_PreviousBridge = nullptr;
};
}
