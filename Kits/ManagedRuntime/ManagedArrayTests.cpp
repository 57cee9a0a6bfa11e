/*
 * Checks the array layout byte by byte, the exceptions for bad indexes and lengths, and the class
 * check on reference stores. Raising calls run inside CatchInto, which returns false and hands
 * over the exception, whose class is then compared. Casting an untyped array to mr::Array<T> adds
 * no state: it is a typed view of the same memory.
 */
#include "Kits/ManagedRuntime/ManagedArray.h"

#include <cstring>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/ManagedRuntimeTestSupport.h"

namespace
{
class ManagedRuntime_Array : public ManagedRuntimeFixture {};

// Gives null when nothing was raised, so the expectation reports a mismatch instead of reading
// through a null pointer.
ManagedClass* RaisedClass(ManagedObject* exception)
{
    return exception != nullptr ? exception->klass : nullptr;
}
}

TEST_F(ManagedRuntime_Array, LayoutHoldsBoundsLengthAndElementsAtTheirFixedOffsets)
{
    ManagedArray* array = mr::ArrayNew(mr::ClassOf<int16_t>(), 5);
    ASSERT_NE(nullptr, array);
    const char* bytes = reinterpret_cast<const char*>(array);
    EXPECT_EQ(mr::ArrayClassOf(mr::ClassOf<int16_t>()), array->klass);
    // A one-dimensional array keeps no bounds record, so this pointer stays null.
    EXPECT_EQ(nullptr, *reinterpret_cast<void* const*>(bytes + 16));
    int32_t length;
    memcpy(&length, bytes + 24, 4);
    EXPECT_EQ(5, length);
    EXPECT_EQ(bytes + 32, static_cast<const char*>(array->Data()));
    // Element 3 of 2-byte elements starts 6 bytes into the data, at offset 38.
    EXPECT_EQ(bytes + 32 + 3 * 2, static_cast<char*>(mr::ArrayElementAddress(array, 3, 2)));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0, static_cast<int16_t*>(array->Data())[i]);

    auto* typed = static_cast<mr::Array<int16_t>*>(array);
    typed->Set(4, -7);
    (*typed)[0] = 9;
    EXPECT_EQ(-7, typed->Get(4));
    EXPECT_EQ(9, typed->Data()[0]);

    ManagedArray* empty = mr::ArrayNew(mr::ClassOf<ManagedObject>(), 0);
    EXPECT_EQ(0, mr::ArrayLength(empty));
}

TEST_F(ManagedRuntime_Array, IndexingOutsideTheBoundsRaises)
{
    auto* array = static_cast<mr::Array<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), 3));
    ManagedObject* exception = nullptr;
    // With length 3, index 3 is the first past the end. Negative ones are caught by the same
    // unsigned comparison: -1 becomes 4294967295 and INT32_MIN becomes 2147483648, both above 3.
    for (int32_t index : {-1, 3, 4, INT32_MIN, INT32_MAX})
    {
        EXPECT_FALSE(mr::CatchInto(&exception, [&] { array->Get(index); })) << index;
        EXPECT_EQ(mr::ClassOf<System::IndexOutOfRangeException>(), RaisedClass(exception)) << index;
        EXPECT_TRUE(mr::StringEqualsUtf8(mr::ExceptionGetMessage(exception), "Array index is out of range."));
    }
    EXPECT_TRUE(mr::CatchInto(&exception, [&] { (*array)[2] = 1; }));

    EXPECT_FALSE(mr::CatchInto(&exception, [] { mr::ArrayCheckIndex(nullptr, 0); }));
    EXPECT_EQ(mr::ClassOf<System::NullReferenceException>(), RaisedClass(exception));
    EXPECT_FALSE(mr::CatchInto(&exception, [] { mr::ArrayNew(mr::ClassOf<int32_t>(), -1); }));
    EXPECT_EQ(mr::ClassOf<System::OverflowException>(), RaisedClass(exception));
    // 2147483647 elements of 8 bytes need 17179869208 bytes with the 32 before the data, so the
    // size limit raises before the heap is asked.
    EXPECT_FALSE(mr::CatchInto(&exception, [] { mr::ArrayNew(mr::ClassOf<int64_t>(), INT32_MAX); }));
    EXPECT_EQ(mr::ClassOf<System::OutOfMemoryException>(), RaisedClass(exception));
}

TEST_F(ManagedRuntime_Array, ReferenceStoresAreCheckedAgainstTheElementClass)
{
    // An EngineDerived[] seen as EngineObject[]: covariance lets it, the store
    // check keeps a plain EngineObject out.
    auto* derivedArray = static_cast<mr::Array<TestEngineObject*>*>(mr::ArrayNew(mr::ClassOf<TestEngineDerived>(), 2));
    TestEngineDerived* derived = mr::New<TestEngineDerived>();
    TestEngineObject* base = mr::New<TestEngineObject>();
    ManagedObject* exception = nullptr;

    EXPECT_TRUE(mr::CatchInto(&exception, [&] { derivedArray->Set(0, derived); }));
    EXPECT_EQ(derived, derivedArray->Get(0));
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { derivedArray->Set(1, base); }));
    EXPECT_EQ(mr::ClassOf<System::ArrayTypeMismatchException>(), RaisedClass(exception));
    // The check comes before the write, so a refused store leaves the element as it was.
    EXPECT_EQ(nullptr, derivedArray->Get(1));
    EXPECT_TRUE(mr::CatchInto(&exception, [&] { derivedArray->Set(0, nullptr); }));
    // The value would be accepted, so only the bounds can raise here: index 2 is past an array of
    // length 2.
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { derivedArray->Set(2, derived); }));
    EXPECT_EQ(mr::ClassOf<System::IndexOutOfRangeException>(), RaisedClass(exception));

    // object[] takes anything, including strings and boxed values.
    ManagedArray* objects = mr::ArrayNew(mr::ClassOf<ManagedObject>(), 2);
    const int32_t seven = 7;
    EXPECT_TRUE(mr::CatchInto(&exception, [&] {
        mr::ArrayStoreReferenceChecked(objects, 0, mr::StringFromUtf8("text"));
        mr::ArrayStoreReferenceChecked(objects, 1, mr::ValueBox(mr::ClassOf<int32_t>(), &seven));
    }));
    // A value array has no reference slots, not even for its own boxed values.
    ManagedArray* numbers = mr::ArrayNew(mr::ClassOf<int32_t>(), 1);
    // The boxed value's class equals the element class, so the assignability test alone would let
    // it through; the test for value elements comes first and refuses it.
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { mr::ArrayStoreReferenceChecked(numbers, 0, mr::ValueBox(mr::ClassOf<int32_t>(), &seven)); }));
    EXPECT_EQ(mr::ClassOf<System::ArrayTypeMismatchException>(), RaisedClass(exception));
}
