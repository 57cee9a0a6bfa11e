/*
 * Pins down equality, hashing and text of managed objects, from the plain hash functions up to
 * virtual calls, reflection and lists. Most values are boxed first, so a check runs through the
 * function table of the value's class. Expected hashes are written out as numbers where the result
 * is fixed, and compared with each other where only agreement matters. The later tests reach the
 * same entries through method records and through the searches of List, which have to agree with
 * Equals.
 */
#include <cmath>
#include <limits>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/ManagedMetadataTestClasses.h"

using namespace MetaTests;
using System::Collections::Generic::List;

namespace
{
class ManagedRuntime_ObjectMethods : public ManagedMetadataFixture
{
protected:
    // T picks the managed class, so the literal's type matters: Box(0.0) makes a boxed double,
    // while Box<int32_t>(1) and Box<int64_t>(1) hold the same number in different classes. The
    // parameter ends with the call, so later comparisons read the box's own data.
    template<class T>
    static ManagedObject* Box(T value)
    {
        return mr::ValueBox(mr::ClassOf<T>(), &value);
    }
};

// NaN is unequal to itself under ==, so an Equals that used only == would fail the checks below.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST_F(ManagedRuntime_ObjectMethods, ValueHashesFoldSignedZeroAndEveryNaN)
{
    // The two zeros differ in their sign bit. Folding the raw words of -0.0 would give 0x80000000
    // instead of 0, and equal values would then have different hashes.
    EXPECT_EQ(mr::HashDouble(0.0), mr::HashDouble(-0.0));
    EXPECT_EQ(mr::HashSingle(0.0f), mr::HashSingle(-0.0f));
    EXPECT_EQ(0, mr::HashDouble(0.0));
    // Another NaN payload and sign hash like the usual NaN.
    const double otherNaN = std::bit_cast<double>(0xFFF0000000000123ull);
    // All exponent bits are set and the fraction is 0x123. A zero fraction would make this an
    // infinity, so the pattern is checked before it is used as a NaN.
    ASSERT_TRUE(std::isnan(otherNaN));
    EXPECT_EQ(mr::HashDouble(kNaN), mr::HashDouble(otherNaN));
    // 0xFF800000 is negative infinity; the extra low bit turns it into a NaN with the sign set.
    EXPECT_EQ(mr::HashSingle(std::numeric_limits<float>::quiet_NaN()), mr::HashSingle(std::bit_cast<float>(0xFF800001u)));
    // Other values: their bits, a double's two words folded.
    EXPECT_EQ(0x3F800000, mr::HashSingle(1.0f));
    // 1.0 is 0x3FF0000000000000: high word 0x3FF00000 xor low word 0 leaves the high word.
    EXPECT_EQ(static_cast<int32_t>(0x3FF00000u), mr::HashDouble(1.0));
    // Low word 1 xor high word 2 gives 3.
    EXPECT_EQ(static_cast<int32_t>(0x00000001u ^ 0x00000002u), mr::HashInt64(0x0000000200000001ll));
    // The xor of the two halves is 0x88888888, which is negative as an int32_t, hence the cast.
    EXPECT_EQ(static_cast<int32_t>(0x89ABCDEFu ^ 0x01234567u), mr::HashPointer(reinterpret_cast<void*>(0x0123456789ABCDEFull)));

    // Through the objects' own GetHashCode and Equals.
    EXPECT_EQ(-7, mr::ObjectGetHashCode(Box<int32_t>(-7)));
    EXPECT_EQ(mr::ObjectGetHashCode(Box(0.0)), mr::ObjectGetHashCode(Box(-0.0)));
    EXPECT_TRUE(mr::ObjectEquals(Box(0.0), Box(-0.0)));
    EXPECT_TRUE(mr::ObjectEquals(Box(kNaN), Box(otherNaN)));
    EXPECT_TRUE(mr::ObjectEquals(Box(std::numeric_limits<float>::quiet_NaN()), Box(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_FALSE(mr::ObjectEquals(Box<int32_t>(1), Box<int64_t>(1))); // another class is never equal
    EXPECT_FALSE(mr::ObjectEquals(Box<int32_t>(1), nullptr));
    // Any non-zero byte counts as true, so 2 equals 1. The hash has to follow and gives 1 for the
    // stored 2, not the raw byte.
    EXPECT_TRUE(mr::ObjectEquals(Box(Bool{2}), Box(Bool{1})));
    EXPECT_EQ(1, mr::ObjectGetHashCode(Box(Bool{2})));
    EXPECT_EQ(mr::HashPointer(reinterpret_cast<void*>(42)), mr::ObjectGetHashCode(Box(reinterpret_cast<void*>(42))));
}

TEST_F(ManagedRuntime_ObjectMethods, StringsHashByTheirUnitsTheSameInEveryRun)
{
    ManagedString* a = mr::StringFromUtf8("Player");
    ManagedString* b = mr::StringFromUtf8("Player");
    // Two separate objects, so the equality that follows can only come from the text and not from
    // the reference.
    EXPECT_NE(a, b);
    EXPECT_TRUE(mr::ObjectEquals(a, b));
    EXPECT_EQ(mr::ObjectGetHashCode(a), mr::ObjectGetHashCode(b));
    // The function is fixed: these values may never change.
    EXPECT_EQ(static_cast<int32_t>(0x1AB1854Eu), mr::HashString(mr::StringFromUtf8("")));
    EXPECT_EQ(static_cast<int32_t>(0x767B65EDu), mr::HashString(a));
    // Only the last unit differs, so the hash has to take in the end of the text.
    EXPECT_NE(mr::HashString(mr::StringFromUtf8("Playes")), mr::HashString(a));
    EXPECT_EQ(0, mr::HashString(nullptr));
    // A string is its own text: the same object comes back, not a copy.
    EXPECT_EQ(a, mr::ObjectToString(a));
    // The other object's class has to be checked before its data is read as text.
    EXPECT_FALSE(mr::ObjectEquals(a, Box<int32_t>(1)));
}

TEST_F(ManagedRuntime_ObjectMethods, TheIdentityHashIsTheObjectsForLifeAndNeedsNoAddress)
{
    Item* first = mr::New<Item>();
    Item* second = mr::New<Item>();
    const int32_t hash = mr::ObjectGetHashCode(first);
    EXPECT_EQ(hash, mr::ObjectGetHashCode(first));
    // Item answers GetHashCode with the identity hash, so the virtual call and the direct one read
    // the same stored number.
    EXPECT_EQ(hash, mr::ObjectIdentityHash(first));
    EXPECT_NE(hash, mr::ObjectGetHashCode(second));
    // Kept in the header: a collection that moves nothing keeps it.
    mr::GCCollect();
    EXPECT_EQ(hash, mr::ObjectGetHashCode(first));
    EXPECT_TRUE(mr::ObjectEquals(first, first));
    EXPECT_FALSE(mr::ObjectEquals(first, second));
    EXPECT_TRUE(mr::ObjectEqualsStatic(nullptr, nullptr));
    EXPECT_FALSE(mr::ObjectEqualsStatic(first, nullptr));
    EXPECT_EQ(0, mr::ObjectIdentityHash(nullptr));
    ManagedObject* exception = nullptr;
    // CatchInto gives false when its body raised, and leaves the exception in the first argument.
    EXPECT_FALSE(mr::CatchInto(&exception, [] { mr::ObjectToString(nullptr); }));
    EXPECT_STREQ("NullReferenceException", exception->klass->name);
}

TEST_F(ManagedRuntime_ObjectMethods, EveryClassHasTheObjectTableAndReflectionReachesIt)
{
    // Without the base class library the text is the class's full name.
    EXPECT_EQ("MetaTests.Item", mr::StringToUtf8(mr::ObjectToString(mr::New<Item>())));
    // Arrays, made at run time, have their base's table too.
    ManagedArray* numbers = mr::ArrayNew(mr::ClassOf<int32_t>(), 2);
    EXPECT_EQ("System.Int32[]", mr::StringToUtf8(mr::ObjectToString(numbers)));
    EXPECT_TRUE(mr::ObjectEquals(numbers, numbers));
    // Both arrays have two zeroed elements, yet they differ: arrays compare by reference, not by
    // content.
    EXPECT_FALSE(mr::ObjectEquals(numbers, mr::ArrayNew(mr::ClassOf<int32_t>(), 2)));

    // Records of the object table's slots exist on the classes that fill them.
    ManagedMethod* toString = mr::ClassFindMethod(mr::ClassOf<ManagedObject>(), "ToString", 0);
    ManagedMethod* equals = mr::ClassFindMethod(mr::ClassOf<ManagedObject>(), "Equals", 1);
    ASSERT_NE(nullptr, toString);
    ASSERT_NE(nullptr, equals);
    // The record's slot has to match the entry's position in ObjectVTable, since a virtual lookup
    // goes from one to the other.
    EXPECT_EQ(mr::kObjectVTableToStringSlot, toString->slot);
    ManagedMethod* doubleEquals = mr::ClassFindMethod(mr::ClassOf<double>(), "Equals", 1);
    ASSERT_NE(nullptr, doubleEquals);
    // The lookup has to find the record of double itself, not the one inherited from
    // System.Object.
    EXPECT_EQ(mr::ClassOf<double>(), doubleEquals->klass);
    // Starting from the record of Object.Equals, the virtual lookup ends at the override of
    // double.
    EXPECT_EQ(doubleEquals, mr::ClassGetVirtualMethod(mr::ClassOf<double>(), equals));

    // Reflection calls a value type's override with the value's data; the
    // entry still gets the value boxed.
    ManagedObject* nan = Box(kNaN);
    ManagedObject* exception = nullptr;
    void* arguments[] = {Box(kNaN)};
    // ObjectInvokeTarget turns the box into the target this method's invoker expects. The argument
    // stays a boxed object, because the parameter of Equals is an object reference.
    ManagedObject* same = mr::RuntimeInvoke(doubleEquals, mr::ObjectInvokeTarget(doubleEquals, nan), arguments, 1, &exception);
    ASSERT_EQ(nullptr, exception);
    EXPECT_TRUE(static_cast<Bool*>(mr::ObjectUnbox(same))->IsTrue());
    ManagedMethod* hash = mr::ClassFindMethod(mr::ClassOf<int32_t>(), "GetHashCode", 0);
    int32_t value = 1234;
    // The target is the address of a bare int32_t with no object header. It has to be boxed before
    // the entry runs, or the entry would take the number for an object.
    ManagedObject* hashed = mr::RuntimeInvoke(hash, &value, nullptr, 0, &exception);
    EXPECT_EQ(1234, *static_cast<int32_t*>(mr::ObjectUnbox(hashed)));

    // A value type without overrides compares its bytes; an enum hashes its value.
    EXPECT_TRUE(mr::ObjectEquals(Box(Point{1, 2}), Box(Point{1, 2})));
    // The same two numbers in swapped fields: the comparison goes by position.
    EXPECT_FALSE(mr::ObjectEquals(Box(Point{1, 2}), Box(Point{2, 1})));
    EXPECT_EQ(mr::ObjectGetHashCode(Box(Point{1, 2})), mr::ObjectGetHashCode(Box(Point{1, 2})));
    EXPECT_EQ(7, mr::ObjectGetHashCode(Box(Mood::Angry)));
}

TEST_F(ManagedRuntime_ObjectMethods, EnumMembersAreConstantsOfTheEnum)
{
    ManagedClass* mood = mr::ClassOf<Mood>();
    ManagedField* angry = mr::ClassGetFieldByName(mood, "Angry");
    ASSERT_NE(nullptr, angry);
    EXPECT_EQ(7, angry->constant);
    EXPECT_EQ(uint32_t(kFieldAttrPublic | kFieldAttrStatic | kFieldAttrLiteral), angry->attributes);
    // The member's type is the enum itself, not the integer beneath it.
    EXPECT_EQ(mood, angry->type->klass);
    EXPECT_EQ(0, mr::ClassGetFieldByName(mood, "Calm")->constant);
}

TEST_F(ManagedRuntime_ObjectMethods, ListsCompareByEqualsAndTheirEnumeratorsSeeChanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    List<float>* values = mr::New<List<float>>();
    values->Add(0.0f);
    values->Add(nan);
    // The list holds 0.0f. A comparison of raw bytes would miss -0.0f, and == would miss the NaN
    // looked up next.
    EXPECT_TRUE(values->Contains(-0.0f).IsTrue());
    EXPECT_EQ(1, values->IndexOf(nan));
    EXPECT_TRUE(values->Remove(-0.0f).IsTrue());
    // Remove took out the zero, so the NaN is left.
    EXPECT_EQ(1, values->get_Count());

    List<ManagedObject*>* names = mr::New<List<ManagedObject*>>();
    names->Add(mr::StringFromUtf8("a"));
    names->Add(mr::StringFromUtf8("b"));
    names->Add(nullptr);
    // A new string with the same text is found, so the search uses the elements' Equals and not
    // their references.
    EXPECT_EQ(1, names->IndexOf(mr::StringFromUtf8("b")));
    // A null element can be searched for as well; the search passes "a" and "b" and raises
    // nothing.
    EXPECT_EQ(2, names->IndexOf(nullptr));

    // A full walk, then one that meets a change.
    List<ManagedObject*>::Enumerator walk = names->GetEnumerator();
    int steps = 0;
    while (walk.MoveNext().IsTrue())
        ++steps;
    walk.Dispose();
    // The null element counts as a step, because MoveNext reports a position and not a value.
    EXPECT_EQ(3, steps);
    EXPECT_EQ(nullptr, walk.get_Current());
    EXPECT_FALSE(walk.MoveNext().IsTrue());

    List<ManagedObject*>::Enumerator changed = names->GetEnumerator();
    EXPECT_TRUE(changed.MoveNext().IsTrue());
    // Current is read before the list changes; the Add below makes the next MoveNext raise.
    EXPECT_EQ("a", mr::StringToUtf8(static_cast<ManagedString*>(changed.get_Current())));
    names->Add(mr::StringFromUtf8("c"));
    ManagedObject* exception = nullptr;
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { changed.MoveNext(); }));
    EXPECT_STREQ("InvalidOperationException", exception->klass->name);
    EXPECT_EQ("Collection was modified; enumeration operation may not execute.", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));
}

TEST_F(ManagedRuntime_ObjectMethods, TheCoreLibraryTakesNoExtensionOnceLoaded)
{
    // The core library is loaded by the time a test body runs, so a usable callback is refused
    // just as the null one is.
    EXPECT_FALSE(mr::AddCoreLibraryExtension([](mr::AssemblyBuilder&) {}));
    EXPECT_FALSE(mr::AddCoreLibraryExtension(nullptr));
}
