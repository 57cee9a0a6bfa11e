/*
 * Checks the inert Java bridge natives from two sides: as raw function pointers taken from the
 * internal call registry, and through the managed wrapper classes scripts use. The first test
 * walks a table of names and expected empty answers and compares it with the engine's own call
 * table. The later tests drive the wrappers, and some of them replace single natives with fakes so
 * that paths beyond the empty answers run too. The registry and the counters of the fakes are
 * shared by the whole process, so tests start with RegisterAllInternalCalls, put fakes on top and
 * register the real natives again when done.
 */
#include "Runtime/ScriptingAPI/AndroidJNIBindings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/AndroidBridge.h"
#include "ScriptingAPI/MathValues.h"

namespace
{
// Two non-null values that are never dereferenced. They only have to differ from null, so that an
// out parameter a native cleared can be told from one it left alone.
void* const kSomeHandle = reinterpret_cast<void*>(0x5EED);
void* const kStale = reinterpret_cast<void*>(0xBADC0DE);

// The registry hands out untyped pointers, so the signature is rebuilt here from the template
// arguments. R and A must match the native exactly, because the compiler cannot check the cast.
// That includes deduced types: a bare nullptr would deduce std::nullptr_t instead of a pointer
// type.
template<class R, class... A>
R CallAs(const void* function, A... arguments)
{
    return reinterpret_cast<R (*)(A...)>(const_cast<void*>(function))(arguments...);
}

// A handle result written through the out parameter: whatever the caller
// left there becomes the null handle.
template<class... A>
std::function<bool(const void*)> WritesNullHandle(A... arguments)
{
    // Captures by copy, because the check runs later in the loop over the table, long after this
    // builder has returned and its parameters are gone.
    return [=](const void* function) {
        // Starts from a stale value so that a native which forgets to write its result fails,
        // where a null start would let it pass.
        void* out = kStale;
        // The types are spelled out because deduction would pass out by value as void*, and the
        // native would then take the stale value itself for the address to write to.
        CallAs<void, A..., void*&>(function, arguments..., out);
        return out == nullptr;
    };
}

// R is given by the caller and A is deduced from the sample arguments. The comparison is bitwise,
// so one template serves numbers, pointers and Bool without needing an equality operator. It is
// also stricter than ==: a native returning -0.0f would fail against 0.0f.
template<class R, class... A>
std::function<bool(const void*)> Returns(R expected, A... arguments)
{
    return [=](const void* function) {
        const R got = CallAs<R, A...>(function, arguments...);
        return std::memcmp(&expected, &got, sizeof(R)) == 0;
    };
}

// Proves only that the native can be called with these argument types and returns. There is no
// result to look at, so the check itself is constant.
template<class... A>
std::function<bool(const void*)> DoesNothing(A... arguments)
{
    return [=](const void* function) {
        CallAs<void, A...>(function, arguments...);
        return true;
    };
}
}  // namespace

// Every Java bridge native is registered and answers empty: null handles
// (over a stale out value), zero numbers, null strings and arrays.
TEST(ScriptingAPI_AndroidJNIBindings, EveryNativeIsRegisteredAndAnswersEmpty)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    RegisterAllInternalCalls();
    // One string serves as class name, method name and signature alike, since the bodies are
    // inert.
    ManagedString* name = mr::StringFromUtf8("java/lang/String");
    // The same int64 array goes to every array conversion, ToBooleanArray included. That works
    // only while the bodies ignore the element type; a native that starts reading its array needs
    // a row with a fitting one.
    ManagedArray* values = mr::ArrayNew(mr::ClassOf<int64_t>(), 2);
    ManagedObject* proxy = name;  // any object: the body never looks at it
    void* h = kSomeHandle;

    // One row per native: the registered name and a check that calls it. Names with the
    // INTERNAL_CALL_ prefix are the ones that give a handle through the out parameter, so they
    // pair with WritesNullHandle. The sample arguments fix the signature used for the call, which
    // is why integers are written as int32_t{3}.
    const struct
    {
        const char* name;
        std::function<bool(const void*)> check;
    } cases[] = {
        {"QuarnEngine.AndroidJNIHelper::INTERNAL_CALL_CreateJavaProxy", WritesNullHandle(proxy)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_FindClass", WritesNullHandle(name)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_FromReflectedMethod", WritesNullHandle(h)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_ExceptionOccurred", WritesNullHandle()},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_NewGlobalRef", WritesNullHandle(h)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_GetObjectClass", WritesNullHandle(h)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_GetMethodID", WritesNullHandle(h, name, name)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_GetStaticMethodID", WritesNullHandle(h, name, name)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_NewStringUTF", WritesNullHandle(name)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_CallObjectMethod", WritesNullHandle(h, h, values)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_CallStaticObjectMethod", WritesNullHandle(h, h, values)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToBooleanArray", WritesNullHandle(values)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToByteArray", WritesNullHandle(values)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToCharArray", WritesNullHandle(values)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToShortArray", WritesNullHandle(values)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToIntArray", WritesNullHandle(values)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToLongArray", WritesNullHandle(values)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToFloatArray", WritesNullHandle(values)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToDoubleArray", WritesNullHandle(values)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_ToObjectArray", WritesNullHandle(values, h)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_NewObjectArray", WritesNullHandle(int32_t{3}, h, h)},
        {"QuarnEngine.AndroidJNI::INTERNAL_CALL_GetObjectArrayElement", WritesNullHandle(h, int32_t{1})},
        {"QuarnEngine.AndroidJNI::ExceptionClear", DoesNothing()},
        {"QuarnEngine.AndroidJNI::DeleteGlobalRef", DoesNothing(h)},
        {"QuarnEngine.AndroidJNI::DeleteLocalRef", DoesNothing(h)},
        {"QuarnEngine.AndroidJNI::CallVoidMethod", DoesNothing(h, h, values)},
        {"QuarnEngine.AndroidJNI::SetObjectArrayElement", DoesNothing(h, int32_t{1}, h)},
        {"QuarnEngine.AndroidJNI::GetStringUTFChars", Returns<ManagedString*>(nullptr, h)},
        {"QuarnEngine.AndroidJNI::CallStringMethod", Returns<ManagedString*>(nullptr, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallStaticStringMethod", Returns<ManagedString*>(nullptr, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallIntMethod", Returns<int32_t>(0, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallBooleanMethod", Returns<Bool>(Bool::From(false), h, h, values)},
        {"QuarnEngine.AndroidJNI::CallShortMethod", Returns<int16_t>(0, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallByteMethod", Returns<uint8_t>(0, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallCharMethod", Returns<char16_t>(0, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallLongMethod", Returns<int64_t>(0, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallStaticIntMethod", Returns<int32_t>(0, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallStaticBooleanMethod", Returns<Bool>(Bool::From(false), h, h, values)},
        {"QuarnEngine.AndroidJNI::CallStaticShortMethod", Returns<int16_t>(0, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallStaticByteMethod", Returns<uint8_t>(0, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallStaticCharMethod", Returns<char16_t>(0, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallStaticLongMethod", Returns<int64_t>(0, h, h, values)},
        {"QuarnEngine.AndroidJNI::GetArrayLength", Returns<int32_t>(0, h)},
        {"QuarnEngine.AndroidJNI::CallFloatMethod", Returns<float>(0.0f, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallDoubleMethod", Returns<double>(0.0, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallStaticFloatMethod", Returns<float>(0.0f, h, h, values)},
        {"QuarnEngine.AndroidJNI::CallStaticDoubleMethod", Returns<double>(0.0, h, h, values)},
        {"QuarnEngine.AndroidJNI::FromBooleanArray", Returns<ManagedArray*>(nullptr, h)},
        {"QuarnEngine.AndroidJNI::FromByteArray", Returns<ManagedArray*>(nullptr, h)},
        {"QuarnEngine.AndroidJNI::FromCharArray", Returns<ManagedArray*>(nullptr, h)},
        {"QuarnEngine.AndroidJNI::FromShortArray", Returns<ManagedArray*>(nullptr, h)},
        {"QuarnEngine.AndroidJNI::FromIntArray", Returns<ManagedArray*>(nullptr, h)},
        {"QuarnEngine.AndroidJNI::FromLongArray", Returns<ManagedArray*>(nullptr, h)},
        {"QuarnEngine.AndroidJNI::FromFloatArray", Returns<ManagedArray*>(nullptr, h)},
        {"QuarnEngine.AndroidJNI::FromDoubleArray", Returns<ManagedArray*>(nullptr, h)},
    };

    // The table lists exactly these, each built.
    size_t count = 0;
    // The call table is the independent source here: the rows above are compared with it, not with
    // a second hand-written list.
    const InternalCallEntry* entries = GetInternalCallTable(count);
    std::set<std::string> inTable;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string entry = entries[i].name;
        // rfind with position 0 can match only at the start, so this is a prefix test. The prefix
        // also takes in QuarnEngine.AndroidJNIHelper.
        if (entry.rfind("QuarnEngine.AndroidJNI", 0) == 0)
        {
            inTable.insert(entry);
            // An entry can be listed while its native still holds the kNotBuiltYet marker, so
            // being in the table is not enough.
            EXPECT_NE(kNotBuiltYet, entries[i].native) << entry;
        }
    }
    // 22 handle results, 5 calls without a result and 28 returned values make 55. Adding a bridge
    // native means changing this number and adding a row above.
    EXPECT_EQ(55u, inTable.size());
    std::set<std::string> covered;
    for (const auto& item : cases)
    {
        covered.insert(item.name);
        const void* function = mr::LookupInternalCall(item.name);
        // Fatal, unlike the other checks in the loop, because the next line calls through the
        // pointer.
        ASSERT_NE(nullptr, function) << item.name;
        EXPECT_TRUE(item.check(function)) << item.name;
    }
    // Fails in both directions: for a native in the table that has no row, and for a row whose
    // name the table does not list.
    EXPECT_EQ(inTable, covered);

    // The two answers a caller is most likely to trip over: a method ID
    // lookup clears a non-zero out value, and a string read is null, not "".
    void* method = kSomeHandle;
    // These two go through the header's declarations, so here the compiler checks the signatures
    // that CallAs has to take on faith.
    AndroidJNIGetMethodID(kSomeHandle, name, name, method);
    EXPECT_EQ(nullptr, method);
    EXPECT_EQ(nullptr, AndroidJNIGetStringUTFChars(kSomeHandle));
}

namespace
{
using QuarnEngine::_AndroidJNIHelper;
using QuarnEngine::AndroidBridgeException;
using QuarnEngine::AndroidClassHandle;
using QuarnEngine::AndroidJavaProxy;
using QuarnEngine::AndroidJNIGuarded;
using QuarnEngine::AndroidObjectHandle;
using QuarnEngine::jvalue;

// Accepts null because it is also streamed into failure messages, where nothing may have been
// raised; the text is then "(none)".
std::string MessageOf(ManagedObject* exception)
{
    return exception != nullptr ? mr::StringToUtf8(mr::ExceptionGetMessage(exception)) : std::string("(none)");
}

// T decides the managed type and with it the Java signature letter: Boxed<int32_t>(3) is asked for
// as I, Boxed<int16_t>(2) as S. Give T explicitly where a literal would deduce something else.
template<class T>
ManagedObject* Boxed(T value)
{
    return mr::ValueBox(mr::ClassOf<T>(), &value);
}

// Builds the object[] a script would pass for a parameter list. Items may be null and stay in
// place as null elements. An empty list gives an array of length 0, which is a different input
// from passing nullptr for the whole array.
ManagedArrayOf<ManagedObject*>* Arguments(std::initializer_list<ManagedObject*> items)
{
    ManagedArray* array = mr::ArrayNew(mr::ClassOf<ManagedObject>(), static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (ManagedObject* item : items)
        mr::ArraySetReference(array, i++, item);
    return static_cast<ManagedArrayOf<ManagedObject*>*>(array);
}

// Natives of a Java side that knows every class but creates no object,
// counting the global references alive.
int gLiveGlobalRefs = 0;
// Counts up so that every reference handed out is a distinct non-null value. It is never reset,
// and the values are not real addresses.
intptr_t gNextRef = 0x1000;
// Answers the same non-null handle for every name, so a wrapper gets past its null class check
// whatever it asks for.
void FakeFindClass(ManagedString*, void*& handle) { handle = reinterpret_cast<void*>(0x100); }
void FakeCallStaticObject(void*, void*, ManagedArray*, void*& handle) { handle = reinterpret_cast<void*>(0x200); }
void FakeNewGlobalRef(void* object, void*& handle)
{
    // A null object gives a null reference and is not counted. The delete below skips null in the
    // same way, so the balance stays exact even when a wrapper passes null through both.
    handle = object != nullptr ? reinterpret_cast<void*>(gNextRef++) : nullptr;
    gLiveGlobalRefs += object != nullptr ? 1 : 0;
}
void FakeDeleteGlobalRef(void* object) { gLiveGlobalRefs -= object != nullptr ? 1 : 0; }

// A Java side with one pending exception.
int gPendingExceptions = 0;
// Counted apart from the pending flag, because a second clear would leave the flag looking the
// same.
int gClears = 0;
// Keeps reporting the exception until FakeExceptionClear runs, as a Java runtime does. Code that
// raises without clearing would therefore fail again on its next guarded call.
void FakeExceptionOccurred(void*& handle) { handle = gPendingExceptions > 0 ? reinterpret_cast<void*>(0x300) : nullptr; }
void FakeExceptionClear()
{
    ++gClears;
    gPendingExceptions = 0;
}
// Stands in for the instance string call, whose text must become the managed message.
// FakeStackTrace stands in for the static one and supplies the trace.
ManagedString* FakeToString(void*, void*, ManagedArray*) { return mr::StringFromUtf8("java.lang.IllegalStateException: no"); }
ManagedString* FakeStackTrace(void*, void*, ManagedArray*) { return mr::StringFromUtf8("\tat com.example.Thing.run(Thing.java:7)\n"); }
}  // namespace

// Scripts see the bridge's empty answers: lookups give the null handle, the
// guarded calls give 0 and null, and no exception is ever pending.
TEST(ScriptingAPI_AndroidBridge, LookupsAndGuardedCallsAnswerEmptyWithoutRaising)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    RegisterAllInternalCalls();
    ManagedObject* raised = nullptr;
    // CatchInto returns true when the lambda runs to its end, and false with the exception stored
    // in raised when it throws. The expectations inside run as part of the body.
    EXPECT_TRUE(mr::CatchInto(&raised, [] {
        ManagedString* name = mr::StringFromUtf8("java/lang/String");
        EXPECT_EQ(nullptr, AndroidJNIGuarded::FindClass(name));
        // The last argument chooses between the instance and the static lookup, so both natives
        // are reached.
        EXPECT_EQ(nullptr, _AndroidJNIHelper::GetMethodID(nullptr, name, name, Bool::From(false)));
        EXPECT_EQ(nullptr, _AndroidJNIHelper::GetMethodID(nullptr, name, name, Bool::From(true)));
        // Conversion of a boxed int needs no Java side, so it yields a usable array even though
        // the calls below answer empty.
        ManagedArrayOf<jvalue>* values = _AndroidJNIHelper::CreateJNIArgArray(Arguments({Boxed<int32_t>(1)}));
        EXPECT_EQ(0, AndroidJNIGuarded::CallIntMethod(nullptr, nullptr, values));
        EXPECT_EQ(0, AndroidJNIGuarded::CallStaticIntMethod(nullptr, nullptr, values));
        EXPECT_EQ(0, AndroidJNIGuarded::CallLongMethod(nullptr, nullptr, values));
        EXPECT_EQ(0.0, AndroidJNIGuarded::CallDoubleMethod(nullptr, nullptr, values));
        EXPECT_FALSE(AndroidJNIGuarded::CallBooleanMethod(nullptr, nullptr, values).IsTrue());
        EXPECT_EQ(nullptr, AndroidJNIGuarded::CallStringMethod(nullptr, nullptr, values));
        EXPECT_EQ(nullptr, AndroidJNIGuarded::CallStaticStringMethod(nullptr, nullptr, values));
        EXPECT_EQ(nullptr, AndroidJNIGuarded::GetStringUTFChars(nullptr));
        EXPECT_EQ(0, AndroidJNIGuarded::GetArrayLength(nullptr));
        // Returns quietly because ExceptionOccurred gives the null handle. If it raised, the
        // enclosing CatchInto would return false.
        AndroidJNIGuarded::CheckException();
    })) << MessageOf(raised);
}

TEST(ScriptingAPI_AndroidBridge, ConstructingAWrapperRaisesAndLeavesNoReference)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    RegisterAllInternalCalls();
    ManagedObject* raised = nullptr;
    // Creation has two steps: New makes the object and Construct does the work that may raise. The
    // object is therefore still at hand after a failure and its handles can be inspected.
    AndroidObjectHandle* object = mr::New<AndroidObjectHandle>();
    EXPECT_FALSE(mr::CatchInto(&raised, [&] { object->Construct(mr::StringFromUtf8("java/lang/StringBuilder"), nullptr); }));
    // The message ends with the class name exactly as the caller gave it; the dotted name further
    // down is likewise reported with its dots.
    EXPECT_EQ(std::string(quarnapi::kAndroidNullClassMessage) + "java/lang/StringBuilder", MessageOf(raised));
    EXPECT_EQ(nullptr, object->GetRawObject());
    EXPECT_EQ(nullptr, object->GetRawClass());
    AndroidClassHandle* klass = mr::New<AndroidClassHandle>();
    EXPECT_FALSE(mr::CatchInto(&raised, [&] { klass->Construct(mr::StringFromUtf8("android.os.Build")); }));
    EXPECT_EQ(std::string(quarnapi::kAndroidNullClassMessage) + "android.os.Build", MessageOf(raised));
    AndroidJavaProxy* proxy = mr::New<AndroidJavaProxy>();
    EXPECT_FALSE(mr::CatchInto(&raised, [&] { proxy->Construct(mr::StringFromUtf8("java/lang/Runnable")); }));
    EXPECT_EQ(nullptr, proxy->javaInterface);

    // Over a Java side that finds classes: a class wrapper holds two
    // references and gives both back once; an object wrapper, which no
    // native can create, raises with nothing left behind.
    mr::RegisterInternalCall("QuarnEngine.AndroidJNI::INTERNAL_CALL_FindClass", reinterpret_cast<const void*>(&FakeFindClass));
    // Registering an existing name replaces its native, so the fakes have to come after
    // RegisterAllInternalCalls.
    mr::RegisterInternalCall("QuarnEngine.AndroidJNI::INTERNAL_CALL_CallStaticObjectMethod", reinterpret_cast<const void*>(&FakeCallStaticObject));
    mr::RegisterInternalCall("QuarnEngine.AndroidJNI::INTERNAL_CALL_NewGlobalRef", reinterpret_cast<const void*>(&FakeNewGlobalRef));
    mr::RegisterInternalCall("QuarnEngine.AndroidJNI::DeleteGlobalRef", reinterpret_cast<const void*>(&FakeDeleteGlobalRef));
    klass = mr::New<AndroidClassHandle>();
    EXPECT_TRUE(mr::CatchInto(&raised, [&] { klass->Construct(mr::StringFromUtf8("android/os/Build")); })) << MessageOf(raised);
    // Read while the wrapper is alive. The counter is not reset for this test, so the checks
    // compare differences and not absolute counts.
    const int held = gLiveGlobalRefs;
    EXPECT_NE(nullptr, klass->GetRawClass());
    // Disposed twice on purpose: the second call must release nothing. With held at 2 the count
    // has to end at 0, while a repeated release would bring it to -2.
    klass->Dispose();
    klass->Dispose();
    EXPECT_EQ(held - 2, gLiveGlobalRefs);
    const int before = gLiveGlobalRefs;
    object = mr::New<AndroidObjectHandle>();
    // The class is found now, so Construct gets further than in the first half and fails on the
    // null object instead, with the other message. References taken on the way must be released
    // before it raises, or the count would stay above before.
    EXPECT_FALSE(mr::CatchInto(&raised, [&] { object->Construct(mr::StringFromUtf8("java/lang/Object"), Arguments({})); }));
    EXPECT_EQ(std::string(quarnapi::kAndroidNullObjectMessage) + "java/lang/Object", MessageOf(raised));
    EXPECT_EQ(before, gLiveGlobalRefs);
    EXPECT_EQ(nullptr, object->GetRawObject());
    // Puts the inert natives back, as the registry outlives this test.
    RegisterAllInternalCalls();
}

TEST(ScriptingAPI_AndroidBridge, ArgumentsConvertByTypeAndAnUnsupportedTypeIsNamed)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    RegisterAllInternalCalls();
    ManagedArray* ints = mr::ArrayNew(mr::ClassOf<int32_t>(), 2);
    // One argument for each kind of conversion, with a null and an array at the end. The order
    // matters, since the checks below go by index.
    ManagedArrayOf<ManagedObject*>* arguments =
        Arguments({Boxed<int32_t>(-7), Boxed(Bool::From(true)), Boxed<double>(2.5), Boxed<int64_t>(1ll << 40), Boxed<char16_t>(u'q'),
                   mr::StringFromUtf8("text"), nullptr, ints});
    ManagedObject* raised = nullptr;
    ManagedArrayOf<jvalue>* values = nullptr;
    ASSERT_TRUE(mr::CatchInto(&raised, [&] { values = _AndroidJNIHelper::CreateJNIArgArray(arguments); })) << MessageOf(raised);
    ASSERT_EQ(8, values->Length());
    // A jvalue is a union with no type tag, so each check has to read the member that belongs to
    // the type boxed at that index.
    const jvalue* v = static_cast<const jvalue*>(values->Data());
    EXPECT_EQ(-7, v[0].i);
    EXPECT_TRUE(v[1].z.IsTrue());
    EXPECT_EQ(2.5, v[2].d);
    // The value needs more than 32 bits, so a conversion that went through int would show up as 0.
    EXPECT_EQ(1ll << 40, v[3].j);
    EXPECT_EQ(u'q', v[4].c);
    EXPECT_EQ(nullptr, v[5].l);  // the inert natives make no Java string
    // A null argument converts to a null reference without raising.
    EXPECT_EQ(nullptr, v[6].l);
    // The int array goes through its native conversion, which gives the null handle here.
    EXPECT_EQ(nullptr, v[7].l);
    // Takes the original arguments as well as the converted values, and must cope with the null
    // handles left in the string and array slots.
    EXPECT_TRUE(mr::CatchInto(&raised, [&] { _AndroidJNIHelper::DeleteJNIArgArray(arguments, values); }));
    // Letter by letter: int I, bool Z, double D, long J, char C, then the string's class. The null
    // has no type to ask, so it counts as java/lang/Object, and int[] is [I. With arguments alone
    // there is no result type after the parenthesis.
    EXPECT_EQ("(IZDJCLjava/lang/String;Ljava/lang/Object;[I)", mr::StringToUtf8(_AndroidJNIHelper::GetSignature(arguments)));
    EXPECT_EQ("()", mr::StringToUtf8(_AndroidJNIHelper::GetSignature(Arguments({}))));

    // Three ways to be unsupported: a boxed struct, a plain object and an array whose element type
    // has no Java counterpart.
    const struct
    {
        ManagedObject* value;
        const char* typeName;
    } unsupported[] = {
        {Boxed(QuarnEngine::Vector3(1.0f, 2.0f, 3.0f)), "QuarnEngine.Vector3"},
        {mr::ObjectNew(mr::ClassOf<ManagedObject>()), "System.Object"},
        {mr::ArrayNew(mr::ClassOf<QuarnEngine::Vector3>(), 1), "QuarnEngine.Vector3[]"},
    };
    for (const auto& item : unsupported)
    {
        EXPECT_FALSE(mr::CatchInto(&raised, [&] { _AndroidJNIHelper::CreateJNIArgArray(Arguments({item.value})); })) << item.typeName;
        // The message must end with the managed type name; for the array that is the element type
        // followed by [].
        EXPECT_EQ(std::string(quarnapi::kAndroidUnknownArgumentMessage) + item.typeName, MessageOf(raised));
    }
}

TEST(ScriptingAPI_AndroidBridge, APendingJavaExceptionIsClearedAndRaisedWithItsJavaTrace)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    RegisterAllInternalCalls();
    mr::RegisterInternalCall("QuarnEngine.AndroidJNI::INTERNAL_CALL_ExceptionOccurred", reinterpret_cast<const void*>(&FakeExceptionOccurred));
    mr::RegisterInternalCall("QuarnEngine.AndroidJNI::ExceptionClear", reinterpret_cast<const void*>(&FakeExceptionClear));
    mr::RegisterInternalCall("QuarnEngine.AndroidJNI::CallStringMethod", reinterpret_cast<const void*>(&FakeToString));
    mr::RegisterInternalCall("QuarnEngine.AndroidJNI::CallStaticStringMethod", reinterpret_cast<const void*>(&FakeStackTrace));
    // Both counters are set here because globals keep whatever an earlier run left in them.
    gPendingExceptions = 1;
    gClears = 0;
    ManagedObject* raised = nullptr;
    // The CallIntMethod native is still the inert one, so the exception can come only from the
    // pending check of the guarded call.
    EXPECT_FALSE(mr::CatchInto(&raised, [] { AndroidJNIGuarded::CallIntMethod(nullptr, nullptr, nullptr); }));
    // Fatal, because the static_cast two lines down relies on this type.
    ASSERT_NE(nullptr, mr::As<AndroidBridgeException>(raised));
    EXPECT_EQ("java.lang.IllegalStateException: no", MessageOf(raised));
    // Only the beginning is compared: the Java trace has to come first, and whatever follows it is
    // left open.
    EXPECT_EQ(0u, mr::StringToUtf8(static_cast<AndroidBridgeException*>(raised)->get_StackTrace()).rfind("\tat com.example.Thing.run", 0));
    EXPECT_EQ(1, gClears);
    // Cleared: the next call goes through; a method lookup that raises
    // gives the null handle.
    EXPECT_TRUE(mr::CatchInto(&raised, [] { AndroidJNIGuarded::CallIntMethod(nullptr, nullptr, nullptr); }));
    // Armed again, since the first guarded call cleared it.
    gPendingExceptions = 1;
    // Starts non-null so that the null below is known to come from the lookup. CatchInto returning
    // true shows that GetMethodID swallows the Java exception instead of passing it on.
    void* method = reinterpret_cast<void*>(1);
    EXPECT_TRUE(mr::CatchInto(&raised, [&] {
        method = _AndroidJNIHelper::GetMethodID(nullptr, mr::StringFromUtf8("run"), mr::StringFromUtf8("()V"), Bool::From(false));
    }));
    EXPECT_EQ(nullptr, method);
    RegisterAllInternalCalls();
}

namespace
{
// The signatures the typed calls ask for, and the kind of lookup.
std::vector<std::string> gSignatures;
// Counts the static lookups only. Both fakes append to the same signature list, which therefore
// follows the order of the calls.
int gStaticLookups = 0;
// Gives 0x400 where the static fake gives 0x401, so FakeCallInt can tell which lookup its method
// ID came from.
void FakeGetMethodID(void*, ManagedString*, ManagedString* signature, void*& method)
{
    gSignatures.push_back(mr::StringToUtf8(signature));
    method = reinterpret_cast<void*>(0x400);
}
void FakeGetStaticMethodID(void*, ManagedString*, ManagedString* signature, void*& method)
{
    ++gStaticLookups;
    gSignatures.push_back(mr::StringToUtf8(signature));
    method = reinterpret_cast<void*>(0x401);
}
// Answers -1 for any method ID other than 0x400, so a call that used the wrong lookup cannot
// produce the expected sum.
int32_t FakeCallInt(void*, void* method, ManagedArray* arguments)
{
    // The converted first argument, plus one, from the method looked up.
    return method == reinterpret_cast<void*>(0x400) ? static_cast<const jvalue*>(arguments->Data())[0].i + 1 : -1;
}
}  // namespace

// Typed calls build the method's signature from the arguments and the result
// type, and answer the empty value of the result on this platform.
TEST(ScriptingAPI_AndroidBridge, TypedCallsAskForTheirSignatureAndAnswerEmpty)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    RegisterAllInternalCalls();
    mr::RegisterInternalCall("QuarnEngine.AndroidJNI::INTERNAL_CALL_GetMethodID", reinterpret_cast<const void*>(&FakeGetMethodID));
    mr::RegisterInternalCall("QuarnEngine.AndroidJNI::INTERNAL_CALL_GetStaticMethodID",
                             reinterpret_cast<const void*>(&FakeGetStaticMethodID));
    gSignatures.clear();
    gStaticLookups = 0;
    // Never constructed, so it holds no Java object or class. Typed calls still go through,
    // because the lookups are faked and the call natives are inert.
    AndroidObjectHandle* object = mr::New<AndroidObjectHandle>();
    ManagedString* name = mr::StringFromUtf8("get");
    ManagedObject* raised = nullptr;
    ASSERT_TRUE(mr::CatchInto(&raised, [&] {
        ManagedArrayOf<ManagedObject*>* arguments = Arguments({Boxed<int32_t>(3), mr::StringFromUtf8("key")});
        object->Call<void>(name, arguments);
        EXPECT_FALSE(object->Call<Bool>(name, nullptr).IsTrue());
        EXPECT_EQ(0, object->Call<int32_t>(name, Arguments({Boxed<double>(1.5)})));
        EXPECT_EQ(0, object->Call<int64_t>(name, nullptr));
        EXPECT_EQ(0.0f, object->Call<float>(name, nullptr));
        EXPECT_EQ(0.0, object->Call<double>(name, nullptr));
        EXPECT_EQ(nullptr, object->Call<ManagedString*>(name, nullptr));
        // The wrapper type says nothing about the Java class, so the result is asked for as
        // java/lang/Object.
        EXPECT_EQ(nullptr, object->Call<AndroidObjectHandle*>(name, nullptr));
        EXPECT_EQ(nullptr, object->Call<ManagedArrayOf<int32_t>*>(name, nullptr));
        EXPECT_EQ(nullptr, object->CallStatic<ManagedArrayOf<float>*>(name, Arguments({Boxed<int16_t>(2)})));
        EXPECT_EQ(0, object->CallStatic<int32_t>(name, nullptr));
        object->CallStatic<void>(name, nullptr);
    })) << MessageOf(raised);
    // Twelve lookups in call order: nine instance ones, then three static ones. The first shows
    // the whole scheme: an int and a string argument with a void result give
    // (ILjava/lang/String;)V. The comparison has to stand before the next call, which appends
    // another entry.
    EXPECT_EQ((std::vector<std::string>{"(ILjava/lang/String;)V", "()Z", "(D)I", "()J", "()F", "()D",
                                        "()Ljava/lang/String;", "()Ljava/lang/Object;", "()[I", "(S)[F", "()I", "()V"}),
              gSignatures);
    EXPECT_EQ(3, gStaticLookups);

    // The converted arguments reach the call and its result comes back.
    mr::RegisterInternalCall("QuarnEngine.AndroidJNI::CallIntMethod", reinterpret_cast<const void*>(&FakeCallInt));
    int32_t result = 0;
    // The boxed 41 is converted to a jvalue, reaches FakeCallInt together with method ID 0x400,
    // and comes back as 42.
    ASSERT_TRUE(mr::CatchInto(&raised, [&] { result = object->Call<int32_t>(name, Arguments({Boxed<int32_t>(41)})); }))
        << MessageOf(raised);
    EXPECT_EQ(42, result);
    RegisterAllInternalCalls();
}

namespace apitest
{
// A script's proxy of a Java interface.
struct CounterProxy : QuarnEngine::AndroidJavaProxy
{
    // No initializer: the test relies on a new object starting at 0, as its first add of 5 must
    // return 5.
    int32_t total;
    int32_t add(int32_t amount)
    {
        total += amount;
        return total;
    }
};

// A runnable callback's target.
struct RunCounter : ManagedObject
{
    int32_t runs;
    void Run() { ++runs; }
    // A free function form of Run that takes the target as its first parameter, which is the shape
    // DelegateFromFunction is given below.
    static void CountRun(RunCounter* counter) { counter->Run(); }
};

// A script written against the bridge as scripts for a Java platform are:
// it looks a class up, tries to wrap an object and a class, and reads the
// answers into its fields.
struct AndroidBridgeScript : QuarnEngine::MonoBehaviour
{
    Bool classFound;
    Bool objectRaised;
    Bool classRaised;
    int32_t sdkLevel;
    ManagedString* model;

    void Start()
    {
        using namespace QuarnEngine;
        // The $ is how the JVM names a nested class, here VERSION inside Build.
        classFound = Bool::From(AndroidJNI::FindClass(mr::StringFromUtf8("android/os/Build$VERSION")) != nullptr);
        ManagedObject* raised = nullptr;
        // The negation turns "ran to its end" into "raised". Catching here also lets Start carry
        // on to the later fields; an uncaught exception would end it at this point.
        objectRaised = Bool::From(!mr::CatchInto(&raised, [] {
            mr::New<AndroidObjectHandle>()->Construct(mr::StringFromUtf8("java.lang.StringBuilder"), nullptr);
        }));
        classRaised = Bool::From(!mr::CatchInto(&raised, [] {
            mr::New<AndroidClassHandle>()->Construct(mr::StringFromUtf8("android.os.Build"));
        }));
        // A wrapper that was never constructed still answers static calls with the empty value of
        // the result type, without raising.
        AndroidObjectHandle* none = mr::New<AndroidObjectHandle>();
        sdkLevel = none->CallStatic<int32_t>(mr::StringFromUtf8("getSdkInt"), nullptr);
        model = none->CallStatic<ManagedString*>(mr::StringFromUtf8("getModel"), nullptr);
    }
};
}  // namespace apitest

QUARN_DECLARE_MANAGED_TYPE(apitest::CounterProxy);
QUARN_DECLARE_MANAGED_TYPE(apitest::RunCounter);
QUARN_DECLARE_MANAGED_TYPE(apitest::AndroidBridgeScript);

// The two names form ApiTests.CounterProxy, which the test expects in the error for a missing
// method. Registering add is what lets Invoke find it by name; a C++ member left out here cannot
// be found that way.
QUARN_DEFINE_MANAGED_TYPE(apitest::CounterProxy)
{
    builder.Name("ApiTests", "CounterProxy").Base<QuarnEngine::AndroidJavaProxy>();
    builder.Field("total", &apitest::CounterProxy::total);
    builder.Method("add", &apitest::CounterProxy::add);
}

// CountRun is not registered, because the delegate takes it as a C++ function pointer and no
// lookup by name is involved.
QUARN_DEFINE_MANAGED_TYPE(apitest::RunCounter)
{
    builder.Name("ApiTests", "RunCounter");
    builder.Field("runs", &apitest::RunCounter::runs);
    builder.Method("Run", &apitest::RunCounter::Run);
}

// Start must be registered under exactly this name with no parameters, as the test looks it up
// that way before invoking it.
QUARN_DEFINE_MANAGED_TYPE(apitest::AndroidBridgeScript)
{
    builder.Name("ApiTests", "AndroidBridgeScript").Base<QuarnEngine::MonoBehaviour>();
    builder.Field("classFound", &apitest::AndroidBridgeScript::classFound);
    builder.Field("objectRaised", &apitest::AndroidBridgeScript::objectRaised);
    builder.Field("classRaised", &apitest::AndroidBridgeScript::classRaised);
    builder.Field("sdkLevel", &apitest::AndroidBridgeScript::sdkLevel);
    builder.Field("model", &apitest::AndroidBridgeScript::model);
    builder.Method("Start", &apitest::AndroidBridgeScript::Start);
}

// A managed type added for these tests also has to be listed here to become part of the test
// assembly.
void apitest::AddAndroidBridgeTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<CounterProxy>();
    assembly.Add<RunCounter>();
    assembly.Add<AndroidBridgeScript>();
}

// The Java side calls a proxy's methods by name: the proxy's own method runs
// with the converted arguments; a name it lacks raises, naming it. A
// runnable callback becomes a Runnable proxy, which on this platform cannot
// be made (the interface is not found), and whose run calls the callback.
TEST(ScriptingAPI_AndroidBridge, ProxiesAreInvokedByNameAndRunnablesRunTheirCallback)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    RegisterAllInternalCalls();
    // Made without Construct, which would raise on this platform. Invoke works regardless, since
    // it needs only the managed methods.
    apitest::CounterProxy* proxy = mr::New<apitest::CounterProxy>();
    ManagedObject* raised = nullptr;
    ManagedObject* result = nullptr;
    ASSERT_TRUE(mr::CatchInto(&raised, [&] { result = proxy->Invoke(mr::StringFromUtf8("add"), Arguments({Boxed<int32_t>(5)})); }))
        << MessageOf(raised);
    ASSERT_NE(nullptr, result);
    // The result comes back boxed as an object, so the int has to be unboxed before comparing.
    EXPECT_EQ(5, *static_cast<int32_t*>(mr::ObjectUnbox(result)));
    // The second call on the same proxy adds to what the first left: 5 + 2 = 7.
    proxy->Invoke(mr::StringFromUtf8("add"), Arguments({Boxed<int32_t>(2)}));
    EXPECT_EQ(7, proxy->total);
    EXPECT_FALSE(mr::CatchInto(&raised, [&] { proxy->Invoke(mr::StringFromUtf8("remove"), Arguments({Boxed<int32_t>(1)})); }));
    EXPECT_EQ(std::string(quarnapi::kAndroidNoProxyMethodMessage) + "ApiTests.CounterProxy.remove", MessageOf(raised));

    apitest::RunCounter* counter = mr::New<apitest::RunCounter>();
    QuarnEngine::AndroidRunnableCallback* callback =
        mr::DelegateFromFunction<QuarnEngine::AndroidRunnableCallback>(counter, &apitest::RunCounter::CountRun);
    // The proxy's Java interface is looked up and not found, so this raises the null class message
    // with the interface's name.
    EXPECT_FALSE(mr::CatchInto(&raised, [&] { QuarnEngine::AndroidJNIHelper::CreateJavaRunnable(callback); }));
    EXPECT_EQ(std::string(quarnapi::kAndroidNullClassMessage) + quarnapi::kAndroidRunnableInterface, MessageOf(raised));
    // Passing the callback as a call argument needs the same proxy and so fails too; it is not
    // quietly turned into a null argument.
    EXPECT_FALSE(mr::CatchInto(&raised, [&] { _AndroidJNIHelper::CreateJNIArgArray(Arguments({callback})); }))
        << "a runnable argument needs its proxy";
    // Sets the callback by hand to get round the interface lookup, so that the run path can be
    // tested without a Java side.
    QuarnEngine::AndroidJavaRunnableProxy* runnable = mr::New<QuarnEngine::AndroidJavaRunnableProxy>();
    runnable->mRunnable = callback;
    // A null argument array is accepted for a method without parameters.
    ASSERT_TRUE(mr::CatchInto(&raised, [&] { runnable->Invoke(mr::StringFromUtf8("run"), nullptr); })) << MessageOf(raised);
    EXPECT_EQ(1, counter->runs);
}

// A script written against the bridge runs as the player runs scripts (its
// Start found by name and called through the runtime) and reads the
// platform's empty answers.
TEST(ScriptingAPI_AndroidBridge, AScriptWrittenAgainstTheBridgeReadsItsEmptyAnswers)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    RegisterAllInternalCalls();
    ManagedClass* klass = mr::ClassOf<apitest::AndroidBridgeScript>();
    // The 0 is the number of parameters, which is part of the lookup along with the name.
    ManagedMethod* start = mr::ClassFindMethod(klass, "Start", 0);
    ASSERT_NE(nullptr, start);
    apitest::AndroidBridgeScript* script = mr::New<apitest::AndroidBridgeScript>();
    // Preset to values Start must overwrite. Without them the 0 and null checked below could just
    // be the fields' initial state.
    script->sdkLevel = -1;
    script->model = mr::StringFromUtf8("unset");
    ManagedObject* raised = nullptr;
    // An exception from the script is handed back through raised and is not thrown into the test,
    // hence the null check that follows.
    mr::RuntimeInvoke(start, script, nullptr, 0, &raised);
    EXPECT_EQ(nullptr, raised) << MessageOf(raised);
    EXPECT_FALSE(script->classFound.IsTrue());
    EXPECT_TRUE(script->objectRaised.IsTrue());
    EXPECT_TRUE(script->classRaised.IsTrue());
    EXPECT_EQ(0, script->sdkLevel);
    EXPECT_EQ(nullptr, script->model);
}
