/*
 * Checks the table of managed classes and methods by building it over chosen sets of assembly
 * images and reading the entries back through GetCoreManagedClassEntries. The images are replaced
 * with SetManagedAssemblyImages before a build, because a build sees just what is loaded at that
 * moment. Two tests put a ScriptingLogRecorder in place first, so that they can read what the
 * build logged. The last test follows the record through release, request and set-up, so its steps
 * depend on their order.
 */
#include "Runtime/Mono/CoreManagedClasses.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Mono/ManagedClassLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "ScriptingAPI/CoreClasses.h"

using namespace monotest;

class Mono_CoreManagedClasses : public MonoFixture {};

namespace
{
// The entries the engine's API assembly leaves out on this platform; all of
// them may be missing.
const char* const kAbsentFromTheEngineAssembly[] = {
    "OnDemandResourcesRequest",
    "ProceduralPropertyDescription",
};

// Tells whether an invoke takes the object pointer itself for an argument of this type (true) or a
// pointer to the value's storage (false).
bool IsReferenceKind(const ManagedType* type)
{
    switch (ManagedTypeGetKind(type))
    {
        case kManagedTypeString:
        case kManagedTypeClass:
        case kManagedTypeObject:
        case kManagedTypeSZArray:
        case kManagedTypeArray:
            return true;
        // A generic instance can be either, so its class decides: List<int> is a class and answers
        // true, Nullable<int> is a value type and answers false.
        case kManagedTypeGenericInst:
            return !ManagedClassIsValueType(ManagedClassFromType(type));
        default:
            return false;
    }
}

// Calls a static method with every argument zero (null references, zeroed
// values, by-reference arguments pointing at zeroed slots); the exception it
// raised, or null.
ManagedObject* CallWithZeroArguments(ManagedMethod* method)
{
    // Room for 16 arguments of 256 bytes each. The slots are static and a callee can write through
    // a by-reference argument, so they are cleared before each call to keep one method's output
    // out of the next one's input.
    alignas(16) static unsigned char zeros[16][256];
    std::memset(zeros, 0, sizeof(zeros));
    void* arguments[16] = {};
    const int count = ManagedMethodParameterCount(method);
    for (int i = 0; i < count && i < 16; ++i)
    {
        const ManagedType* type = ManagedMethodGetParameterType(method, i);
        // A string parameter gets null and an int the address of a zeroed slot. A by-reference
        // string gets a slot too, since the callee expects a location that holds the null
        // reference.
        arguments[i] = (IsReferenceKind(type) && type->byRef == 0) ? nullptr : zeros[i];
    }
    ManagedObject* exception = nullptr;
    ManagedRuntimeInvoke(method, nullptr, arguments, count, &exception, 0);
    return exception;
}

// For method entries only: a class entry has a null methodName, which must not be appended to a
// std::string.
std::string ShortMethodName(const CoreManagedClassEntry& entry)
{
    return std::string(entry.className) + "::" + entry.methodName;
}

// Compares whole messages, unlike LogMentions.
bool LogHas(const ScriptingLogRecorder& log, const std::string& message)
{
    for (const ScriptingLogRecorder::Entry& entry : log.Entries())
    {
        if (entry.message == message)
            return true;
    }
    return false;
}

// Matches any part of a message, so a short name also hits every longer name that contains it.
bool LogMentions(const ScriptingLogRecorder& log, const std::string& text)
{
    for (const ScriptingLogRecorder::Entry& entry : log.Entries())
    {
        if (entry.message.find(text) != std::string::npos)
            return true;
    }
    return false;
}
}  // namespace

TEST_F(Mono_CoreManagedClasses, TheEngineAssemblyHoldsEveryEntryAndSaysWhichBodiesAreMissing)
{
    ManagedImage* const engineOnly[] = {QuarnEngineImage()};
    SetManagedAssemblyImages(engineOnly, 1);
    ScriptingLogRecorder log;
    BuildCoreManagedClasses();
    // The streamed operand is evaluated only when the expectation fails, so the first entry is not
    // read from an empty list.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

    const CoreManagedClasses& record = GetCoreManagedClasses();
    const std::set<std::string> absent(std::begin(kAbsentFromTheEngineAssembly), std::end(kAbsentFromTheEngineAssembly));
    std::set<std::string> withoutBodies;
    const CoreManagedClassEntry* entries = GetCoreManagedClassEntries();
    for (int i = 0; i < kCoreManagedClassEntryCount; ++i)
    {
        const CoreManagedClassEntry& entry = entries[i];
        SCOPED_TRACE(std::string(entry.nameSpace) + "." + entry.className + (entry.methodName ? std::string("::") + entry.methodName : ""));
        void* value = GetCoreManagedClassEntryValue(record, entry);
        // An entry listed as absent must be optional and null. Should the assembly gain the class,
        // this fails until the name leaves the list.
        if (absent.count(entry.className) != 0)
        {
            EXPECT_TRUE(entry.optional);
            EXPECT_EQ(nullptr, value);
            continue;
        }
        // Asserts instead of expecting, because the casts below go on to use the pointer.
        ASSERT_NE(nullptr, value);
        if (entry.methodName == nullptr)
        {
            ManagedClass* klass = static_cast<ManagedClass*>(value);
            EXPECT_STREQ(entry.className, ManagedClassGetName(klass));
            EXPECT_STREQ(entry.nameSpace, ManagedClassGetNamespace(klass));
            EXPECT_EQ(QuarnEngineImage(), ManagedClassGetImage(klass));
            continue;
        }
        ManagedMethod* method = static_cast<ManagedMethod*>(value);
        EXPECT_STREQ(entry.methodName, ManagedMethodGetName(method));
        EXPECT_STREQ(entry.className, ManagedClassGetName(ManagedMethodGetClass(method)));
        if (ManagedClassIsInterface(ManagedMethodGetClass(method)))
            continue; // implemented by script classes
        EXPECT_FALSE(ManagedMethodIsInstance(method));
        // Zeroed arguments make many bodies raise, for example on a null reference, and that is
        // accepted. Only a MissingMethodException whose message starts with the entry's own class,
        // such as "QuarnEngine.SetupCoroutine::", counts as a missing body.
        ManagedObject* raised = CallWithZeroArguments(method);
        // A body of its own that reaches an internal call not registered
        // here raises with that call's name instead.
        if (raised != nullptr && std::strcmp(ManagedClassGetName(ManagedObjectGetClass(raised)), "MissingMethodException") == 0 &&
            ExceptionMessage(raised).rfind(std::string(entry.nameSpace) + "." + entry.className + "::", 0) == 0)
        {
            withoutBodies.insert(ShortMethodName(entry));
            EXPECT_EQ(std::string(entry.nameSpace) + "." + ShortMethodName(entry), ExceptionMessage(raised));
        }
    }
    // Every method the table names has its body.
    EXPECT_EQ(std::set<std::string>(), withoutBodies);
    EXPECT_EQ(mr::ClassOf<QuarnEngine::Object>(), record.object);
    EXPECT_EQ(mr::ClassOf<QuarnEngine::MonoBehaviour>(), record.monoBehaviour);
}

// With none of the engine's classes loaded, each entry must come back null and the number of
// messages must equal the number of entries not marked optional.
TEST_F(Mono_CoreManagedClasses, ABuildWithoutTheEngineClassesLogsEachLoggedEntryOnce)
{
    ManagedImage* const gameOnly[] = {GameTestImage()};
    SetManagedAssemblyImages(gameOnly, 1);
    ScriptingLogRecorder log;
    BuildCoreManagedClasses();

    int logged = 0;
    const CoreManagedClassEntry* entries = GetCoreManagedClassEntries();
    for (int i = 0; i < kCoreManagedClassEntryCount; ++i)
    {
        logged += entries[i].optional ? 0 : 1;
        EXPECT_EQ(nullptr, GetCoreManagedClassEntryValue(GetCoreManagedClasses(), entries[i])) << i;
    }
    EXPECT_EQ(static_cast<size_t>(logged), log.Entries().size());
    for (const ScriptingLogRecorder::Entry& entry : log.Entries())
        EXPECT_EQ(1, entry.mode) << entry.message;

    // The type message, then both method messages of the class.
    EXPECT_TRUE(LogMentions(log, "Unable to find type [QuarnEngine.dll]QuarnEngine.SetupCoroutine"));
    EXPECT_TRUE(LogMentions(log, "Unable to find method InvokeMember in [QuarnEngine.dll]QuarnEngine.SetupCoroutine"));
    EXPECT_TRUE(LogMentions(log, "Unable to find method InvokeMoveNext in [QuarnEngine.dll]QuarnEngine.SetupCoroutine"));
    EXPECT_TRUE(LogMentions(log, "Unable to find type [QuarnEngine.dll]QuarnEngine.iOS.ADBannerView"));
    // Entries that may be missing say nothing, the interface's optional
    // methods included even though the interface itself is logged.
    EXPECT_TRUE(LogMentions(log, "Unable to find type [QuarnEngine.dll]QuarnEngine.ISerializationCallbackReceiver"));
    // Bare names are searched for as parts of messages, so "AndroidJNIHelper" covers
    // "_AndroidJNIHelper" as well.
    for (const char* quiet : {"AndroidJNIHelper", "OnDemandResourcesRequest", "ProceduralPropertyDescription", "OnAfterDeserialize",
                              "OnBeforeSerialize", "Vector3", "WWW"})
        EXPECT_FALSE(LogMentions(log, quiet)) << quiet;
    EXPECT_FALSE(LogHas(log, "Unable to find type [QuarnEngine.dll]QuarnEngine.Camera"));
    // A logged method of an optional class still logs.
    EXPECT_TRUE(LogMentions(log, "Unable to find method FireOnPreCull in [QuarnEngine.dll]QuarnEngine.Camera"));
}

TEST_F(Mono_CoreManagedClasses, TheRecordIsBuiltOnRequestAndRebuiltByEachSetUp)
{
    // Built from whatever is loaded when first asked for.
    ReleaseCoreManagedClasses();
    EXPECT_EQ(nullptr, GetCoreManagedClassesIfBuilt());
    ManagedImage* const testEngineFirst[] = {EngineTestImage(), QuarnEngineImage()};
    SetManagedAssemblyImages(testEngineFirst, 2);
    // Both images can supply these classes; the expectations below show that the one listed first
    // wins.
    const CoreManagedClasses& first = GetCoreManagedClasses();
    EXPECT_EQ(&first, GetCoreManagedClassesIfBuilt());
    EXPECT_EQ(mr::ClassOf<EngineObject>(), first.object);
    EXPECT_EQ(mr::ClassOf<EngineCamera>(), first.camera);
    EXPECT_TRUE(GetManagedClassesSetupCallbacks().Contains(&BuildCoreManagedClasses));
    EXPECT_TRUE(GetManagedClassesCleanupCallbacks().Contains(&ReleaseCoreManagedClasses));
    // Taken after the first request, which is what joins the lists, so that the comparison near
    // the end detects a second joining.
    const uint32_t setupCount = GetManagedClassesSetupCallbacks().GetCount();

    // The scripting manager's set-up rebuilds it over the assemblies it loaded.
    ManagedImage* const engineOnly[] = {QuarnEngineImage()};
    SetManagedAssemblyImages(engineOnly, 1);
    CommonManagedClasses common;
    // Zeroed so that a non-null engineImage afterwards can only come from the set-up.
    std::memset(&common, 0, sizeof(common));
    SetupCommonManagedClasses(common);
    // Fetched again because the set-up freed the record that `first` refers to; that reference
    // must not be read from here on.
    const CoreManagedClasses& rebuilt = GetCoreManagedClasses();
    EXPECT_EQ(mr::ClassOf<QuarnEngine::Object>(), rebuilt.object);
    EXPECT_EQ(mr::ClassOf<QuarnEngine::Camera>(), rebuilt.camera);
    EXPECT_EQ(QuarnEngineImage(), common.engineImage);
    // Asking again after a release builds again without joining the lists twice.
    ReleaseCoreManagedClasses();
    EXPECT_EQ(mr::ClassOf<QuarnEngine::Object>(), GetCoreManagedClasses().object);
    EXPECT_EQ(setupCount, GetManagedClassesSetupCallbacks().GetCount());

    // 128 pointers in table order.
    const CoreManagedClassEntry* entries = GetCoreManagedClassEntries();
    // Entry i must sit at i pointers from the start, so with 8-byte pointers entry 3 is at offset
    // 24. A field added to the record without its table row in the same place shows up here.
    for (int i = 0; i < kCoreManagedClassEntryCount; ++i)
        EXPECT_EQ(static_cast<size_t>(i) * sizeof(void*), entries[i].offset) << entries[i].className;
    EXPECT_STREQ("_AndroidJNIHelper", entries[0].className);
    EXPECT_STREQ("WWW", entries[kCoreManagedClassEntryCount - 1].className);
}
