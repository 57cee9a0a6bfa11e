/*
 * Builds a small managed assembly of test classes and checks the runtime's reflection queries
 * against it. The method bodies and function tables come first, and the type descriptions refer to
 * them by address. A registration function lists the described types, and
 * EnsureMetadataTestAssembly loads them once as an image. The tests then read back the class,
 * field, method and attribute records, so many expected indexes and offsets follow directly from
 * the order of the builder calls. The last test loads deliberately wrong descriptions and expects
 * each assembly to be refused with a logged reason.
 */
#include <cstring>
#include <string>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedStackTrace.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/ManagedRuntime/Testing/ManagedMetadataTestClasses.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace MetaTests;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

// --- The test assembly, in the one registration form ---

ManagedString* Shape::DescribeShape(Shape* self)
{
    return mr::StringFromUtf8("shape");
}
// Fills the Area slot declared by ShapeVTable, so self has the base type. The downcast holds
// because this function is placed only in Square's table.
float Square::Area(Shape* self)
{
    const Square* square = static_cast<Square*>(self);
    return square->size * square->size;
}
// Takes Square directly, since its slot is added by SquareVTable and no Shape table has it.
void Square::Grow(Square* self, float amount)
{
    self->size += amount;
}
float Circle::Area(Shape* self)
{
    const Circle* circle = static_cast<Circle*>(self);
    // The factor is 3, so a radius of 2 gives exactly 12, where pi would give about 12.57.
    // Expectations have to use the same factor.
    return 3.0f * circle->radius * circle->radius;
}
ManagedString* Circle::Describe(Shape* self)
{
    return mr::StringFromUtf8("circle");
}

namespace
{
// The null Area entry is what makes Shape's get_Area abstract in the method records. The empty
// braces in front leave the inherited part of the table unset.
const ShapeVTable kShapeTable = {{}, nullptr, &Shape::DescribeShape};
// Describe is left empty: Square takes Shape's.
const SquareVTable kSquareTable = {{{}, &Square::Area, nullptr}, &Square::Grow};
// Fills both slots, so nothing is left to take from Shape's table.
const ShapeVTable kCircleTable = {{}, &Circle::Area, &Circle::Describe};

// Interface slots receive a plain ManagedObject, so the implementation casts to its own class. The
// counter shows how often the call arrived, which the zeroed size alone could not tell after a
// second call.
void ResetSquare(ManagedObject* self)
{
    static_cast<Square*>(self)->size = 0.0f;
    ++static_cast<Square*>(self)->resets;
}
void SquareBeforeSerialize(ManagedObject* self)
{
    // The two callbacks add different amounts to one counter, so a single number tells them apart:
    // one call of each gives 101, while one before and two after give 201.
    static_cast<Square*>(self)->serializeCalls += 1;
}
void SquareAfterDeserialize(ManagedObject* self)
{
    static_cast<Square*>(self)->serializeCalls += 100;
}
// Interface tables stand apart from the class's own table. Square's description ties each one to
// its interface through Implements.
const IResettableVTable kSquareResettable = {&ResetSquare};
const ISerializationCallbackReceiverVTable kSquareCallbacks = {&SquareBeforeSerialize, &SquareAfterDeserialize};

// Sets only the step function. BlinkIterator's description passes this table together with
// mr::Iterator as the base.
const mr::IteratorVTable kBlinkTable = {{}, &BlinkIterator::Step};
}

ManagedString* Calculator::Greet(ManagedString* name)
{
    // The joined std::string is a temporary that lives until the end of the full expression, so
    // the pointer from c_str() stays valid throughout the StringFromUtf8 call.
    return mr::StringFromUtf8(("hello " + mr::StringToUtf8(name)).c_str());
}
// Has one by-reference parameter written as a pointer and one written as a C++ reference. The
// signature test expects both to be recorded with byRef set to 1.
void Calculator::Fill(ManagedString** out, int32_t& counter)
{
    *out = mr::StringFromUtf8("filled");
    ++counter;
}
// Turns the caller's text into the message of a raised System.InvalidOperationException, which
// gives invocation a method that ends by raising instead of returning.
void Calculator::Fail(ManagedString* message)
{
    mr::RaiseNamed("System", "InvalidOperationException", mr::StringToUtf8(message).c_str());
}
// Must stay out of line: the trace is taken inside this function, and inlined into TraceOuter it
// would have no stack frame of its own to report.
__attribute__((noinline)) ManagedString* Calculator::TraceHere()
{
    ManagedString* trace = mr::StringFromUtf8(mr::StackTraceCurrent().c_str());
    asm volatile("" ::: "memory"); // keeps the call from becoming a tail call
    return trace;
}
// Puts a second known frame above TraceHere, so a trace taken through it can show a caller and a
// callee in order.
__attribute__((noinline)) ManagedString* Calculator::TraceOuter()
{
    ManagedString* trace = TraceHere();
    // Without this barrier the call above could be turned into a jump, and TraceOuter's frame
    // would be gone before the trace is taken.
    asm volatile("" ::: "memory");
    return trace;
}

// A plain C++ counter kept outside the managed statics block, so it can be read without going
// through the class's static setup.
int Counter::s_ConstructorRuns = 0;
// Fills the statics block with a known number and a managed object, so both a value and a
// reference are held in static storage.
void Counter::InitStatics()
{
    ++s_ConstructorRuns;
    CounterStatics& statics = mr::StaticsOf<Counter, CounterStatics>();
    statics.value = 100;
    statics.made = mr::New<Item>();
}
int32_t Counter::Next()
{
    // Increments before returning: from the 100 that InitStatics stores, the first call gives 101
    // and the second 102.
    return ++mr::StaticsOf<Counter, CounterStatics>().value;
}
int BrokenStatics::s_ConstructorRuns = 0;
void BrokenStatics::InitStatics()
{
    // Counted before the raise, so a run that fails is counted too. After the raise the line would
    // not be reached.
    ++s_ConstructorRuns;
    mr::RaiseNamed("System", "InvalidOperationException", "static setup failed");
}

// Only prepares the iterator. No step runs here, so blinks does not change until the first call of
// Step. The index is not set either, so the count rests on the value a new object starts with.
System::Collections::IEnumerator* Blinker::Blink(int32_t times)
{
    BlinkIterator* iterator = mr::New<BlinkIterator>();
    iterator->times = times;
    iterator->owner = this;
    // Changes the pointer's type and not its address: the iterator object itself is handed out as
    // the enumerator.
    return reinterpret_cast<System::Collections::IEnumerator*>(iterator);
}
// Advances by one value per call. With times at 2 and index starting at 0, the first two calls
// return true with current holding 0 and then 1, and the third sets state to -1 and returns false.
// Later calls return false again, because index no longer moves.
Bool BlinkIterator::Step(mr::Iterator* self)
{
    BlinkIterator* iterator = static_cast<BlinkIterator*>(self);
    // Tested before anything is produced, so a count of zero or below ends on the first call
    // without touching the owner.
    if (iterator->index >= iterator->times)
    {
        iterator->state = -1;
        return Bool::From(false);
    }
    // Takes the value before the increment, so the values handed out start at the first index and
    // not one above it.
    const int32_t value = iterator->index++;
    iterator->owner->blinks++;
    // The value is boxed because current holds an object reference, not a raw integer.
    iterator->current = mr::ValueBox(mr::ClassOf<int32_t>(), &value);
    return Bool::From(true);
}

// Has no fields and lists no constructor. An instance is still made when every attribute of
// m_Sides is requested, which is why that request yields two.
QUARN_DEFINE_MANAGED_TYPE(SerializeField)
{
    builder.Name("MetaTests", "SerializeField").Base<System::Attribute>();
}
// Carries one string argument. Shape puts it on m_Sides with the text "sideCount", and the
// attribute test reads that text back from oldName.
QUARN_DEFINE_MANAGED_TYPE(FormerlySerializedAs)
{
    builder.Name("MetaTests", "FormerlySerializedAs").Base<System::Attribute>();
    builder.Field("m_oldName", &FormerlySerializedAs::oldName);
    builder.Method(".ctor", &FormerlySerializedAs::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
}
// Lists two constructors under the same name, one for a single type and one for three. Shape
// supplies one argument and Square supplies three, so both forms are used.
QUARN_DEFINE_MANAGED_TYPE(RequireComponent)
{
    builder.Name("MetaTests", "RequireComponent").Base<System::Attribute>();
    builder.Field("m_Type0", &RequireComponent::first, kFieldAttrPublic);
    builder.Field("m_Type1", &RequireComponent::second, kFieldAttrPublic);
    builder.Field("m_Type2", &RequireComponent::third, kFieldAttrPublic);
    builder.Method(".ctor", &RequireComponent::Construct1, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method(".ctor", &RequireComponent::Construct3, kMethodAttrPublic | kMethodAttrSpecialName);
}
QUARN_DEFINE_MANAGED_TYPE(DisallowMultiple)
{
    builder.Name("MetaTests", "DisallowMultiple").Base<System::Attribute>();
}
QUARN_DEFINE_MANAGED_TYPE(IMarker)
{
    builder.Name("MetaTests", "IMarker").Interface();
}
// IMarker declares no methods, so Implements needs no table here. The relation lets a search for
// IMarker find a Marker attribute.
QUARN_DEFINE_MANAGED_TYPE(Marker)
{
    builder.Name("MetaTests", "Marker").Base<System::Attribute>().Implements<IMarker>();
    builder.Field("level", &Marker::level).Field("weight", &Marker::weight).Field("flag", &Marker::flag);
    builder.Method(".ctor", &Marker::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
}
// The records report uint8_t as the underlying type, so an element of this enum takes one byte.
// Value adds the named constants.
QUARN_DEFINE_MANAGED_TYPE(Mood)
{
    builder.Name("MetaTests", "Mood").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Value("Calm", Mood::Calm).Value("Angry", Mood::Angry);
}
// Two four-byte fields make an array element of 8 bytes. The field records still give 16 and 20,
// because they count the header of the boxed form.
QUARN_DEFINE_MANAGED_TYPE(Point)
{
    builder.Name("MetaTests", "Point").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Field("x", &Point::x, kFieldAttrPublic).Field("y", &Point::y, kFieldAttrPublic);
    builder.Method("LengthSquared", &Point::LengthSquared).Method("Scaled", &Point::Scaled);
}
// The pointer to a member of the interface's table tells the builder which slot the listed method
// uses.
QUARN_DEFINE_MANAGED_TYPE(IResettable)
{
    builder.Name("MetaTests", "IResettable").Interface().Attributes(kTypeAttrPublic);
    builder.Virtual("Reset", &IResettableVTable::Reset);
}
QUARN_DEFINE_MANAGED_TYPE(ISerializationCallbackReceiver)
{
    builder.Name("MetaTests", "ISerializationCallbackReceiver").Interface().Attributes(kTypeAttrPublic);
    builder.Virtual("OnBeforeSerialize", &ISerializationCallbackReceiverVTable::OnBeforeSerialize);
    builder.Virtual("OnAfterDeserialize", &ISerializationCallbackReceiverVTable::OnAfterDeserialize);
}
QUARN_DEFINE_MANAGED_TYPE(Shape)
{
    builder.Name("MetaTests", "Shape").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSerializable).VTable(&kShapeTable);
    builder.ClassAttribute<DisallowMultiple>();
    // The argument is given as a type at registration. It becomes a managed type object when an
    // instance of the attribute is made.
    builder.ClassAttribute<RequireComponent>(mr::TypeOf<Item>());
    builder.Field("name", &Shape::name, kFieldAttrPublic);
    // Attribute attaches to the field or method named just before it, so both land on m_Sides.
    // With no attribute word given, the field is recorded as private.
    builder.Field("m_Sides", &Shape::sides).Attribute<SerializeField>().Attribute<FormerlySerializedAs>("sideCount");
    builder.Field("cachedArea", &Shape::cachedArea, kFieldAttrPublic | kFieldAttrNotSerialized);
    builder.Virtual("get_Area", &ShapeVTable::Area);
    // The three values are the arguments of Marker's constructor, in order: level 3, weight 0.5
    // and flag true.
    builder.Virtual("Describe", &ShapeVTable::Describe).Attribute<Marker>(3, 0.5f, true);
}
QUARN_DEFINE_MANAGED_TYPE(Square)
{
    builder.Name("MetaTests", "Square").Base<Shape>().Attributes(kTypeAttrPublic | kTypeAttrSerializable).VTable(&kSquareTable);
    // The null in the middle must survive as a null reference in the finished attribute, with the
    // third type still in its own place.
    builder.ClassAttribute<RequireComponent>(mr::TypeOf<Circle>(), nullptr, mr::TypeOf<Item>());
    builder.Field("size", &Square::size, kFieldAttrPublic);
    builder.Field("resets", &Square::resets);
    builder.Field("serializeCalls", &Square::serializeCalls);
    // Names the slot through ShapeVTable, which makes this an override that reuses Shape's slot.
    // Grow is named through SquareVTable, where it is first declared.
    builder.Virtual("get_Area", &ShapeVTable::Area);
    builder.Virtual("Grow", &SquareVTable::Grow);
    builder.Implements<IResettable>(&kSquareResettable);
    builder.Implements<ISerializationCallbackReceiver>(&kSquareCallbacks);
}
// Implements no interface, and the tests rely on that: Circle is the negative case when they ask
// whether a class is a subclass of IResettable.
QUARN_DEFINE_MANAGED_TYPE(Circle)
{
    // Overrides through its table only: the runtime still lists them.
    builder.Name("MetaTests", "Circle").Base<Shape>().Attributes(kTypeAttrPublic | kTypeAttrSerializable).VTable(&kCircleTable);
    builder.Field("radius", &Circle::radius, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(Item)
{
    builder.Name("MetaTests", "Item").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Field("name", &Item::name, kFieldAttrPublic).Field("weight", &Item::weight, kFieldAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(Inventory)
{
    builder.Name("MetaTests", "Inventory").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Field("items", &Inventory::items, kFieldAttrPublic);
    builder.Field("counts", &Inventory::counts, kFieldAttrPublic);
    builder.Field("byName", &Inventory::byName);
}
// The order of these calls is the order of the method records, and the tests address some of them
// by index. The two Add overloads are 0 and 1, Scale is 2, and the three Ping entries are 10, 11
// and 12. A method inserted before them shifts those numbers.
QUARN_DEFINE_MANAGED_TYPE(Calculator)
{
    builder.Name("MetaTests", "Calculator").Attributes(kTypeAttrPublic);
    builder.Field("bias", &Calculator::bias, kFieldAttrPublic);
    builder.Method("Add", &Calculator::Add).Method("Add", &Calculator::Add3);
    builder.Method("Scale", &Calculator::Scale).Method("Greet", &Calculator::Greet).Method("Fill", &Calculator::Fill);
    builder.Method("Offset", &Calculator::Offset).Method("Flip", &Calculator::Flip).Method("IsPositive", &Calculator::IsPositive);
    builder.Method("Fail", &Calculator::Fail).Method("Pick", &Calculator::Pick);
    // Marks the entry just added as an open generic method. It stands ahead of the other two Ping
    // entries, so a search that failed to skip it would return it first.
    builder.Method("Ping", &Calculator::StaticPing).GenericMethodDefinition();
    builder.Method("Ping", &Calculator::StaticPing);
    builder.Method("Ping", &Calculator::Ping).Attribute<SerializeField>();
    builder.Method("TraceHere", &Calculator::TraceHere).Method("TraceOuter", &Calculator::TraceOuter);
}
// Static fields are described by members of CounterStatics, so their offsets count from the start
// of that block with no object header: s_Made is at 8.
QUARN_DEFINE_MANAGED_TYPE(Counter)
{
    builder.Name("MetaTests", "Counter").Statics<CounterStatics>().StaticConstructor(&Counter::InitStatics);
    builder.StaticField("s_Value", &CounterStatics::value).StaticField("s_Made", &CounterStatics::made);
    builder.Method("Next", &Counter::Next);
}
// Registers a static constructor and no statics block, so the failing setup is all there is to
// this class.
QUARN_DEFINE_MANAGED_TYPE(BrokenStatics)
{
    builder.Name("MetaTests", "BrokenStatics").StaticConstructor(&BrokenStatics::InitStatics);
}
QUARN_DEFINE_MANAGED_TYPE(Outer)
{
    builder.Name("MetaTests", "Outer");
}
QUARN_DEFINE_MANAGED_TYPE(Inner)
{
    // The namespace passed here is not kept on the nested class: its record reads back an empty
    // one, and the full name takes MetaTests from the outermost class.
    builder.Name("MetaTests", "Inner").NestedIn<Outer>();
}
QUARN_DEFINE_MANAGED_TYPE(Deep)
{
    builder.Name("MetaTests", "Deep").NestedIn<Inner>();
}
QUARN_DEFINE_MANAGED_TYPE(ScoreHandler)
{
    mr::DescribeDelegate(builder, "MetaTests", "ScoreHandler");
}
QUARN_DEFINE_MANAGED_TYPE(Notify)
{
    mr::DescribeDelegate(builder, "MetaTests", "Notify");
}
QUARN_DEFINE_MANAGED_TYPE(Blinker)
{
    builder.Name("MetaTests", "Blinker");
    builder.Field("blinks", &Blinker::blinks);
    builder.Method("Blink", &Blinker::Blink);
}
QUARN_DEFINE_MANAGED_TYPE(BlinkIterator)
{
    // Nested in Blinker, so a lookup through the image has to go by way of the enclosing class.
    // MoveNext is named through the slot of mr::IteratorVTable, which kBlinkTable fills with Step.
    builder.Name("MetaTests", "<Blink>c__Iterator0").NestedIn<Blinker>().Base<mr::Iterator>().VTable(&kBlinkTable);
    builder.Field("times", &BlinkIterator::times).Field("index", &BlinkIterator::index).Field("owner", &BlinkIterator::owner);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

namespace
{
// Lists every type of the test assembly. Square comes before its base and Deep before the classes
// that enclose it, so loading has to resolve such links whatever the order.
void RegisterMetadataTestAssembly(mr::AssemblyBuilder& assembly)
{
    assembly.Add<Square>(); // before its base: order is free
    assembly.Add<Shape>();
    assembly.Add<Circle>();
    assembly.Add<SerializeField>();
    assembly.Add<FormerlySerializedAs>();
    assembly.Add<RequireComponent>();
    assembly.Add<DisallowMultiple>();
    assembly.Add<IMarker>();
    assembly.Add<Marker>();
    assembly.Add<Mood>();
    assembly.Add<System::Collections::Generic::List<float>>();
    assembly.Add<Point>();
    assembly.Add<IResettable>();
    assembly.Add<ISerializationCallbackReceiver>();
    assembly.Add<Item>();
    assembly.Add<Inventory>();
    assembly.Add<Calculator>();
    assembly.Add<Counter>();
    assembly.Add<BrokenStatics>();
    assembly.Add<Deep>();
    assembly.Add<Outer>();
    assembly.Add<Inner>();
    assembly.Add<ScoreHandler>();
    assembly.Add<Notify>();
    assembly.Add<Blinker>();
    assembly.Add<BlinkIterator>();
    // Closed generic instances are registered like other classes, but their records belong to the
    // image of their definition. The test assembly's image therefore does not find "List`1".
    assembly.Add<List<Item*>>();
    assembly.Add<List<int32_t>>();
    assembly.Add<Dictionary<ManagedString*, Item*>>();
}
}

// The static local runs the registration once, on the first call, and keeps the outcome. A failed
// load is remembered as false and is not tried again.
bool EnsureMetadataTestAssembly()
{
    static const bool ready = [] {
        mr::RegisterAssembly("MetadataTests.dll", &RegisterMetadataTestAssembly);
        // Loaded without the extension although it was registered with one. The image test loads
        // it with the extension and expects the same image.
        return mr::ImageLoad("MetadataTests") != nullptr;
    }();
    return ready;
}

// --- Class, field, method and type queries ---

namespace
{
class ManagedRuntime_Metadata : public ManagedMetadataFixture
{
protected:
    static ManagedImage* Image() { return mr::ImageFind("MetadataTests.dll"); }
    // Copies the name into a std::string and releases the runtime's block, so callers have nothing
    // to free. A null name becomes "(null)" and shows up as a readable mismatch.
    static std::string TypeName(const ManagedType* type)
    {
        char* name = mr::TypeGetName(type);
        std::string text(name != nullptr ? name : "(null)");
        mr::MetadataFree(name);
        return text;
    }
};
}

TEST_F(ManagedRuntime_Metadata, ImagesAndClassesAreFoundByNameAndNestedPath)
{
    ManagedImage* image = Image();
    ASSERT_NE(nullptr, image);
    // Loading an image that is already loaded hands back the same one.
    EXPECT_EQ(image, mr::ImageLoad("MetadataTests.dll"));
    EXPECT_STREQ("MetadataTests.dll", mr::ImageGetName(mr::ClassGetImage(mr::ClassOf<Square>())));
    EXPECT_EQ(mr::ClassOf<Square>(), mr::ImageFindClass(image, "MetaTests", "Square"));
    EXPECT_EQ(nullptr, mr::ImageFindClass(image, "MetaTests", "square"));
    EXPECT_EQ(nullptr, mr::ImageFindClass(image, "Other", "Square"));

    // Nested classes: reached through their enclosing class only.
    EXPECT_EQ(nullptr, mr::ImageFindClass(image, "MetaTests", "Inner"));
    EXPECT_EQ(mr::ClassOf<Inner>(), mr::ImageFindClass(image, "MetaTests", "Outer/Inner"));
    EXPECT_EQ(mr::ClassOf<Deep>(), mr::ImageFindClass(image, "MetaTests", "Outer/Inner/Deep"));
    // Each step of the path has to name a direct child. Deep sits inside Inner, so leaving Inner
    // out finds nothing.
    EXPECT_EQ(nullptr, mr::ImageFindClass(image, "MetaTests", "Outer/Deep"));
    // A trailing slash asks for a nested class with an empty name. It does not fall back to Outer.
    EXPECT_EQ(nullptr, mr::ImageFindClass(image, "MetaTests", "Outer/"));
    ASSERT_EQ(1, mr::ClassGetNestedClassCount(mr::ClassOf<Outer>()));
    EXPECT_EQ(mr::ClassOf<Inner>(), mr::ClassGetNestedClass(mr::ClassOf<Outer>(), 0));
    EXPECT_EQ(nullptr, mr::ClassGetNestedClass(mr::ClassOf<Outer>(), 1));
    EXPECT_EQ(mr::ClassOf<Outer>(), mr::ClassOf<Inner>()->nestingClass);
    EXPECT_STREQ("", mr::ClassOf<Inner>()->nameSpace);
    char name[128];
    mr::ClassGetFullName(mr::ClassOf<Deep>(), name, sizeof(name));
    EXPECT_STREQ("MetaTests.Outer/Inner/Deep", name);

    // The core library first, then the loaded images.
    EXPECT_EQ(mr::ClassOf<Square>(), mr::ClassFromName("MetaTests", "Square"));
    EXPECT_EQ(mr::ClassOf<ManagedString>(), mr::ClassFromName("System", "String"));
    EXPECT_EQ(nullptr, mr::ClassFromName("MetaTests", "Missing"));
}

TEST_F(ManagedRuntime_Metadata, ClassRecordsCarryFlagsSizesKindsAndTypeObjects)
{
    ManagedClass* shape = mr::ClassOf<Shape>();
    ManagedClass* square = mr::ClassOf<Square>();
    ManagedClass* mood = mr::ClassOf<Mood>();
    ManagedClass* point = mr::ClassOf<Point>();
    ManagedClass* resettable = mr::ClassOf<IResettable>();

    EXPECT_STREQ("Square", square->name);
    EXPECT_STREQ("MetaTests", square->nameSpace);
    EXPECT_EQ(shape, square->parent);
    EXPECT_TRUE(mr::ClassIsAbstract(shape));
    EXPECT_EQ(kTypeAttrAbstract, shape->typeAttributes & kTypeAttrAbstract);
    EXPECT_EQ(kTypeAttrSerializable, square->typeAttributes & kTypeAttrSerializable);
    EXPECT_EQ(kTypeAttrInterface, resettable->typeAttributes & kTypeAttrInterface);
    EXPECT_TRUE(mr::ClassIsInterface(resettable));
    // The managed size equals the C++ size, so the object header counts as part of it.
    EXPECT_EQ(sizeof(Square), square->instanceSize);

    EXPECT_TRUE(mr::ClassIsValueType(point));
    EXPECT_FALSE(mr::ClassIsEnum(point));
    EXPECT_EQ(nullptr, mr::EnumGetUnderlyingType(point));
    EXPECT_TRUE(mr::ClassIsEnum(mood));
    ASSERT_NE(nullptr, mr::EnumGetUnderlyingType(mood));
    EXPECT_EQ(mr::ClassOf<uint8_t>(), mr::EnumGetUnderlyingType(mood)->klass);
    EXPECT_EQ(1, mr::ClassElementSize(mood));
    EXPECT_EQ(8, mr::ClassElementSize(point));

    // Element-type codes.
    EXPECT_EQ(kManagedTypeClass, mr::TypeGetKind(mr::ClassGetType(square)));
    EXPECT_EQ(kManagedTypeValueType, mr::TypeGetKind(mr::ClassGetType(point)));
    // An enum's type record reports a value type. Its integer type is reached through
    // EnumGetUnderlyingType.
    EXPECT_EQ(kManagedTypeValueType, mr::TypeGetKind(mr::ClassGetType(mood)));
    EXPECT_EQ(kManagedTypeI4, mr::TypeGetKind(mr::ClassGetType(mr::ClassOf<int32_t>())));
    EXPECT_EQ(kManagedTypeGenericInst, mr::TypeGetKind(mr::ClassGetType(mr::ClassOf<List<Item*>>())));
    EXPECT_EQ(square, mr::ClassFromType(mr::ClassGetType(square)));

    // Interfaces count for IsSubclassOf, not for DerivesFrom; everything derives from the root.
    EXPECT_TRUE(mr::ClassIsSubclassOf(square, resettable));
    EXPECT_FALSE(mr::ClassDerivesFrom(square, resettable));
    EXPECT_TRUE(mr::ClassIsSubclassOf(square, shape));
    EXPECT_TRUE(mr::ClassIsSubclassOf(resettable, mr::ClassOf<ManagedObject>()));
    EXPECT_FALSE(mr::ClassIsSubclassOf(mr::ClassOf<Circle>(), resettable));

    // One type object per class, made on request, and back.
    ManagedObject* type = mr::ClassGetTypeObject(square);
    ASSERT_NE(nullptr, type);
    EXPECT_EQ(type, mr::ClassGetTypeObject(square));
    EXPECT_NE(type, mr::ClassGetTypeObject(shape));
    EXPECT_EQ(mr::ClassOf<System::RuntimeType>(), type->klass);
    EXPECT_EQ(square, mr::TypeObjectGetClass(type));
    EXPECT_EQ(nullptr, mr::ClassGetTypeObject(nullptr));
    EXPECT_EQ(nullptr, mr::TypeObjectGetClass(nullptr));
    // An ordinary object is not a type object and gives null, not its own class.
    EXPECT_EQ(nullptr, mr::TypeObjectGetClass(mr::New<Item>()));
    mr::GCCollect();
    // Asks again after a collection and compares the class, so the check is that the way from
    // class to type object and back still works.
    EXPECT_EQ(square, mr::TypeObjectGetClass(mr::ClassGetTypeObject(square)));
}

TEST_F(ManagedRuntime_Metadata, TypeNamesAndElementClasses)
{
    ManagedClass* itemArray = mr::ArrayClassOf(mr::ClassOf<Item>());
    EXPECT_EQ("MetaTests.Item[]", TypeName(mr::ClassGetType(itemArray)));
    EXPECT_EQ(kManagedTypeSZArray, mr::TypeGetKind(mr::ClassGetType(itemArray)));
    EXPECT_EQ(mr::ClassOf<Item>(), mr::TypeGetElementClass(mr::ClassGetType(itemArray)));
    EXPECT_EQ(itemArray, mr::ClassFromType(mr::ClassGetType(itemArray)));
    // A rank of 2 shows as one comma between the brackets.
    EXPECT_EQ("System.Int32[,]", TypeName(mr::ClassGetType(mr::ArrayClassOf(mr::ClassOf<int32_t>(), 2))));
    EXPECT_EQ("System.Collections.Generic.List`1<MetaTests.Item>", TypeName(mr::ClassGetType(mr::ClassOf<List<Item*>>())));
    EXPECT_EQ("System.Collections.Generic.Dictionary`2<System.String,MetaTests.Item>",
              TypeName(mr::ClassGetType(mr::ClassOf<Dictionary<ManagedString*, Item*>>())));
    // The by-reference form is a separate record in the class, and the name differs from the plain
    // one by the trailing "&".
    EXPECT_EQ("MetaTests.Point&", TypeName(&mr::ClassOf<Point>()->byrefType));
    // For a type that is not an array the element class is the class itself, so callers need no
    // separate case.
    EXPECT_EQ(mr::ClassOf<Item>(), mr::TypeGetElementClass(mr::ClassGetType(mr::ClassOf<Item>())));
}

TEST_F(ManagedRuntime_Metadata, FieldsInDeclarationOrderWithOffsetsAttributesAndTypes)
{
    ManagedClass* shape = mr::ClassOf<Shape>();
    ASSERT_EQ(3, mr::ClassGetFieldCount(shape));
    struct Expected
    {
        const char* name;
        uint32_t offset;
        uint32_t attributes;
        ManagedClass* type;
        bool isPublic;
    };
    // Offsets include the 16-byte object header. The name pointer starts at 16 and takes 8 bytes,
    // m_Sides follows at 24 with 4 bytes, and cachedArea lands at 28.
    const Expected expected[] = {
        {"name", 16, kFieldAttrPublic, mr::ClassOf<ManagedString>(), true},
        {"m_Sides", 24, kFieldAttrPrivate, mr::ClassOf<int32_t>(), false},
        {"cachedArea", 28, kFieldAttrPublic | kFieldAttrNotSerialized, mr::ClassOf<float>(), false},
    };
    for (int i = 0; i < 3; ++i)
    {
        ManagedField* field = mr::ClassGetFieldAt(shape, i);
        ASSERT_NE(nullptr, field);
        EXPECT_STREQ(expected[i].name, field->name);
        EXPECT_EQ(expected[i].offset, field->offset) << field->name;
        // Compares the whole attribute word, so an unexpected extra flag fails as well as a
        // missing one.
        EXPECT_EQ(expected[i].attributes, field->attributes) << field->name;
        EXPECT_EQ(expected[i].type, field->type->klass) << field->name;
        EXPECT_EQ(shape, field->parent);
    }
    EXPECT_TRUE(mr::FieldIsPublic(mr::ClassGetFieldAt(shape, 0)->attributes));
    EXPECT_FALSE(mr::FieldIsPublic(mr::ClassGetFieldAt(shape, 1)->attributes));
    // Public is the access value 6 in the low bits, not a bit among the flags.
    EXPECT_FALSE(mr::FieldIsPublic(kFieldAttrPublic | 0x8));
    // The test compares the low four bits with 6. Adding 0x8 gives 14 and fails, while the
    // not-serialized flag lies above those bits and changes nothing.
    EXPECT_TRUE(mr::FieldIsPublic(kFieldAttrPublic | kFieldAttrNotSerialized));
    EXPECT_EQ(nullptr, mr::ClassGetFieldAt(shape, 3));

    // Lookup by name goes from the class up; own fields only in the list.
    ManagedClass* square = mr::ClassOf<Square>();
    EXPECT_EQ(3, mr::ClassGetFieldCount(square));
    // Compares pointers: the search through Square returns Shape's own record, not a copy made for
    // the derived class.
    EXPECT_EQ(mr::ClassGetFieldAt(shape, 1), mr::ClassGetFieldByName(square, "m_Sides"));
    EXPECT_EQ(square, mr::ClassGetFieldByName(square, "size")->parent);
    EXPECT_EQ(nullptr, mr::ClassGetFieldByName(square, "missing"));

    // Value types report boxed offsets; statics their place in the block.
    EXPECT_EQ(16u, mr::ClassGetFieldByName(mr::ClassOf<Point>(), "x")->offset);
    EXPECT_EQ(20u, mr::ClassGetFieldByName(mr::ClassOf<Point>(), "y")->offset);
    ManagedField* staticValue = mr::ClassGetFieldByName(mr::ClassOf<Counter>(), "s_Made");
    EXPECT_EQ(kFieldAttrStatic, staticValue->attributes & kFieldAttrStatic);
    EXPECT_EQ(8u, staticValue->offset);

    // A generic list field: its type is the closed instance.
    ManagedField* items = mr::ClassGetFieldByName(mr::ClassOf<Inventory>(), "items");
    EXPECT_EQ(kManagedTypeGenericInst, mr::TypeGetKind(items->type));
    // Goes from the field's type record to the class and expects the very class registered for the
    // C++ type, not merely one with an equal name.
    EXPECT_EQ(mr::ClassOf<List<Item*>>(), mr::ClassFromType(items->type));
    EXPECT_TRUE(mr::ClassIsGenericList(mr::ClassFromType(items->type)));
}

TEST_F(ManagedRuntime_Metadata, CustomAttributesAsTestsAndAsInstances)
{
    ManagedClass* shape = mr::ClassOf<Shape>();
    ManagedClass* square = mr::ClassOf<Square>();
    ManagedField* sides = mr::ClassGetFieldByName(shape, "m_Sides");
    ManagedField* name = mr::ClassGetFieldByName(shape, "name");

    EXPECT_TRUE(mr::FieldHasAttribute(sides, mr::ClassOf<SerializeField>()));
    // Matches through the base class, so asking for System.Attribute finds an attribute of any
    // derived class.
    EXPECT_TRUE(mr::FieldHasAttribute(sides, mr::ClassOf<System::Attribute>()));
    EXPECT_FALSE(mr::FieldHasAttribute(name, mr::ClassOf<SerializeField>()));
    EXPECT_TRUE(mr::ClassHasAttribute(shape, mr::ClassOf<DisallowMultiple>()));
    EXPECT_FALSE(mr::ClassHasAttribute(square, mr::ClassOf<DisallowMultiple>())); // own attributes only
    ManagedMethod* describe = mr::ClassFindMethod(shape, "Describe", 0);
    EXPECT_TRUE(mr::MethodHasAttribute(describe, mr::ClassOf<IMarker>())); // through an implemented interface
    EXPECT_FALSE(mr::MethodHasAttribute(describe, mr::ClassOf<SerializeField>()));

    // Former names: the instance carries the old name.
    ManagedArray* former = mr::FieldGetCustomAttributes(sides, mr::ClassOf<FormerlySerializedAs>());
    ASSERT_EQ(1, mr::ArrayLength(former));
    // The array's element class is the requested attribute class, even though attributes are
    // otherwise handled through their common base.
    EXPECT_EQ(mr::ArrayClassOf(mr::ClassOf<FormerlySerializedAs>()), former->klass);
    EXPECT_TRUE(mr::StringEqualsUtf8(static_cast<FormerlySerializedAs*>(mr::ArrayGetReference(former, 0))->oldName, "sideCount"));
    // Null stands for every attribute, so both SerializeField and FormerlySerializedAs are made.
    EXPECT_EQ(2, mr::ArrayLength(mr::FieldGetCustomAttributes(sides, nullptr)));

    // Constructor arguments of several kinds.
    ManagedArray* markers = mr::MethodGetCustomAttributes(describe, mr::ClassOf<Marker>());
    ASSERT_EQ(1, mr::ArrayLength(markers));
    Marker* marker = static_cast<Marker*>(mr::ArrayGetReference(markers, 0));
    EXPECT_EQ(3, marker->level);
    EXPECT_EQ(0.5f, marker->weight);
    EXPECT_TRUE(marker->flag.IsTrue());

    // Required components: type arguments become type objects; nulls stay.
    ManagedArray* own = mr::ClassGetCustomAttributes(square, mr::ClassOf<RequireComponent>(), false);
    ASSERT_EQ(1, mr::ArrayLength(own));
    RequireComponent* required = static_cast<RequireComponent*>(mr::ArrayGetReference(own, 0));
    EXPECT_EQ(mr::ClassOf<Circle>(), mr::TypeObjectGetClass(required->first));
    EXPECT_EQ(nullptr, required->second);
    EXPECT_EQ(mr::ClassOf<Item>(), mr::TypeObjectGetClass(required->third));
    ManagedArray* inherited = mr::ClassGetCustomAttributes(square, mr::ClassOf<RequireComponent>(), true);
    // The class's own attribute comes first and the base's after it. Index 1 is therefore Shape's,
    // whose single argument was Item.
    ASSERT_EQ(2, mr::ArrayLength(inherited));
    EXPECT_EQ(mr::ClassOf<Item>(), mr::TypeObjectGetClass(static_cast<RequireComponent*>(mr::ArrayGetReference(inherited, 1))->first));
    // Each request makes new instances.
    EXPECT_NE(mr::ArrayGetReference(own, 0), mr::ArrayGetReference(mr::ClassGetCustomAttributes(square, mr::ClassOf<RequireComponent>(), false), 0));
    // A class without attributes gives an empty array, not null, so the length can be read without
    // a check.
    EXPECT_EQ(0, mr::ArrayLength(mr::ClassGetCustomAttributes(mr::ClassOf<Item>(), nullptr, true)));
}

TEST_F(ManagedRuntime_Metadata, MethodsInDeclarationOrderWithSignatures)
{
    ManagedClass* calculator = mr::ClassOf<Calculator>();
    ASSERT_GE(mr::ClassGetMethodCount(calculator), 15);
    EXPECT_STREQ("Add", mr::ClassGetMethodAt(calculator, 0)->name);
    EXPECT_EQ(2, mr::ClassGetMethodAt(calculator, 0)->parameterCount);
    EXPECT_EQ(3, mr::ClassGetMethodAt(calculator, 1)->parameterCount);
    EXPECT_STREQ("Scale", mr::ClassGetMethodAt(calculator, 2)->name);

    ManagedMethod* add = mr::ClassGetMethodAt(calculator, 0);
    EXPECT_FALSE(mr::MethodIsInstance(add));
    EXPECT_EQ(kMethodAttrStatic, add->attributes & kMethodAttrStatic);
    EXPECT_EQ(calculator, add->klass);
    EXPECT_EQ(mr::ClassOf<int32_t>(), add->returnType->klass);
    EXPECT_EQ(mr::ClassOf<int32_t>(), mr::MethodGetParameterType(add, 1)->klass);
    EXPECT_EQ(nullptr, mr::MethodGetParameterType(add, 2));

    ManagedMethod* fill = mr::ClassFindMethod(calculator, "Fill", -1);
    ASSERT_NE(nullptr, fill);
    EXPECT_TRUE(mr::MethodIsInstance(fill));
    EXPECT_EQ(kManagedTypeVoid, fill->returnType->kind);
    EXPECT_EQ(1, mr::MethodGetParameterType(fill, 0)->byRef);
    // The kind stays that of the string itself. Being passed by reference shows in byRef alone, so
    // both have to be read to know the parameter.
    EXPECT_EQ(kManagedTypeString, mr::TypeGetKind(mr::MethodGetParameterType(fill, 0)));
    EXPECT_EQ(1, mr::MethodGetParameterType(fill, 1)->byRef);
    ManagedMethod* offset = mr::ClassFindMethod(calculator, "Offset", 2);
    EXPECT_EQ(mr::ClassOf<Point>(), offset->returnType->klass);
    EXPECT_EQ(0, mr::MethodGetParameterType(offset, 0)->byRef);
    EXPECT_EQ(kManagedTypeValueType, mr::TypeGetKind(mr::MethodGetParameterType(offset, 0)));

    // Virtual methods: the first declaration takes a new slot, overrides reuse it.
    ManagedMethod* baseArea = mr::ClassFindMethod(mr::ClassOf<Shape>(), "get_Area", 0);
    ManagedMethod* squareArea = mr::ClassFindMethod(mr::ClassOf<Square>(), "get_Area", 0);
    // Shape declares the slot first and leaves its table entry null, so all three flags are
    // expected. Square's override below keeps only the virtual one.
    EXPECT_EQ(kMethodAttrVirtual | kMethodAttrNewSlot | kMethodAttrAbstract,
              baseArea->attributes & (kMethodAttrVirtual | kMethodAttrNewSlot | kMethodAttrAbstract));
    EXPECT_EQ(kMethodAttrVirtual, squareArea->attributes & (kMethodAttrVirtual | kMethodAttrNewSlot | kMethodAttrAbstract));
    // Equal slots are what let a call made through Shape reach Square's function.
    EXPECT_EQ(baseArea->slot, squareArea->slot);
    EXPECT_EQ(mr::ClassOf<Square>(), squareArea->klass);

    // Explicit interface implementations are listed under the interface's name.
    EXPECT_NE(nullptr, mr::ClassFindMethod(mr::ClassOf<Square>(), "MetaTests.IResettable.Reset", 0));
}

TEST_F(ManagedRuntime_Metadata, FilteredMethodSearch)
{
    ManagedClass* calculator = mr::ClassOf<Calculator>();
    // Fixed indexes from Calculator's description. The assertions that follow confirm the names
    // first, so a shifted list is reported here and not as a puzzling search result.
    ManagedMethod* staticPing = mr::ClassGetMethodAt(calculator, 11);
    ManagedMethod* instancePing = mr::ClassGetMethodAt(calculator, 12);
    ASSERT_STREQ("Ping", mr::ClassGetMethodAt(calculator, 10)->name);
    EXPECT_EQ(kMethodGenericDefinition, mr::ClassGetMethodAt(calculator, 10)->genericState);
    ASSERT_STREQ("Ping", staticPing->name);
    ASSERT_STREQ("Ping", instancePing->name);

    struct Case
    {
        const char* name;
        int count;
        int flags;
        ManagedMethod* expected;
    };
    // Each row gives a name, a parameter count, filter flags and the expected record. Add with one
    // parameter finds nothing because the overloads take two and three. Rejecting both static and
    // instance methods leaves no candidate.
    const Case cases[] = {
        {"Ping", -1, 0, staticPing},      // the open generic one is skipped
        {"Ping", 0, kMethodFilterRejectStatic, instancePing},
        {"Ping", 0, kMethodFilterRejectInstance, staticPing},
        {"Ping", 0, kMethodFilterRejectStatic | kMethodFilterRejectInstance, nullptr},
        {"Add", -1, 0, mr::ClassGetMethodAt(calculator, 0)},
        {"Add", 3, 0, mr::ClassGetMethodAt(calculator, 1)},
        {"Add", 1, 0, nullptr},
        {"Add", -1, kMethodFilterRejectParameters, nullptr},
        {"add", -1, 0, nullptr},
        {"Ping", 0, kMethodFilterThisClassOnly, staticPing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, mr::ClassFindMethodFiltered(calculator, c.name, c.count, c.flags))
            << c.name << " " << c.count << " " << c.flags;

    // Bases are searched after the class unless flag 8 is set.
    ManagedClass* square = mr::ClassOf<Square>();
    ManagedMethod* describe = mr::ClassFindMethod(square, "Describe", 0);
    ASSERT_NE(nullptr, describe);
    EXPECT_EQ(mr::ClassOf<Shape>(), describe->klass);
    EXPECT_EQ(nullptr, mr::ClassFindMethodFiltered(square, "Describe", 0, kMethodFilterThisClassOnly));
    // Square's own override is met before Shape's entry of the same name, because the class is
    // searched ahead of its bases.
    EXPECT_EQ(mr::ClassOf<Square>(), mr::ClassFindMethod(square, "get_Area", -1)->klass);
    EXPECT_NE(nullptr, mr::ClassFindMethod(square, "get_Area", -1));
    EXPECT_TRUE(mr::MethodHasAttribute(instancePing, mr::ClassOf<SerializeField>()));
}

TEST_F(ManagedRuntime_Metadata, GenericDefinitionsInstancesAndTheListLayout)
{
    ManagedClass* definition = mr::ImageFindClass(mr::CoreLibraryImage(), "System.Collections.Generic", "List`1");
    ASSERT_NE(nullptr, definition);
    ManagedClass* items = mr::ClassOf<List<Item*>>();
    ManagedClass* numbers = mr::ClassOf<List<int32_t>>();
    EXPECT_TRUE(mr::ClassIsGenericDefinition(definition));
    EXPECT_FALSE(mr::ClassIsGenericInstance(definition));
    EXPECT_TRUE(mr::ClassIsGenericInstance(items));
    EXPECT_FALSE(mr::ClassIsGenericDefinition(items));
    EXPECT_EQ(definition, items->genericDefinition);
    ASSERT_EQ(1u, items->genericArgumentCount);
    EXPECT_EQ(mr::ClassOf<Item>(), items->genericArguments[0]);
    EXPECT_STREQ("List`1", items->name);
    EXPECT_EQ(mr::CoreLibraryImage(), items->image); // the definition's image
    EXPECT_EQ(nullptr, mr::ImageFindClass(Image(), "System.Collections.Generic", "List`1"));
    EXPECT_TRUE(mr::ClassIsInterface(definition->genericArguments[0])); // the parameter T

    // Runs the open definition, an instance over a reference type and one over a value type
    // through the same checks, since all three must share one layout.
    for (ManagedClass* list : {definition, items, numbers})
    {
        EXPECT_TRUE(mr::ClassIsGenericList(list));
        ASSERT_GE(mr::ClassGetFieldCount(list), 2);
        ManagedField* constant = mr::ClassGetFieldAt(list, 0);
        EXPECT_EQ(kFieldAttrStatic | kFieldAttrLiteral, constant->attributes & (kFieldAttrStatic | kFieldAttrLiteral));
        ManagedField* itemsField = mr::GenericListItemsField(list);
        ASSERT_NE(nullptr, itemsField);
        EXPECT_STREQ("_items", itemsField->name);
        // The array reference follows the 16-byte header and takes 8 bytes, which puts _size at 24
        // and _version at 28.
        EXPECT_EQ(16u, itemsField->offset);
        EXPECT_EQ(24u, mr::ClassGetFieldByName(list, "_size")->offset);
        EXPECT_EQ(28u, mr::ClassGetFieldByName(list, "_version")->offset);
        EXPECT_EQ(kManagedTypeSZArray, mr::TypeGetKind(itemsField->type));
    }
    EXPECT_EQ(mr::ClassOf<Item>(), mr::TypeGetElementClass(mr::GenericListItemsField(items)->type));
    EXPECT_EQ(mr::ClassOf<int32_t>(), mr::TypeGetElementClass(mr::GenericListItemsField(numbers)->type));
    EXPECT_EQ(nullptr, mr::GenericListItemsField(mr::ClassOf<Item>()));
    EXPECT_FALSE(mr::ClassIsGenericList(mr::ClassOf<Item>()));
    // Only the reference field counts as a reference.
    EXPECT_EQ(1u, items->referenceCount);

    // Opening a definition raises; its methods cannot be invoked.
    ManagedObject* exception = nullptr;
    // CatchInto returns false when the callback raised, and leaves the exception in the variable
    // for the next check.
    EXPECT_FALSE(mr::CatchInto(&exception, [&] { mr::ObjectNew(definition); }));
    EXPECT_TRUE(mr::ClassIsSubclassOf(exception->klass, mr::ClassOf<System::InvalidOperationException>()));
}

TEST_F(ManagedRuntime_Metadata, AListClassOfAnotherAssemblyNamedListIsNoGenericList)
{
    // Works on a copy, so the real record of Item keeps its name and image. The copy also keeps
    // the MetaTests namespace and still passes once its image is the core library, so the name and
    // the image are enough for a match.
    ManagedClass fake = *mr::ClassOf<Item>();
    fake.name = "List`1";
    EXPECT_FALSE(mr::ClassIsGenericList(&fake));
    fake.image = mr::CoreLibraryImage();
    EXPECT_TRUE(mr::ClassIsGenericList(&fake));
}

// --- Registration mistakes ---

namespace
{
struct LooseAttribute : ManagedObject {};
struct SmallTableBase : ManagedObject {};
struct SmallTableDerived : SmallTableBase {};
// These two tables differ by one slot. OneSlot is too small for a class whose base uses TwoSlots,
// and it has no place for the slot named b.
struct TwoSlots : mr::ObjectVTable
{
    void (*a)(ManagedObject*);
    void (*b)(ManagedObject*);
};
struct OneSlot : mr::ObjectVTable
{
    void (*a)(ManagedObject*);
};
const TwoSlots kTwoSlots = {{}, nullptr, nullptr};
const OneSlot kOneSlot = {{}, nullptr};
struct BadVirtual : ManagedObject {};
}
QUARN_DECLARE_MANAGED_TYPE(LooseAttribute);
QUARN_DECLARE_MANAGED_TYPE(SmallTableBase);
QUARN_DECLARE_MANAGED_TYPE(SmallTableDerived);
QUARN_DECLARE_MANAGED_TYPE(BadVirtual);
QUARN_DEFINE_MANAGED_TYPE(LooseAttribute)
{
    // The attribute is given before any field or method, so there is nothing for it to attach to.
    builder.Name("Broken", "LooseAttribute").Attribute<SerializeField>();
}
QUARN_DEFINE_MANAGED_TYPE(SmallTableBase)
{
    builder.Name("Broken", "SmallTableBase").VTable(&kTwoSlots);
}
QUARN_DEFINE_MANAGED_TYPE(SmallTableDerived)
{
    // The base's table has two slots and this one has one, so the inherited second slot would lie
    // past its end.
    builder.Name("Broken", "SmallTableDerived").Base<SmallTableBase>().VTable(&kOneSlot);
}
QUARN_DEFINE_MANAGED_TYPE(BadVirtual)
{
    builder.Name("Broken", "BadVirtual").VTable(&kOneSlot);
    // Slot b is the second entry of TwoSlots, one past the single slot in this class's table.
    builder.Virtual("B", &TwoSlots::b);
}

TEST_F(ManagedRuntime_Metadata, RegistrationMistakesRefuseTheAssemblyWithTheReason)
{
    struct Case
    {
        const char* assembly;
        mr::AssemblyRegistrationFunction registration;
        const char* message;
    };
    // Each row pairs one mistake with the exact text to be logged. The last one needs the main
    // test assembly loaded beforehand, because List<Item*> is only a duplicate once that assembly
    // has registered it.
    const Case cases[] = {
        {"BrokenAttribute.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<LooseAttribute>(); },
         "Managed class Broken.LooseAttribute cannot be registered: an attribute follows no field or method"},
        {"BrokenTable.dll",
         [](mr::AssemblyBuilder& assembly) {
             assembly.Add<SmallTableBase>();
             assembly.Add<SmallTableDerived>();
         },
         "The function table of managed class Broken.SmallTableDerived is smaller than its base's."},
        {"BrokenSlot.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<BadVirtual>(); },
         "Method 'B' of managed class Broken.BadVirtual names a slot outside its function table."},
        {"BrokenInstance.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<List<Item*>>(); },
         "Managed class System.Collections.Generic.List`1 is registered twice"},
    };
    for (const Case& c : cases)
    {
        // Registering does not report the mistake. The description is judged when the image is
        // loaded, so the null result and the message are both checked after ImageLoad.
        mr::RegisterAssembly(c.assembly, c.registration);
        // A fresh capture for each row, so a message logged for an earlier assembly cannot satisfy
        // a later check.
        LogCapture log;
        EXPECT_EQ(nullptr, mr::ImageLoad(c.assembly)) << c.assembly;
        EXPECT_TRUE(log.Contains(c.message)) << c.assembly << ": " << (log.Messages().empty() ? "" : log.Messages()[0]);
    }
    // Nothing of a refused assembly stays.
    EXPECT_EQ(nullptr, mr::ClassOf<SmallTableBase>());
    EXPECT_EQ(nullptr, mr::ClassOf<LooseAttribute>());
    // Refusing the duplicate must not take away the instance that was registered first.
    EXPECT_NE(nullptr, mr::ClassOf<List<Item*>>());
}
