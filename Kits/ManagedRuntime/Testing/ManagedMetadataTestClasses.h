// Test support: the assembly "MetadataTests.dll", a handful of managed
// classes written the way every managed class is written (structs, function
// tables, one registration each). Registered by ManagedMetadataTests.cpp.
#pragma once

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/Testing/ManagedRuntimeTestSupport.h"

namespace MetaTests
{
// Attribute classes standing for the engine's.
struct SerializeField : System::Attribute {};
struct FormerlySerializedAs : System::Attribute
{
    ManagedString* oldName;
    void Construct(ManagedString* name) { oldName = name; }
};
struct RequireComponent : System::Attribute
{
    System::Type* first;
    System::Type* second;
    System::Type* third;
    // Writes first alone; second and third keep what the object's memory held before the call.
    // Construct3 writes the three in order.
    void Construct1(System::Type* a) { first = a; }
    void Construct3(System::Type* a, System::Type* b, System::Type* c) { first = a; second = b; third = c; }
};
struct DisallowMultiple : System::Attribute {};
// An interface that attribute classes may implement.
struct IMarker : ManagedObject {};
struct Marker : System::Attribute
{
    int32_t level;
    float weight;
    Bool flag;
    void Construct(int32_t l, float w, Bool f) { level = l; weight = w; flag = f; }
};

// Stored in one byte, and the values have a gap: Angry is the second name but has the value 7, so
// a name's position can't serve as its value.
enum class Mood : uint8_t
{
    Calm = 0,
    Angry = 7,
};

// A plain value with no ManagedObject base, so it is passed and returned by copy. Point{3, 4} has
// a LengthSquared of 25, and Scaled(2) gives {6, 8} while the original stays as it was.
struct Point
{
    float x;
    float y;
    float LengthSquared() const { return x * x + y * y; }
    Point Scaled(float factor) const { return Point{x * factor, y * factor}; }
};

struct IResettable : ManagedObject {};
// The interface's methods form a struct of their own that does not extend mr::ObjectVTable. self
// is a plain ManagedObject* because implementing classes need share no nearer base, so a function
// put here has to cast it to its own class.
struct IResettableVTable
{
    void (*Reset)(ManagedObject* self);
};
struct ISerializationCallbackReceiver : ManagedObject {};
struct ISerializationCallbackReceiverVTable
{
    void (*OnBeforeSerialize)(ManagedObject* self);
    void (*OnAfterDeserialize)(ManagedObject* self);
};

// A class hierarchy with virtual methods.
struct Shape;
// Extends mr::ObjectVTable, so the slots common to objects come first and Area and Describe
// follow. Inserting or reordering slots here moves those of SquareVTable too.
struct ShapeVTable : mr::ObjectVTable
{
    float (*Area)(Shape* self);
    ManagedString* (*Describe)(Shape* self);
};
struct Shape : ManagedObject
{
    ManagedString* name;
    int32_t sides;
    float cachedArea;
    static ManagedString* DescribeShape(Shape* self);
};
struct Square;
// Adds Grow behind the inherited slots, which keeps a Square's table readable as a ShapeVTable.
// Circle declares no new slot and so has no table struct of its own.
struct SquareVTable : ShapeVTable
{
    void (*Grow)(Square* self, float amount);
};
struct Square : Shape
{
    float size;
    int32_t resets;
    int32_t serializeCalls;
    // Takes Shape* rather than Square* to match the Area slot's type, so the body must cast to
    // reach size. Grow's slot is new in SquareVTable and can take Square*.
    static float Area(Shape* self);
    static void Grow(Square* self, float amount);
};
struct Circle : Shape
{
    float radius;
    static float Area(Shape* self);
    static ManagedString* Describe(Shape* self);
};

struct Item : ManagedObject
{
    ManagedString* name;
    int32_t weight;
};

struct Inventory : ManagedObject
{
    System::Collections::Generic::List<Item*>* items;
    System::Collections::Generic::List<int32_t>* counts;
    System::Collections::Generic::Dictionary<ManagedString*, Item*>* byName;
};

// Methods to invoke.
struct Calculator : ManagedObject
{
    double bias;
    static int32_t Add(int32_t a, int32_t b) { return a + b; }
    static int32_t Add3(int32_t a, int32_t b, int32_t c) { return a + b + c; }
    double Scale(double value) { return value * 2.0 + bias; }
    ManagedString* Greet(ManagedString* name);
    void Fill(ManagedString** out, int32_t& counter);
    Point Offset(Point p, float dx) { return Point{p.x + dx, p.y}; }
    // A value other than Calm turns into Calm, even a byte that Mood doesn't name.
    Mood Flip(Mood mood) { return mood == Mood::Calm ? Mood::Angry : Mood::Calm; }
    Bool IsPositive(int64_t value) { return Bool::From(value > 0); }
    void Fail(ManagedString* message);
    // Returns 1 where StaticPing returns 2, so the number tells which of the two ran.
    int32_t Ping() { return 1; }
    static int32_t StaticPing() { return 2; }
    int32_t Pick(ManagedObject* object) { return object != nullptr ? 1 : 0; }
    ManagedString* TraceHere();
    ManagedString* TraceOuter();
};

// Static constructors.
struct CounterStatics
{
    int32_t value;
    ManagedObject* made;
};
struct Counter : ManagedObject
{
    static void InitStatics();
    static int32_t Next();
    // An ordinary C++ static outside CounterStatics, so it is not laid out with the managed static
    // fields.
    static int s_ConstructorRuns;
};
struct BrokenStatics : ManagedObject
{
    static void InitStatics();
    static int s_ConstructorRuns;
};

// Nesting.
struct Outer : ManagedObject {};
// The nesting does not show in C++: Inner and Deep stand beside Outer, with no link between the
// three here.
struct Inner : ManagedObject {};
struct Deep : ManagedObject {};

// Delegates.
struct ScoreHandler : mr::DelegateOf<int32_t, int32_t> {};
struct Notify : mr::DelegateOf<void, ManagedString*> {};

// A coroutine: Blink(times) returns an iterator yielding 0, 1, ... times-1 (boxed).
struct Blinker : ManagedObject
{
    int32_t blinks;
    System::Collections::IEnumerator* Blink(int32_t times);
};
// Keeps what the coroutine needs between steps. Step takes the base type, so it has to cast self
// before it can use these fields.
struct BlinkIterator : mr::Iterator
{
    int32_t times;
    int32_t index;
    Blinker* owner;
    static Bool Step(mr::Iterator* self);
};
}

QUARN_DECLARE_MANAGED_TYPE(MetaTests::SerializeField);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::FormerlySerializedAs);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::RequireComponent);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::DisallowMultiple);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::IMarker);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Marker);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Mood);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Point);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::IResettable);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::ISerializationCallbackReceiver);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Shape);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Square);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Circle);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Item);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Inventory);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Calculator);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Counter);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::BrokenStatics);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Outer);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Inner);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Deep);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::ScoreHandler);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Notify);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::Blinker);
QUARN_DECLARE_MANAGED_TYPE(MetaTests::BlinkIterator);

// Loads "MetadataTests.dll" once (after the runtime); false on failure.
bool EnsureMetadataTestAssembly();

class ManagedMetadataFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion returns from SetUp, so the assembly is not loaded without a runtime.
        // After a fatal failure here gtest does not run the test body.
        ASSERT_TRUE(EnsureManagedRuntimeForTests());
        ASSERT_TRUE(EnsureMetadataTestAssembly());
    }
};
