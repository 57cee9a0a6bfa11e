/*
 * Checks how registered methods are invoked through their metadata records, from argument passing
 * to dispatch, failures and stack traces. Each test looks up a ManagedMethod by name, hands it to
 * RuntimeInvoke or RuntimeInvokeNoArgs with a target, and examines the boxed result together with
 * the exception slot. Plain mode takes raw pointers to values, while kInvokeConvertArguments takes
 * managed objects and converts them. The classes declared here cover parameterless calls on a
 * class and its subclass; the others come from the shared metadata test classes. Class state such
 * as static constructor runs outlives a single test, so some expectations are relative to what has
 * already happened in the process.
 */
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedStackTrace.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/ManagedMetadataTestClasses.h"

using namespace MetaTests;

namespace InvokeTests
{
// Instance methods without parameters, the most common calls.
struct Pinger : ManagedObject
{
    int32_t pings;
    void Ping() { ++pings; }
    int32_t Count() { return pings; }
    // Raises from inside the method body, which lets the tests tell a failure of the method from a
    // refusal by the runtime before the method starts.
    void Refuse() { mr::RaiseNamed("System", "InvalidOperationException", "refused"); }
};
// Exists so that methods found on Pinger can be invoked on an object of a derived class.
struct LoudPinger : Pinger
{
    int32_t volume;
};
// An instance method written as a free function that takes the object.
void Ring(Pinger* pinger) { pinger->pings += 10; }
}
QUARN_DECLARE_MANAGED_TYPE(InvokeTests::Pinger);
QUARN_DECLARE_MANAGED_TYPE(InvokeTests::LoudPinger);
QUARN_DEFINE_MANAGED_TYPE(InvokeTests::Pinger)
{
    builder.Name("InvokeTests", "Pinger");
    builder.Field("pings", &InvokeTests::Pinger::pings);
    builder.Method("Ping", &InvokeTests::Pinger::Ping).Method("Count", &InvokeTests::Pinger::Count);
    builder.Method("Refuse", &InvokeTests::Pinger::Refuse);
    // The object parameter is not counted as an argument, so Ring is found as a method with 0
    // parameters although the C++ function takes one.
    builder.InstanceMethod("Ring", &InvokeTests::Ring);
}
QUARN_DEFINE_MANAGED_TYPE(InvokeTests::LoudPinger)
{
    builder.Name("InvokeTests", "LoudPinger").Base<InvokeTests::Pinger>();
    builder.Field("volume", &InvokeTests::LoudPinger::volume);
}
using namespace InvokeTests;

namespace
{
// Adds an assembly of its own to what the metadata fixture sets up, and gives the tests short
// helpers for lookup and boxing.
class ManagedRuntime_Invoke : public ManagedMetadataFixture
{
protected:
    void SetUp() override
    {
        ManagedMetadataFixture::SetUp();
        // SetUp runs before every test, but the static limits registration and loading to the
        // first one. If loading fails, the stored false makes each later test stop at the
        // assertion too.
        static const bool ready = [] {
            mr::RegisterAssembly("InvokeTests.dll", [](mr::AssemblyBuilder& assembly) {
                assembly.Add<Pinger>();
                assembly.Add<LoudPinger>();
            });
            return mr::ImageLoad("InvokeTests.dll") != nullptr;
        }();
        ASSERT_TRUE(ready);
    }

    // A count of -1 looks the method up by name alone, which the table of refused conversions
    // relies on.
    static ManagedMethod* Find(ManagedClass* klass, const char* name, int count) { return mr::ClassFindMethod(klass, name, count); }
    static ManagedObject* Box(int32_t value) { return mr::ValueBox(mr::ClassOf<int32_t>(), &value); }
    template<class T>
    static T Unbox(ManagedObject* boxed)
    {
        // The data is read as T without a check, so T has to match the boxed type: reading a boxed
        // Double as a float would reinterpret part of its bytes. Where a call might have been
        // refused, check the result or the slot before unboxing.
        return *static_cast<T*>(mr::ObjectUnbox(boxed));
    }
    // Accepts subclasses and answers false for null, so it can be used directly on an exception
    // slot that may be empty. Comparisons of klass->name elsewhere demand the exact class instead.
    static bool IsOfClass(ManagedObject* object, ManagedClass* klass) { return object != nullptr && mr::ClassIsSubclassOf(object->klass, klass); }
};
}

// In plain mode the runtime does not look at argument types: each entry must already be what the
// invoker expects, the address of a value or the managed reference itself.
TEST_F(ManagedRuntime_Invoke, PlainModePassesValuesByAddressAndReferencesAsThemselves)
{
    ManagedClass* calculator = mr::ClassOf<Calculator>();
    Calculator* target = mr::New<Calculator>();
    // A nonzero field proves that the method received this very object: Scale turns 3.0 into 6.25
    // here, whereas the converting test, which leaves bias unset, gets 8.0 for 4.
    target->bias = 0.25;
    // Starts the slot with a non-null marker, so the null check after the call proves that the
    // invocation cleared it rather than left it untouched.
    ManagedObject* exception = reinterpret_cast<ManagedObject*>(1);

    // Static method, value arguments, boxed value result.
    int32_t a = 40, b = 2;
    void* addArguments[] = {&a, &b};
    // Add is static, so the target is null.
    ManagedObject* sum = mr::RuntimeInvoke(Find(calculator, "Add", 2), nullptr, addArguments, 2, &exception);
    EXPECT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, sum);
    EXPECT_EQ(mr::ClassOf<int32_t>(), sum->klass);
    EXPECT_EQ(42, Unbox<int32_t>(sum));

    // Instance method.
    double value = 3.0;
    void* scaleArguments[] = {&value};
    EXPECT_EQ(6.25, Unbox<double>(mr::RuntimeInvoke(Find(calculator, "Scale", 1), target, scaleArguments, 1, &exception)));

    // Reference argument and result.
    void* greetArguments[] = {mr::StringFromUtf8("world")};
    ManagedObject* greeting = mr::RuntimeInvoke(Find(calculator, "Greet", 1), target, greetArguments, 1, &exception);
    EXPECT_TRUE(mr::StringEqualsUtf8(reinterpret_cast<ManagedString*>(greeting), "hello world"));

    // By-reference arguments: pointers to the storage.
    ManagedString* out = nullptr;
    int32_t counter = 5;
    // Both entries point at the caller's locals, and the method writes straight through them: out
    // receives the string and counter goes from 5 to 6 without any copying back.
    void* fillArguments[] = {&out, &counter};
    EXPECT_EQ(nullptr, mr::RuntimeInvoke(Find(calculator, "Fill", 2), target, fillArguments, 2, &exception)); // void
    EXPECT_EQ(nullptr, exception);
    EXPECT_TRUE(mr::StringEqualsUtf8(out, "filled"));
    EXPECT_EQ(6, counter);

    // Value-type argument and result; enum; Bool.
    Point point{1.0f, 2.0f};
    float dx = 0.5f;
    void* offsetArguments[] = {&point, &dx};
    ManagedObject* moved = mr::RuntimeInvoke(Find(calculator, "Offset", 2), target, offsetArguments, 2, &exception);
    // Stops the test before klass is read through a null result.
    ASSERT_NE(nullptr, moved);
    EXPECT_EQ(mr::ClassOf<Point>(), moved->klass);
    EXPECT_EQ(1.5f, Unbox<Point>(moved).x);
    Mood mood = Mood::Calm;
    void* flipArguments[] = {&mood};
    ManagedObject* flipped = mr::RuntimeInvoke(Find(calculator, "Flip", 1), target, flipArguments, 1, &exception);
    // The result is boxed as the enum's own class, not as its underlying integer.
    EXPECT_EQ(mr::ClassOf<Mood>(), flipped->klass);
    EXPECT_EQ(Mood::Angry, Unbox<Mood>(flipped));
    // 1 << 40 needs more than 32 bits and its low 32 bits are all zero, so an argument cut to 32
    // bits would arrive as 0 and the answer would be false.
    int64_t big = 1LL << 40;
    void* positiveArguments[] = {&big};
    EXPECT_TRUE(Unbox<Bool>(mr::RuntimeInvoke(Find(calculator, "IsPositive", 1), target, positiveArguments, 1, &exception)).IsTrue());
}

// Methods of a value type work on the data, not on the box around it. ObjectInvokeTarget makes
// that step for a boxed object, and the address of an unboxed value can be passed as it is.
TEST_F(ManagedRuntime_Invoke, AValueTypeTargetPassesItsData)
{
    Point point{3.0f, 4.0f};
    ManagedObject* boxed = mr::ValueBox(mr::ClassOf<Point>(), &point);
    ManagedMethod* length = Find(mr::ClassOf<Point>(), "LengthSquared", 0);
    ManagedObject* exception = nullptr;
    // For a value type the invoke target is the address of the data inside the box, the same one
    // that unboxing gives.
    EXPECT_EQ(mr::ObjectUnbox(boxed), mr::ObjectInvokeTarget(length, boxed));
    // 3 * 3 + 4 * 4 = 25, and the next call repeats it on the local that was never boxed.
    EXPECT_EQ(25.0f, Unbox<float>(mr::RuntimeInvokeNoArgs(length, mr::ObjectInvokeTarget(length, boxed), &exception)));
    EXPECT_EQ(25.0f, Unbox<float>(mr::RuntimeInvokeNoArgs(length, &point, &exception)));
    float factor = 2.0f;
    void* arguments[] = {&factor};
    EXPECT_EQ(8.0f, Unbox<Point>(mr::RuntimeInvoke(Find(mr::ClassOf<Point>(), "Scaled", 1), &point, arguments, 1, &exception)).y);
    EXPECT_EQ(nullptr, exception);
}

// With the convert flag each entry is a managed object or null, as a reflection caller would
// supply it. The runtime unboxes it to the parameter's type and reports what it cannot convert.
TEST_F(ManagedRuntime_Invoke, ConvertingModeUnboxesWidensAndChecks)
{
    ManagedClass* calculator = mr::ClassOf<Calculator>();
    Calculator* target = mr::New<Calculator>();
    ManagedObject* exception = nullptr;

    void* add[] = {Box(5), Box(6)};
    EXPECT_EQ(11, Unbox<int32_t>(mr::RuntimeInvoke(Find(calculator, "Add", 2), nullptr, add, 2, &exception, mr::kInvokeConvertArguments)));

    // An Int32 widens to the Double parameter; a missing value is the default.
    void* scale[] = {Box(4)};
    EXPECT_EQ(8.0, Unbox<double>(mr::RuntimeInvoke(Find(calculator, "Scale", 1), target, scale, 1, &exception, mr::kInvokeConvertArguments)));
    void* none[] = {nullptr};
    EXPECT_EQ(0.0, Unbox<double>(mr::RuntimeInvoke(Find(calculator, "Scale", 1), target, none, 1, &exception, mr::kInvokeConvertArguments)));

    // Enums pass as their underlying type and back.
    uint8_t seven = 7;
    // A boxed Byte is accepted where the parameter is a Mood, and the result is still boxed as
    // Mood.
    void* flip[] = {mr::ValueBox(mr::ClassOf<uint8_t>(), &seven)};
    EXPECT_EQ(Mood::Calm, Unbox<Mood>(mr::RuntimeInvoke(Find(calculator, "Flip", 1), target, flip, 1, &exception, mr::kInvokeConvertArguments)));

    // Boxed value types and references.
    Point point{1.0f, 1.0f};
    float half = 0.5f;
    void* offset[] = {mr::ValueBox(mr::ClassOf<Point>(), &point), mr::ValueBox(mr::ClassOf<float>(), &half)};
    EXPECT_EQ(1.5f, Unbox<Point>(mr::RuntimeInvoke(Find(calculator, "Offset", 2), target, offset, 2, &exception, mr::kInvokeConvertArguments)).x);
    void* greet[] = {mr::StringFromUtf8("you")};
    EXPECT_TRUE(mr::StringEqualsUtf8(
        reinterpret_cast<ManagedString*>(mr::RuntimeInvoke(Find(calculator, "Greet", 1), target, greet, 1, &exception, mr::kInvokeConvertArguments)),
        "hello you"));

    // By-reference arguments come back as objects.
    void* fill[] = {nullptr, Box(1)};
    // The call writes into the argument array itself: the null entry becomes the new string and
    // the second entry holds a box with 2. Values have to be read from the array after the call,
    // as the entries from before it are replaced.
    mr::RuntimeInvoke(Find(calculator, "Fill", 2), target, fill, 2, &exception, mr::kInvokeConvertArguments);
    EXPECT_EQ(nullptr, exception);
    EXPECT_TRUE(mr::StringEqualsUtf8(static_cast<ManagedString*>(fill[0]), "filled"));
    EXPECT_EQ(2, Unbox<int32_t>(static_cast<ManagedObject*>(fill[1])));

    // Refused conversions and counts land in the out-slot.
    struct Refusal
    {
        const char* method;
        int count;
        void* argument;
        const char* exceptionClass;
    };
    double wide = 1.0;
    // One row per reason for refusal: a string for a Double, too few arguments, a box where a
    // string reference is expected, and a Double for an enum.
    const Refusal refusals[] = {
        {"Scale", 1, mr::StringFromUtf8("x"), "ArgumentException"},
        {"Add", 2, nullptr, "TargetParameterCountException"},
        {"Greet", 1, Box(3), "ArgumentException"},
        {"Flip", 1, mr::ValueBox(mr::ClassOf<double>(), &wide), "ArgumentException"}, // no narrowing
    };
    for (const Refusal& refusal : refusals)
    {
        // The loop passes a single argument whatever the method takes, which is why Add, with two
        // parameters, fails on its count rather than on the null.
        void* arguments[] = {refusal.argument};
        EXPECT_EQ(nullptr, mr::RuntimeInvoke(Find(calculator, refusal.method, -1), target, arguments, 1, &exception, mr::kInvokeConvertArguments));
        ASSERT_NE(nullptr, exception) << refusal.method;
        // The name carries no namespace, so only the simple class name is compared.
        EXPECT_STREQ(refusal.exceptionClass, exception->klass->name) << refusal.method;
    }
    // After the loop the slot holds the refusal of Flip, so Scale is refused once more to check
    // the wording of its message.
    void* wrong[] = {mr::StringFromUtf8("x")};
    mr::RuntimeInvoke(Find(calculator, "Scale", 1), target, wrong, 1, &exception, mr::kInvokeConvertArguments);
    EXPECT_EQ("Object of type 'System.String' cannot be converted to type 'System.Double'.", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));
}

// Failures inside the method and refusals by the runtime are reported the same way: the call
// returns null and the slot holds the exception.
TEST_F(ManagedRuntime_Invoke, ExceptionsLandInTheOutSlotNeverInTheCaller)
{
    ManagedClass* calculator = mr::ClassOf<Calculator>();
    Calculator* target = mr::New<Calculator>();
    ManagedObject* exception = nullptr;

    void* failArguments[] = {mr::StringFromUtf8("boom")};
    EXPECT_EQ(nullptr, mr::RuntimeInvoke(Find(calculator, "Fail", 1), target, failArguments, 1, &exception));
    ASSERT_TRUE(IsOfClass(exception, mr::ClassOf<System::InvalidOperationException>()));
    EXPECT_EQ("boom", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));

    // A later successful call clears the slot.
    int32_t a = 1, b = 2;
    void* addArguments[] = {&a, &b};
    mr::RuntimeInvoke(Find(calculator, "Add", 2), nullptr, addArguments, 2, &exception);
    EXPECT_EQ(nullptr, exception);

    // Missing target, wrong target, missing arguments, open generic method.
    mr::RuntimeInvokeNoArgs(Find(calculator, "Scale", 1), nullptr, &exception);
    // Scale is also missing its argument in this call, yet the target is what gets reported, so
    // the target is checked before the argument count.
    EXPECT_STREQ("TargetException", exception->klass->name);
    mr::RuntimeInvokeNoArgs(Find(calculator, "Scale", 1), mr::New<Item>(), &exception);
    EXPECT_STREQ("TargetException", exception->klass->name);
    // The target is valid this time, so the check moves on to the count and finds 0 arguments for
    // 1 parameter.
    mr::RuntimeInvoke(Find(calculator, "Scale", 1), target, nullptr, 0, &exception);
    EXPECT_STREQ("TargetParameterCountException", exception->klass->name);
    // Fewer arguments than parameters: the second pointer is never read.
    void* oneOfTwo[] = {&a, nullptr};
    // The count passed to the call decides, not the length of the array: 1 is declared, so Add is
    // refused although the array has two entries.
    EXPECT_EQ(nullptr, mr::RuntimeInvoke(Find(calculator, "Add", 2), nullptr, oneOfTwo, 1, &exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("TargetParameterCountException", exception->klass->name);
    // Surplus arguments are left alone.
    void* threeForTwo[] = {&a, &b, nullptr};
    // Only the first two entries are used, giving 1 + 2 = 3; the trailing null does no harm.
    EXPECT_EQ(3, Unbox<int32_t>(mr::RuntimeInvoke(Find(calculator, "Add", 2), nullptr, threeForTwo, 3, &exception)));
    // The generic method is picked by its position in Calculator, so adding or moving methods
    // ahead of it there makes this line test a different method.
    mr::RuntimeInvokeNoArgs(mr::ClassGetMethodAt(calculator, 10), nullptr, &exception);
    EXPECT_STREQ("InvalidOperationException", exception->klass->name);
    // Even a null method record is reported through the slot, so callers may pass on the result of
    // a failed lookup.
    mr::RuntimeInvokeNoArgs(nullptr, nullptr, &exception);
    EXPECT_STREQ("ArgumentNullException", exception->klass->name);
}

// Compares the two ways to reach an override: reading the class's function table, as compiled code
// does, and resolving a base method record against an object.
TEST_F(ManagedRuntime_Invoke, VirtualCallsFindTheOverride)
{
    Square* square = mr::New<Square>();
    square->size = 3.0f;
    Circle* circle = mr::New<Circle>();
    circle->radius = 2.0f;

    // Compiled code: through the class's table.
    EXPECT_EQ(9.0f, mr::VTableOf<ShapeVTable>(square)->Area(square));
    // The test class returns 12.0 for a radius of 2.0; pi times the squared radius would be about
    // 12.57, so do not take this for the usual formula.
    EXPECT_EQ(12.0f, mr::VTableOf<ShapeVTable>(circle)->Area(circle));
    // An entry the derived table left empty is the base's.
    EXPECT_TRUE(mr::StringEqualsUtf8(mr::VTableOf<ShapeVTable>(square)->Describe(square), "shape"));
    // Grow is reached through the derived table type, which has entries beyond those of
    // ShapeVTable. It changes size from 3 to 4, which the later area of 16 depends on.
    mr::VTableOf<SquareVTable>(square)->Grow(square, 1.0f);
    EXPECT_EQ(4.0f, square->size);

    // Reflection: the override for the object's class.
    ManagedMethod* baseArea = Find(mr::ClassOf<Shape>(), "get_Area", 0);
    ManagedMethod* baseDescribe = Find(mr::ClassOf<Shape>(), "Describe", 0);
    ManagedMethod* squareArea = mr::ObjectGetVirtualMethod(square, baseArea);
    ManagedMethod* circleArea = mr::ObjectGetVirtualMethod(circle, baseArea);
    EXPECT_EQ(mr::ClassOf<Square>(), squareArea->klass);
    EXPECT_EQ(mr::ClassOf<Circle>(), circleArea->klass); // made from the table alone
    // Square does not override Describe, so the search returns the base's own record, the same
    // pointer and not an equal copy.
    EXPECT_EQ(baseDescribe, mr::ObjectGetVirtualMethod(square, baseDescribe));
    EXPECT_EQ(mr::ClassOf<Circle>(), mr::ObjectGetVirtualMethod(circle, baseDescribe)->klass);
    // Without an object there is no class to search, and the method comes back unchanged.
    EXPECT_EQ(baseArea, mr::ObjectGetVirtualMethod(nullptr, baseArea));
    ManagedMethod* add = Find(mr::ClassOf<Calculator>(), "Add", 2);
    EXPECT_EQ(add, mr::ObjectGetVirtualMethod(square, add)); // not virtual

    ManagedObject* exception = nullptr;
    // The size is 4 since Grow ran above, hence 4 * 4 = 16 and no longer 9.
    EXPECT_EQ(16.0f, Unbox<float>(mr::RuntimeInvokeNoArgs(squareArea, square, &exception)));
    EXPECT_EQ(12.0f, Unbox<float>(mr::RuntimeInvokeNoArgs(circleArea, circle, &exception)));
    // Describe is resolved against the circle first, which gives "circle". Invoking the unresolved
    // base record on the same object gives "shape" below, so a caller that wants virtual behaviour
    // for a concrete method must resolve it before invoking.
    EXPECT_TRUE(mr::StringEqualsUtf8(reinterpret_cast<ManagedString*>(mr::RuntimeInvokeNoArgs(
                                         mr::ObjectGetVirtualMethod(circle, baseDescribe), circle, &exception)),
                                     "circle"));
    // The abstract base method dispatches on the target.
    EXPECT_EQ(12.0f, Unbox<float>(mr::RuntimeInvokeNoArgs(baseArea, circle, &exception)));
    // Invoking the base's own implementation calls exactly it.
    EXPECT_TRUE(mr::StringEqualsUtf8(reinterpret_cast<ManagedString*>(mr::RuntimeInvokeNoArgs(baseDescribe, circle, &exception)), "shape"));
}

// An interface method has no body of its own, so each call must end at the implementation in the
// object's class. The counters on Square show how often that happened.
TEST_F(ManagedRuntime_Invoke, InterfaceMethodsFindTheImplementation)
{
    Square* square = mr::New<Square>();
    square->size = 2.0f;
    ManagedMethod* reset = Find(mr::ClassOf<IResettable>(), "Reset", 0);
    ManagedMethod* before = Find(mr::ClassOf<ISerializationCallbackReceiver>(), "OnBeforeSerialize", 0);
    ManagedMethod* after = Find(mr::ClassOf<ISerializationCallbackReceiver>(), "OnAfterDeserialize", 0);
    ASSERT_NE(nullptr, reset);
    EXPECT_EQ(kMethodAttrAbstract, reset->attributes & kMethodAttrAbstract);

    ManagedMethod* implementation = mr::ObjectGetVirtualMethod(square, reset);
    // Getting the interface's own record back would mean that no implementation was found, as
    // happens for Circle further down.
    ASSERT_NE(reset, implementation);
    EXPECT_EQ(mr::ClassOf<Square>(), implementation->klass);
    // The implementation is recorded under the interface-qualified name, so it stays distinct from
    // a method simply called Reset.
    EXPECT_STREQ("MetaTests.IResettable.Reset", implementation->name);
    ManagedObject* exception = nullptr;
    mr::RuntimeInvokeNoArgs(implementation, square, &exception);
    EXPECT_EQ(0.0f, square->size);
    EXPECT_EQ(1, square->resets);
    // The interface method itself dispatches too.
    mr::RuntimeInvokeNoArgs(reset, square, &exception);
    // The second reset came through the interface record without resolving it first; an abstract
    // method is dispatched on its target.
    EXPECT_EQ(2, square->resets);
    mr::RuntimeInvokeNoArgs(mr::ObjectGetVirtualMethod(square, before), square, &exception);
    mr::RuntimeInvokeNoArgs(mr::ObjectGetVirtualMethod(square, after), square, &exception);
    // One call to each callback adds up to 101. The total is odd, so it cannot come from one
    // callback being run twice with the same amount.
    EXPECT_EQ(101, square->serializeCalls);

    // Compiled interface calls, and a class that does not implement it.
    mr::InterfaceTableOf<IResettableVTable>(square, mr::ClassOf<IResettable>())->Reset(square);
    EXPECT_EQ(3, square->resets);
    Circle* circle = mr::New<Circle>();
    // The four ways to ask about an interface that the class lacks answer differently: the table
    // query gives null here, the method search returns the interface method unchanged,
    // InterfaceTableOf raises InvalidCastException, and invoking puts a TargetException in the
    // slot.
    EXPECT_EQ(nullptr, mr::ClassGetInterfaceTable(circle->klass, mr::ClassOf<IResettable>()));
    EXPECT_EQ(reset, mr::ObjectGetVirtualMethod(circle, reset));
    // CatchInto returns false when the callback raised, and leaves the exception in the slot.
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { mr::InterfaceTableOf<IResettableVTable>(circle, mr::ClassOf<IResettable>()); }));
    EXPECT_TRUE(IsOfClass(exception, mr::ClassOf<System::InvalidCastException>()));
    mr::RuntimeInvokeNoArgs(reset, circle, &exception);
    EXPECT_TRUE(IsOfClass(exception, mr::ClassOf<System::Reflection::TargetException>()));

    // The core interfaces: IEnumerator and IDisposable of an iterator.
    Blinker* blinker = mr::New<Blinker>();
    ManagedObject* iterator = reinterpret_cast<ManagedObject*>(blinker->Blink(2));
    // The iterator's class is not named here; its methods are found only through the interfaces
    // that it implements.
    ManagedMethod* moveNext = mr::ObjectGetVirtualMethod(iterator, Find(mr::ClassOf<System::Collections::IEnumerator>(), "MoveNext", 0));
    ManagedMethod* current = mr::ObjectGetVirtualMethod(iterator, Find(mr::ClassOf<System::Collections::IEnumerator>(), "get_Current", 0));
    ManagedMethod* dispose = mr::ObjectGetVirtualMethod(iterator, Find(mr::ClassOf<System::IDisposable>(), "Dispose", 0));
    EXPECT_STREQ("System.Collections.IEnumerator.MoveNext", moveNext->name);
    EXPECT_TRUE(Unbox<Bool>(mr::RuntimeInvokeNoArgs(moveNext, iterator, &exception)).IsTrue());
    // The first element is 0, boxed as an Int32.
    EXPECT_EQ(0, Unbox<int32_t>(mr::RuntimeInvokeNoArgs(current, iterator, &exception)));
    mr::RuntimeInvokeNoArgs(dispose, iterator, &exception);
    // Blink was asked for 2, but disposing after the first step ends the iteration, so MoveNext
    // answers false and blinks stays at 1.
    EXPECT_FALSE(Unbox<Bool>(mr::RuntimeInvokeNoArgs(moveNext, iterator, &exception)).IsTrue());
    EXPECT_EQ(1, blinker->blinks);
}

// Covers both outcomes of a static constructor: success, which must not be repeated by later uses,
// and failure, which is remembered.
TEST_F(ManagedRuntime_Invoke, StaticConstructorsRunOnceOnFirstUse)
{
    ManagedClass* counter = mr::ClassOf<Counter>();
    const int runsBefore = Counter::s_ConstructorRuns;
    // Another test in the same process may have used Counter already. Reading initState and the
    // run counter before the first call accepts either order: 0 runs if the class is untouched, 1
    // if it is done.
    const bool alreadyRun = counter->initState == kClassInitDone;
    EXPECT_EQ(alreadyRun ? 1 : 0, runsBefore);
    const int32_t first = Counter::Next();
    EXPECT_EQ(1, Counter::s_ConstructorRuns);
    // Compared with the first value rather than a fixed number, because the static counter keeps
    // its value between tests.
    EXPECT_EQ(first + 1, Counter::Next());
    mr::New<Counter>();
    ManagedObject* exception = nullptr;
    ManagedObject* next = mr::RuntimeInvokeNoArgs(Find(counter, "Next", 0), nullptr, &exception);
    // Creating an object did not advance the counter, and the reflection call continues the same
    // sequence as the direct ones, hence first + 2.
    EXPECT_EQ(first + 2, Unbox<int32_t>(next));
    EXPECT_EQ(1, Counter::s_ConstructorRuns);
    // The statics hold references the collector keeps.
    mr::GCCollect();
    CounterStatics& statics = mr::StaticsOf<Counter, CounterStatics>();
    // The Item is read through the statics after a collection, so its class is still intact only
    // if the statics kept it alive.
    EXPECT_EQ(mr::ClassOf<Item>(), statics.made->klass);

    // A failing constructor makes the class unusable, with the same cause each time.
    ManagedClass* broken = mr::ClassOf<BrokenStatics>();
    // The second attempt must fail just like the first, although the constructor is not run again.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_FALSE(mr::CatchInto(&exception, [&] { mr::ObjectNew(broken); }));
        ASSERT_TRUE(IsOfClass(exception, mr::ClassOf<System::TypeInitializationException>()));
        EXPECT_EQ("The type initializer for 'MetaTests.BrokenStatics' threw an exception.", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));
        // The outer exception only names the type; the message raised by the constructor itself is
        // kept in innerException.
        System::Exception* inner = static_cast<System::Exception*>(exception)->innerException;
        ASSERT_NE(nullptr, inner);
        EXPECT_EQ("static setup failed", mr::StringToUtf8(inner->message));
    }
    // Two failed attempts, one run: the failure is stored and raised again.
    EXPECT_EQ(1, BrokenStatics::s_ConstructorRuns);
}

TEST_F(ManagedRuntime_Invoke, StackTracesNameTheRegisteredMethodsOnTheStack)
{
    ManagedObject* exception = nullptr;
    Calculator* target = mr::New<Calculator>();
    ManagedObject* trace = mr::RuntimeInvokeNoArgs(Find(mr::ClassOf<Calculator>(), "TraceOuter", 0), target, &exception);
    ASSERT_EQ(nullptr, exception);
    // The innermost method comes first, one "Namespace.Class:Method" per line with a newline after
    // the last. The native test and invocation code between them do not appear.
    EXPECT_EQ("MetaTests.Calculator:TraceHere\nMetaTests.Calculator:TraceOuter\n", mr::StringToUtf8(reinterpret_cast<ManagedString*>(trace)));
    // Outside managed methods there is nothing to name.
    EXPECT_EQ("", mr::StackTraceCurrent());
    // EntryPointOf takes the code address out of the member-function pointer, and looking that
    // address up must lead back to the very record that the lookup by name finds.
    const void* entry = mr::detail::EntryPointOf(&Calculator::TraceHere);
    EXPECT_EQ(Find(mr::ClassOf<Calculator>(), "TraceHere", 0), mr::MethodFromEntryPoint(entry));
}

// Calls without parameters must keep the same rules as the general path: check the target, clear
// or fill the slot, and box the result.
TEST_F(ManagedRuntime_Invoke, ParameterlessInstanceCallsOnTheirClassAndSubclasses)
{
    ManagedClass* pinger = mr::ClassOf<Pinger>();
    ManagedMethod* ping = Find(pinger, "Ping", 0);
    ManagedMethod* count = Find(pinger, "Count", 0);
    ManagedMethod* refuse = Find(pinger, "Refuse", 0);
    Pinger* own = mr::New<Pinger>();
    LoudPinger* derived = mr::New<LoudPinger>();
    ManagedObject* exception = reinterpret_cast<ManagedObject*>(1);

    // Void methods run on the object and answer null; the slot is cleared.
    EXPECT_EQ(nullptr, mr::RuntimeInvokeNoArgs(ping, own, &exception));
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(nullptr, mr::RuntimeInvokeNoArgs(ping, derived, &exception));
    // The slot is optional; passing null for it still runs the method, which makes this the second
    // ping on derived.
    EXPECT_EQ(nullptr, mr::RuntimeInvokeNoArgs(ping, derived, nullptr));
    EXPECT_EQ(1, own->pings);
    EXPECT_EQ(2, derived->pings);
    // A result comes boxed.
    EXPECT_EQ(2, Unbox<int32_t>(mr::RuntimeInvokeNoArgs(count, derived, &exception)));
    // A free function is given the object as the pointer type it takes
    // (its invoker calls it; under clang's function-type check a call
    // through another type stops the test).
    EXPECT_EQ(nullptr, mr::RuntimeInvokeNoArgs(Find(pinger, "Ring", 0), derived, &exception));
    EXPECT_EQ(nullptr, exception);
    // Ring adds 10 to the 2 pings made so far, so it worked on the object that was passed in.
    EXPECT_EQ(12, derived->pings);
    derived->pings = 2;
    // The class's own method is its own override.
    EXPECT_EQ(ping, mr::ObjectGetVirtualMethod(own, ping));

    // A raise lands in the slot, or nowhere without one; a later call clears it.
    EXPECT_EQ(nullptr, mr::RuntimeInvokeNoArgs(refuse, derived, &exception));
    ASSERT_TRUE(IsOfClass(exception, mr::ClassOf<System::InvalidOperationException>()));
    EXPECT_EQ("refused", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));
    // With no slot the managed exception is dropped, and no C++ exception reaches the caller
    // either.
    EXPECT_NO_THROW(mr::RuntimeInvokeNoArgs(refuse, own, nullptr));
    mr::RuntimeInvokeNoArgs(ping, own, &exception);
    EXPECT_EQ(nullptr, exception);

    // An object of another class, or none, is refused before the method runs.
    struct Refusal
    {
        void* target;
        const char* exceptionClass;
    };
    // One object of an unrelated class and one missing object; both give the same exception class.
    const Refusal refusals[] = {{mr::New<Item>(), "TargetException"}, {nullptr, "TargetException"}};
    for (const Refusal& refusal : refusals)
    {
        // The invoker casts the target to the method's class without checking it, so a wrong
        // object has to be stopped before that point or its memory would be changed as if it were
        // a Pinger.
        EXPECT_EQ(nullptr, mr::RuntimeInvokeNoArgs(ping, refusal.target, &exception));
        ASSERT_NE(nullptr, exception);
        EXPECT_STREQ(refusal.exceptionClass, exception->klass->name);
    }
    // The two pings are the first call and the one after the raise; the refused calls added
    // nothing.
    EXPECT_EQ(2, own->pings);
}
