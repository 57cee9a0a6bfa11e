/*
 * Checks prepared managed calls from filling the argument list to reading the result, using
 * Recorder, a managed test class that stores what its methods receive. Tests build an invocation
 * on a recorder, add arguments, invoke, then compare the recorder's fields, its call count, the
 * exception slots and the captured log. The argument list is also tested alone, and the last test
 * goes through a replacement scripting bridge to see an engine object arrive as its managed
 * wrapper.
 */
#include "Runtime/Mono/ScriptingInvocation.h"

#include <cstring>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"

using namespace monotest;

class Mono_ScriptingInvocation : public MonoFixture
{
protected:
    // The default count of -1 accepts any number of parameters, so tests name a count only when
    // they need one.
    static ManagedMethod* RecorderMethod(const char* name, int count = -1)
    {
        return ManagedClassFindMethod(mr::ClassOf<Recorder>(), name, count);
    }
    static Recorder* NewRecorder() { return static_cast<Recorder*>(ManagedObjectNew(mr::ClassOf<Recorder>())); }
};

namespace
{
// Wraps native objects on demand, as the scripting manager will.
class WrappingBridge : public MonoScriptingBridge
{
public:
    ScriptingObjectPtr GetOrCreateManagedWrapper(Object* object) override
    {
        // Returning the cached wrapper first gives one native object one managed identity. The new
        // wrapper must end up in that cache, or the second call of the last test would make
        // another.
        if (object->GetCachedScriptingObject() != nullptr)
            return object->GetCachedScriptingObject();
        return ManagedObjectNewBound(mr::ClassOf<EngineCamera>(), object);
    }
};
}

TEST_F(Mono_ScriptingInvocation, ArgumentsAreStoredByKindWithTheirTags)
{
    ScriptingArgumentList empty;
    EXPECT_EQ(0, empty.GetCount());
    for (int i = 0; i < ScriptingArgumentList::kMaxArguments; ++i)
    {
        // The slots are zeroed up to the full capacity, not just up to the count.
        EXPECT_EQ(0u, empty.values[i]);
        EXPECT_EQ(nullptr, empty.arguments[i]);
        EXPECT_EQ(0, empty.types[i]);
    }

    ScriptingArgumentList list;
    Vec2 vector{1.0f, 2.0f};
    ManagedObject* object = NewRecorder();
    ManagedArray* array = ManagedArrayNew(mr::ClassOf<int32_t>(), 2);
    int marker = 0;
    // One argument of each kind, added in the order of the tags: the loop below expects argument i
    // to carry tag i, so reordering these calls breaks it.
    list.AddBoolean(true);
    list.AddInt(-3);
    list.AddFloat(1.5f);
    list.AddCString("caf\xc3\xa9");
    list.AddObject(object);
    list.AddStruct(&vector);
    list.AddArray(array);
    list.AddEnum(5);
    list.AddInt64(1LL << 40);
    list.AddIntPtr(&marker);
    ASSERT_EQ(10, list.GetCount());

    // Value kinds point at their own slot; reference kinds are the references.
    const bool pointsAtSlot[] = {true, true, true, false, false, false, false, true, true, true};
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(i, list.types[i]) << "tag of argument " << i;
        if (pointsAtSlot[i])
        {
            // The list points into itself here, so a byte-for-byte copy of it would still refer to
            // the slots of the first list.
            EXPECT_EQ(&list.values[i], list.arguments[i]) << i;
        }
    }
    // Compares the whole 64-bit slot, so the bytes above the boolean must be zero. The int and the
    // float are read back through their own four bytes only.
    EXPECT_EQ(1u, list.values[0]);
    int32_t integer;
    memcpy(&integer, &list.values[1], sizeof(integer));
    EXPECT_EQ(-3, integer);
    float real;
    memcpy(&real, &list.values[2], sizeof(real));
    EXPECT_EQ(1.5f, real);
    EXPECT_TRUE(mr::StringEqualsUtf8(static_cast<ManagedString*>(list.arguments[3]), "caf\xc3\xa9"));
    EXPECT_EQ(object, list.arguments[4]);
    // A struct is not copied: the list keeps the caller's address, so the struct must stay alive
    // until the call is over.
    EXPECT_EQ(&vector, list.arguments[5]);
    EXPECT_EQ(array, list.arguments[6]);
    EXPECT_EQ(kScriptingArgumentEnum, list.types[7]);
    EXPECT_EQ(5u, list.values[7]);
    // Bit 40 would be lost if the value passed through 32 bits on its way.
    EXPECT_EQ(uint64_t(1) << 40, list.values[8]);
    EXPECT_EQ(reinterpret_cast<uint64_t>(&marker), list.values[9]);

    // An eleventh argument is refused; the ten stay as they are.
    LogCapture log;
    list.AddInt(11);
    list.AddCString("eleven");
    EXPECT_EQ(10, list.GetCount());
    // Each refused add logs once, whatever its kind, so the int and the string together give 2.
    EXPECT_EQ(2, log.Count("takes at most 10 arguments"));

    ScriptingArgumentList strings;
    strings.AddString(std::string("\xe2\x82\xac 5"));
    strings.AddCString(nullptr);
    EXPECT_EQ(kScriptingArgumentString, strings.types[0]);
    // Length counts UTF-16 units, not bytes: the text is five bytes of UTF-8, of which the first
    // three form a single character.
    EXPECT_EQ(3, static_cast<ManagedString*>(strings.arguments[0])->Length());
    // A null C string becomes a null reference, not an empty managed string.
    EXPECT_EQ(nullptr, strings.arguments[1]);
}

TEST_F(Mono_ScriptingInvocation, TenArgumentsOfEveryKindReachTheMethod)
{
    Recorder* recorder = NewRecorder();
    Vec2 vector{2.0f, -1.0f};
    ManagedObject* other = NewRecorder();
    ManagedArray* array = ManagedArrayNew(mr::ClassOf<int32_t>(), 4);
    int marker = 0;

    // This path converts nothing, so the arguments must follow the parameters of TakeAll in both
    // order and type.
    ScriptingInvocation invocation(recorder, RecorderMethod("TakeAll"));
    invocation.arguments.AddBoolean(true);
    invocation.arguments.AddInt(7);
    invocation.arguments.AddFloat(0.25f);
    invocation.arguments.AddString("text");
    invocation.arguments.AddObject(other);
    invocation.arguments.AddStruct(&vector);
    invocation.arguments.AddArray(array);
    invocation.arguments.AddEnum(static_cast<int32_t>(Mood::Five));
    // Negative and wider than 32 bits, so both truncation and a lost sign would show in the value
    // recorded.
    invocation.arguments.AddInt64(-(1LL << 33));
    invocation.arguments.AddIntPtr(&marker);
    ASSERT_TRUE(invocation.Check());
    ManagedObject* exception = recorder; // cleared first
    // Null alone does not mean failure; the empty exception slots checked next show that the call
    // went through.
    EXPECT_EQ(nullptr, invocation.Invoke(&exception));
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(nullptr, invocation.exception);

    EXPECT_EQ(1, recorder->calls);
    EXPECT_TRUE(recorder->flag.IsTrue());
    EXPECT_EQ(7, recorder->number);
    EXPECT_EQ(0.25f, recorder->real);
    EXPECT_TRUE(mr::StringEqualsUtf8(recorder->text, "text"));
    EXPECT_EQ(other, recorder->object);
    EXPECT_EQ(2.0f, recorder->vector.x);
    EXPECT_EQ(-1.0f, recorder->vector.y);
    EXPECT_EQ(array, recorder->array);
    EXPECT_EQ(Mood::Five, recorder->mood);
    EXPECT_EQ(-(1LL << 33), recorder->wide);
    EXPECT_EQ(&marker, recorder->pointer);
}

TEST_F(Mono_ScriptingInvocation, ArgumentCountsAreCheckedOrClamped)
{
    Recorder* recorder = NewRecorder();

    ScriptingInvocation none(recorder, RecorderMethod("Answer"));
    EXPECT_TRUE(none.Check());
    // This form has no argument list, so its Check has no counts to compare.
    ScriptingInvocationNoArgs bare(recorder, RecorderMethod("Answer"));
    EXPECT_TRUE(bare.Check());
    ManagedObject* exception = nullptr;
    // The result comes back boxed; unboxing gives the address of the integer inside the box.
    EXPECT_EQ(42, *static_cast<int32_t*>(ManagedObjectUnbox(bare.Invoke(&exception))));

    // Two arguments for one parameter: no call unless clamped.
    LogCapture log;
    ScriptingInvocation one(recorder, RecorderMethod("One"));
    one.arguments.AddInt(10);
    one.arguments.AddInt(20);
    EXPECT_FALSE(one.Check());
    EXPECT_EQ(nullptr, one.InvokeIfArgumentsMatch());
    // To the caller a refusal looks like a null result, so the call count and the empty log are
    // what show that nothing ran.
    EXPECT_EQ(0, recorder->calls);
    EXPECT_EQ(0u, log.Size());
    // Cuts two arguments to one by dropping the last, 20, so the call below returns the 10.
    one.AdjustArgumentCount();
    EXPECT_EQ(1, one.arguments.GetCount());
    EXPECT_TRUE(one.Check());
    ManagedObject* result = one.InvokeIfArgumentsMatch();
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(10, *static_cast<int32_t*>(ManagedObjectUnbox(result)));
    EXPECT_EQ(1, recorder->calls);

    // Two arguments for three parameters: clamping leaves both, the call is refused.
    ScriptingInvocation three(recorder, RecorderMethod("Three"));
    three.arguments.AddInt(1);
    three.arguments.AddInt(2);
    // Clamping only lowers the count: with 2 arguments and 3 parameters it stays at 2, and no
    // missing argument is filled in.
    three.AdjustArgumentCount();
    EXPECT_EQ(2, three.arguments.GetCount());
    EXPECT_FALSE(three.Check());
    EXPECT_EQ(nullptr, three.InvokeIfArgumentsMatch());
    EXPECT_EQ(1, recorder->calls);
    EXPECT_EQ(0u, log.Size());
}

TEST_F(Mono_ScriptingInvocation, ARaisingMethodYieldsNullKeepsTheExceptionAndLogsItOnce)
{
    Recorder* recorder = NewRecorder();
    // One recorder serves the whole test, so the counts add up: 1 after the first raise, still 1
    // after the quiet one, then 2 and 3.
    ScriptingLogRecorder log;

    ScriptingInvocation failing(recorder, RecorderMethod("Fails"));
    failing.contextInstanceID = 1234;
    ManagedObject* exception = nullptr;
    EXPECT_EQ(nullptr, failing.Invoke(&exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(exception, failing.exception);
    EXPECT_EQ("the recorder refuses", ExceptionMessage(exception));
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("InvalidOperationException: the recorder refuses", log.Entries()[0].message);
    EXPECT_EQ(1234, log.Entries()[0].instanceID);
    EXPECT_EQ(0x20104, log.Entries()[0].mode);

    // A later call that succeeds clears the out-slot; `exception` keeps the last raise.
    ScriptingInvocation answering(recorder, RecorderMethod("Answer"));
    answering.exception = exception;
    // The slot still holds the earlier exception on the way in, so null afterwards shows that the
    // call cleared it.
    EXPECT_NE(nullptr, answering.Invoke(&exception));
    EXPECT_EQ(nullptr, exception);

    // Not logged when the caller takes care of it.
    ScriptingInvocation quiet(recorder, RecorderMethod("Fails"));
    quiet.logException = false;
    EXPECT_EQ(nullptr, quiet.Invoke(&exception));
    EXPECT_NE(nullptr, quiet.exception);
    EXPECT_EQ(1u, log.Entries().size());

    // Ignoring the exception still records and logs it.
    ScriptingInvocation ignoring(recorder, RecorderMethod("Fails"));
    EXPECT_EQ(nullptr, ignoring.InvokeIgnoringException());
    EXPECT_NE(nullptr, ignoring.exception);
    EXPECT_EQ(2u, log.Entries().size());
    // No contextInstanceID was set on this invocation, so the entry carries the default 0.
    EXPECT_EQ(0, log.Entries()[1].instanceID);

    // The argument-less form follows the same rule.
    ScriptingInvocationNoArgs bare(recorder, RecorderMethod("Fails"));
    bare.contextInstanceID = 77;
    // A null out-slot is allowed: the call uses a local one, and the exception is still kept in
    // the field and logged.
    EXPECT_EQ(nullptr, bare.Invoke(nullptr));
    EXPECT_NE(nullptr, bare.exception);
    ASSERT_EQ(3u, log.Entries().size());
    EXPECT_EQ(77, log.Entries()[2].instanceID);
    // The four are the calls of Fails, which therefore counts itself before it raises; the Answer
    // call in between adds nothing.
    EXPECT_EQ(4, recorder->calls);
}

TEST_F(Mono_ScriptingInvocation, BoolAndIntResultsAreReadFromTheBox)
{
    Recorder* recorder = NewRecorder();
    ScriptingLogRecorder log;
    ManagedObject* exception = nullptr;

    // The invocation can be a temporary because the value is copied out of the box before the full
    // expression ends.
    EXPECT_TRUE(ScriptingInvocation(recorder, RecorderMethod("IsReady")).InvokeReturningBool(&exception));
    recorder->flag = Bool{2}; // any non-zero byte is true
    EXPECT_TRUE(ScriptingInvocation(recorder, RecorderMethod("StoredFlag")).InvokeReturningBool(&exception));
    recorder->flag = Bool{0};
    EXPECT_FALSE(ScriptingInvocation(recorder, RecorderMethod("StoredFlag")).InvokeReturningBool(&exception));
    // A raise and a stored false give the same answer; only the exception slot tells them apart.
    EXPECT_FALSE(ScriptingInvocation(recorder, RecorderMethod("Fails")).InvokeReturningBool(&exception));
    EXPECT_NE(nullptr, exception);
    EXPECT_FALSE(ScriptingInvocation(recorder, RecorderMethod("Ping")).InvokeReturningBool(&exception)); // no result

    EXPECT_EQ(42, ScriptingInvocation(recorder, RecorderMethod("Answer")).InvokeReturningInt(&exception));
    EXPECT_EQ(nullptr, exception);
    // Here too 0 may be a real result, so a caller who must know checks the slot.
    EXPECT_EQ(0, ScriptingInvocation(recorder, RecorderMethod("Fails")).InvokeReturningInt(&exception));
    EXPECT_NE(nullptr, exception);

    // Converted arguments: boxes, widened to the parameter types.
    ScriptingInvocation sum(RecorderMethod("StaticSum"));
    const int32_t a = 30;
    const int16_t b = 12;
    sum.arguments.AddObject(ManagedValueBox(mr::ClassOf<int32_t>(), &a));
    sum.arguments.AddObject(ManagedValueBox(mr::ClassOf<int16_t>(), &b));
    // The true asks for conversion. AddObject passes the box itself, whereas an unconverted value
    // argument is the address of the value, as AddInt supplies. 30 + 12 gives 42.
    EXPECT_EQ(42, sum.InvokeReturningInt(&exception, true));
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(2u, log.Entries().size()); // the two raising calls
}

TEST_F(Mono_ScriptingInvocation, MethodsAreFoundByNameForTheCall)
{
    ScriptingInvocation byName("AnyAssembly.dll", "", "Recorder", "Answer");
    ASSERT_NE(nullptr, byName.method);
    EXPECT_EQ(RecorderMethod("Answer"), byName.method);
    // An unknown method and an unknown class both leave the method null without an error, so a
    // caller has to test the field before invoking.
    EXPECT_EQ(nullptr, ScriptingInvocation("MonoTestGame.dll", "", "Recorder", "Missing").method);
    EXPECT_EQ(nullptr, ScriptingInvocation("MonoTestGame.dll", "", "Missing", "Answer").method);
    EXPECT_EQ(nullptr, byName.target);
    EXPECT_EQ(0, byName.contextInstanceID);
    EXPECT_TRUE(byName.logException);

    ScriptingInvocation inherited;
    inherited.InitByMethodName(mr::ClassOf<DerivedRecorder>(), "OnlyInBase");
    ASSERT_NE(nullptr, inherited.method);
    // The search climbs to the base class, and the method found reports the class that declares
    // it, not the one searched.
    EXPECT_EQ(mr::ClassOf<Recorder>(), ManagedMethodGetClass(inherited.method));
    inherited.InitByMethodName(mr::ClassOf<DerivedRecorder>(), "Overload");
    // With any parameter count accepted, an overloaded name still yields a single method, here the
    // one with two parameters.
    EXPECT_EQ(2, ManagedMethodParameterCount(inherited.method));
    // A null class clears the method found before, so no stale one is left to be invoked.
    inherited.InitByMethodName(nullptr, "Answer");
    EXPECT_EQ(nullptr, inherited.method);

    // A method found by name runs on the target it is given.
    ManagedObject* derived = ManagedObjectNew(mr::ClassOf<DerivedRecorder>());
    ScriptingInvocation shared("MonoTestGame.dll", "", "DerivedRecorder", "Shared");
    shared.target = derived;
    ManagedObject* exception = nullptr;
    // The call does not dispatch by the target's class. On the same derived object, the method
    // found in DerivedRecorder gives 2 and the one from Recorder gives 1, so the method pointer
    // alone decides.
    EXPECT_EQ(2, shared.InvokeReturningInt(&exception));
    shared.method = RecorderMethod("Shared");
    EXPECT_EQ(1, shared.InvokeReturningInt(&exception));
}

TEST_F(Mono_ScriptingInvocation, StaticCallsWithAnEngineObjectPassItsWrapper)
{
    WrappingBridge bridge;
    // The previous bridge is kept and put back at the end, because the new one lives on this
    // test's stack and must not stay installed after it.
    ScriptingBridgeInterface* previous = SetScriptingBridge(&bridge);
    basetest::ScopedRegistry registry;
    // The class is registered and the derived ranges are built before the object is created by its
    // class ID.
    basetest::TestBase::RegisterClass();
    ClassRegistry::BuildDerivedRanges();
    Object* camera = ClassRegistry::CreateObject(basetest::kTestBaseClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    ASSERT_NE(nullptr, camera);

    // A static field keeps its value between calls and tests; clearing it first means the check
    // below cannot pass on an old wrapper.
    Recorder::s_Observed = nullptr;
    InvokeStaticWithObject(RecorderMethod("Observe"), camera);
    ASSERT_NE(nullptr, Recorder::s_Observed);
    EXPECT_EQ(camera->GetCachedScriptingObject(), Recorder::s_Observed);
    // The link holds both ways: the object caches the wrapper, and the wrapper's native pointer
    // leads back to the object.
    EXPECT_EQ(camera, ManagedObjectGetNative(Recorder::s_Observed));
    ManagedObject* first = Recorder::s_Observed;
    InvokeStaticWithObject(RecorderMethod("Observe"), camera);
    EXPECT_EQ(first, Recorder::s_Observed); // the same wrapper each time

    DeleteObject(camera);
    // Drops the static reference to the wrapper, whose engine object has just been deleted.
    Recorder::s_Observed = nullptr;
    SetScriptingBridge(previous);
}
