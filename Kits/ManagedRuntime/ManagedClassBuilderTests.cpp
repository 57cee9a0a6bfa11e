#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <iterator>
#include <set>
#include <string>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/Testing/ManagedRuntimeTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

// Test classes, described with the registration form every managed class uses.
QUARN_DEFINE_MANAGED_TYPE(TestNode)
{
    builder.Name("Tests", "Node").Attributes(kTypeAttrPublic);
    builder.Field("next", &TestNode::next, kFieldAttrPublic);
    builder.Field("payload", &TestNode::payload, kFieldAttrPublic);
    builder.Field("value", &TestNode::value, kFieldAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(TestEngineObject)
{
    builder.Name("Tests", "EngineObject");
    builder.Field("m_CachedPtr", &TestEngineObject::cachedPtr);
    builder.Field("reference", &TestEngineObject::reference);
}

QUARN_DEFINE_MANAGED_TYPE(TestEngineDerived)
{
    builder.Name("Tests", "EngineDerived").Base<TestEngineObject>();
    builder.Field("children", &TestEngineDerived::children);
}

QUARN_DEFINE_MANAGED_TYPE(TestPair)
{
    builder.Name("Tests", "Pair");
    builder.Field("first", &TestPair::first);
    builder.Field("number", &TestPair::number);
    builder.Field("second", &TestPair::second);
}

QUARN_DEFINE_MANAGED_TYPE(TestPairHolder)
{
    builder.Name("Tests", "PairHolder");
    builder.Field("tag", &TestPairHolder::tag);
    builder.Field("pair", &TestPairHolder::pair);
}

QUARN_DEFINE_MANAGED_TYPE(TestColor)
{
    builder.Name("Tests", "Color");
}

namespace
{
std::mutex s_FinalizerMutex;
std::multiset<int32_t> s_FinalizedIds;
std::atomic<int> s_FinalizedCount{0};
std::atomic<bool> s_AllOnFinalizerThread{true};

void RecordFinalizer(int32_t id)
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    if (strcmp(name, "GC Finalizer") != 0)
        s_AllOnFinalizerThread = false;
    std::lock_guard<std::mutex> lock(s_FinalizerMutex);
    s_FinalizedIds.insert(id);
    ++s_FinalizedCount;
}

void FinalizeTestObject(ManagedObject* self)
{
    // As an engine wrapper's finalizer clears its native pointer, this one
    // writes the object it finalizes.
    TestFinalizable* finalizable = static_cast<TestFinalizable*>(self);
    RecordFinalizer(finalizable->id);
    finalizable->id = -1;
}

void FinalizeThrowing(ManagedObject* self)
{
    RecordFinalizer(static_cast<TestThrowingFinalizable*>(self)->id);
    mr::RaiseNamed("System", "InvalidOperationException", "finalizer failure");
}

void ConstructTestObject(ManagedObject* self)
{
    static_cast<TestConstructed*>(self)->constructedValue = 42;
}
}

void TestFinalizerLog::Reset()
{
    std::lock_guard<std::mutex> lock(s_FinalizerMutex);
    s_FinalizedIds.clear();
    s_FinalizedCount = 0;
    s_AllOnFinalizerThread = true;
}

int TestFinalizerLog::Count()
{
    return s_FinalizedCount;
}

bool TestFinalizerLog::AllOnFinalizerThread()
{
    return s_AllOnFinalizerThread;
}

bool TestFinalizerLog::SawId(int32_t id)
{
    std::lock_guard<std::mutex> lock(s_FinalizerMutex);
    return s_FinalizedIds.count(id) != 0;
}

int TestFinalizerLog::CountBetween(int32_t first, int32_t last)
{
    std::lock_guard<std::mutex> lock(s_FinalizerMutex);
    return static_cast<int>(std::distance(s_FinalizedIds.lower_bound(first), s_FinalizedIds.upper_bound(last)));
}

QUARN_DEFINE_MANAGED_TYPE(TestFinalizable)
{
    builder.Name("Tests", "Finalizable").Finalizer(&FinalizeTestObject);
    builder.Field("id", &TestFinalizable::id);
}

QUARN_DEFINE_MANAGED_TYPE(TestThrowingFinalizable)
{
    builder.Name("Tests", "ThrowingFinalizable").Finalizer(&FinalizeThrowing);
    builder.Field("id", &TestThrowingFinalizable::id);
}

QUARN_DEFINE_MANAGED_TYPE(TestInheritedFinalizable)
{
    builder.Name("Tests", "InheritedFinalizable").Base<TestFinalizable>();
}

QUARN_DEFINE_MANAGED_TYPE(TestStaticsOwner)
{
    builder.Name("Tests", "StaticsOwner").Statics<TestStatics>();
    builder.StaticField("s_Instance", &TestStatics::instance);
    builder.StaticField("s_Count", &TestStatics::count);
    builder.StaticField("s_Node", &TestStatics::node);
}

QUARN_DEFINE_MANAGED_TYPE(TestConstructed)
{
    builder.Name("Tests", "Constructed").Constructor(&ConstructTestObject);
    builder.Field("constructedValue", &TestConstructed::constructedValue);
}

QUARN_DEFINE_MANAGED_TYPE(TestPointerFreeValue)
{
    builder.Name("Tests", "PointerFreeValue");
    builder.Field("a", &TestPointerFreeValue::a);
    builder.Field("b", &TestPointerFreeValue::b);
}

namespace
{
// Deliberately in reverse dependency order: bases and field types may come later.
void RegisterTestAssembly(mr::AssemblyBuilder& assembly)
{
    assembly.Add<TestEngineDerived>();
    assembly.Add<TestEngineObject>();
    assembly.Add<TestPairHolder>();
    assembly.Add<TestPair>();
    assembly.Add<TestNode>();
    assembly.Add<TestColor>();
    assembly.Add<TestFinalizable>();
    assembly.Add<TestThrowingFinalizable>();
    assembly.Add<TestInheritedFinalizable>();
    assembly.Add<TestStaticsOwner>();
    assembly.Add<TestConstructed>();
    assembly.Add<TestPointerFreeValue>();
}
}

bool EnsureManagedRuntimeForTests()
{
    static const bool ready = [] {
        const std::string folder = ::testing::TempDir();
        const char* argv[] = {"ManagedRuntimeTests", "-batchmode"};
        if (!mr::RuntimeStart(folder.c_str(), folder.c_str(), 2, argv))
            return false;
        mr::RegisterAssembly("ManagedRuntimeTests.dll", &RegisterTestAssembly);
        return mr::ImageLoad("ManagedRuntimeTests.dll") != nullptr;
    }();
    return ready;
}

// --- Tests of the registration form and the class queries ---

namespace
{
class ManagedRuntime_Class : public ManagedRuntimeFixture {};

ManagedClass* CoreClass(const char* nameSpace, const char* name)
{
    return mr::ImageFindClass(mr::CoreLibraryImage(), nameSpace, name);
}
}

TEST_F(ManagedRuntime_Class, CoreLibraryIsFoundByNameAndHoldsTheClassesNativeCodeRaises)
{
    ASSERT_NE(nullptr, mr::CoreLibraryImage());
    EXPECT_STREQ("mscorlib.dll", mr::ImageGetName(mr::CoreLibraryImage()));
    EXPECT_EQ(mr::CoreLibraryImage(), mr::ImageLoad("mscorlib"));
    EXPECT_EQ(mr::CoreLibraryImage(), mr::ImageFind("mscorlib.dll"));
    EXPECT_EQ(nullptr, mr::ImageLoad("NoSuchAssembly"));

    const char* const exceptionClasses[][2] = {
        {"System", "NullReferenceException"}, {"System", "ArgumentException"}, {"System", "ArgumentNullException"},
        {"System", "InvalidOperationException"}, {"System", "InvalidCastException"}, {"System", "IndexOutOfRangeException"},
        {"System", "MissingMethodException"}, {"System.Security", "SecurityException"}, {"System", "ArrayTypeMismatchException"},
        {"System", "OverflowException"}, {"System", "OutOfMemoryException"},
    };
    ManagedClass* exceptionBase = CoreClass("System", "Exception");
    for (const auto& name : exceptionClasses)
    {
        ManagedClass* klass = CoreClass(name[0], name[1]);
        ASSERT_NE(nullptr, klass) << name[0] << "." << name[1];
        EXPECT_TRUE(mr::ClassDerivesFrom(klass, exceptionBase)) << name[1];
    }
    EXPECT_TRUE(mr::ClassDerivesFrom(CoreClass("System", "ArgumentNullException"), CoreClass("System", "ArgumentException")));
    EXPECT_EQ(nullptr, CoreClass("System", "Security.SecurityException"));

    // The classes the scripting bridge compares field types with.
    ManagedClass* arrayList = CoreClass("System.Collections", "ArrayList");
    ManagedClass* hashtable = CoreClass("System.Collections", "Hashtable");
    ManagedClass* dateTime = CoreClass("System", "DateTime");
    ASSERT_NE(nullptr, arrayList);
    ASSERT_NE(nullptr, hashtable);
    ASSERT_NE(nullptr, dateTime);
    EXPECT_TRUE(mr::ClassIsSubclassOf(arrayList, CoreClass("System.Collections", "IList")));
    EXPECT_TRUE(mr::ClassIsSubclassOf(hashtable, CoreClass("System.Collections", "IDictionary")));
    EXPECT_FALSE(mr::ClassIsValueType(arrayList));
    EXPECT_TRUE(mr::ClassIsValueType(dateTime));
    EXPECT_EQ(8, mr::ClassElementSize(dateTime));

    ManagedClass* object = CoreClass("System", "Object");
    EXPECT_EQ(mr::ClassOf<ManagedObject>(), object);
    EXPECT_EQ(nullptr, object->parent);
    EXPECT_EQ(kManagedTypeObject, object->byvalType.kind);
    EXPECT_EQ(kManagedTypeString, mr::ClassOf<ManagedString>()->byvalType.kind);
    EXPECT_NE(0u, mr::ClassOf<ManagedString>()->flags & kClassPointerFree);
}

TEST_F(ManagedRuntime_Class, ElementSizesFollowTheKindOfEachClass)
{
    struct Case
    {
        ManagedClass* klass;
        int32_t size;
    };
    const Case cases[] = {
        {mr::ClassOf<void>(), 0},       {mr::ClassOf<Bool>(), 1},          {mr::ClassOf<uint8_t>(), 1},
        {mr::ClassOf<int8_t>(), 1},     {mr::ClassOf<char16_t>(), 2},      {mr::ClassOf<int16_t>(), 2},
        {mr::ClassOf<int32_t>(), 4},    {mr::ClassOf<float>(), 4},         {mr::ClassOf<int64_t>(), 8},
        {mr::ClassOf<double>(), 8},     {mr::ClassOf<void*>(), 8},         {mr::ClassOf<ManagedString>(), 8},
        {mr::ClassOf<ManagedObject>(), 8}, {mr::ClassOf<TestNode>(), 8},   {mr::ClassOf<TestColor>(), 4},
        {mr::ClassOf<TestPair>(), static_cast<int32_t>(sizeof(TestPair))},
        {mr::ArrayClassOf(mr::ClassOf<int32_t>()), 8},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(nullptr, c.klass);
        EXPECT_EQ(c.size, mr::ClassElementSize(c.klass)) << c.klass->name;
        EXPECT_EQ(c.size, c.klass->valueSize) << c.klass->name;
    }
    EXPECT_EQ(static_cast<int32_t>(sizeof(TestPair)), mr::ArrayClassOf(mr::ClassOf<TestPair>())->arrayElementSize);

    // Boxed values keep their value after the two-word header.
    EXPECT_EQ(16u + 4u, mr::ClassOf<int32_t>()->instanceSize);
    EXPECT_EQ(16u + 1u, mr::ClassOf<Bool>()->instanceSize);
    EXPECT_EQ(mr::ClassOf<int32_t>(), mr::ClassOf<TestColor>()->elementClass);
    EXPECT_TRUE(mr::ClassIsEnum(mr::ClassOf<TestColor>()));
    EXPECT_EQ(mr::ClassOf<System::Enum>(), mr::ClassOf<TestColor>()->parent);
    EXPECT_EQ(mr::ClassOf<System::ValueType>(), mr::ClassOf<TestPair>()->parent);
}

TEST_F(ManagedRuntime_Class, ReferenceOffsetsComeFromTheFieldTypesBaseFirst)
{
    ManagedClass* node = mr::ClassOf<TestNode>();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(sizeof(TestNode), node->instanceSize);
    ASSERT_EQ(2u, node->referenceCount);
    EXPECT_EQ(16u, node->referenceOffsets[0]); // next, right after the header
    EXPECT_EQ(24u, node->referenceOffsets[1]);

    ManagedClass* derived = mr::ClassOf<TestEngineDerived>();
    EXPECT_EQ(mr::ClassOf<TestEngineObject>(), derived->parent);
    ASSERT_EQ(2u, derived->referenceCount);
    EXPECT_EQ(24u, derived->referenceOffsets[0]); // inherited "reference"
    EXPECT_EQ(32u, derived->referenceOffsets[1]); // own "children"

    // A value type lists its references at their boxed offsets; a class
    // embedding it lists them inside its own layout.
    ManagedClass* pair = mr::ClassOf<TestPair>();
    ASSERT_EQ(2u, pair->referenceCount);
    EXPECT_EQ(16u + 0u, pair->referenceOffsets[0]);
    EXPECT_EQ(16u + 16u, pair->referenceOffsets[1]);
    EXPECT_EQ(0u, pair->flags & kClassPointerFree);
    ManagedClass* holder = mr::ClassOf<TestPairHolder>();
    ASSERT_EQ(2u, holder->referenceCount);
    EXPECT_EQ(24u, holder->referenceOffsets[0]);
    EXPECT_EQ(40u, holder->referenceOffsets[1]);

    EXPECT_NE(0u, mr::ClassOf<TestPointerFreeValue>()->flags & kClassPointerFree);
    EXPECT_NE(0u, mr::ArrayClassOf(mr::ClassOf<TestPointerFreeValue>())->flags & kClassPointerFree);
    EXPECT_EQ(0u, mr::ArrayClassOf(mr::ClassOf<TestPair>())->flags & kClassPointerFree);

    ManagedClass* owner = mr::ClassOf<TestStaticsOwner>();
    ASSERT_NE(nullptr, owner->staticData);
    EXPECT_EQ(sizeof(TestStatics), owner->staticSize);
    ASSERT_EQ(2u, owner->staticReferenceCount);
    EXPECT_EQ(0u, owner->staticReferenceOffsets[0]);
    EXPECT_EQ(16u, owner->staticReferenceOffsets[1]);
}

TEST_F(ManagedRuntime_Class, SubclassTestsCoverBasesInterfacesTheRootAndArrays)
{
    ManagedClass* object = mr::ClassOf<ManagedObject>();
    ManagedClass* engineObject = mr::ClassOf<TestEngineObject>();
    ManagedClass* derived = mr::ClassOf<TestEngineDerived>();
    ManagedClass* disposable = mr::ClassOf<System::IDisposable>();

    EXPECT_TRUE(mr::ClassDerivesFrom(derived, engineObject));
    EXPECT_TRUE(mr::ClassDerivesFrom(derived, derived));
    EXPECT_FALSE(mr::ClassDerivesFrom(engineObject, derived));
    EXPECT_TRUE(mr::ClassIsSubclassOf(disposable, object)); // interfaces too
    EXPECT_TRUE(mr::ClassIsInterface(disposable));
    EXPECT_TRUE(mr::ClassIsAbstract(disposable));
    EXPECT_FALSE(mr::ClassIsSubclassOf(derived, disposable));

    ManagedClass* derivedArray = mr::ArrayClassOf(derived);
    ManagedClass* engineArray = mr::ArrayClassOf(engineObject);
    EXPECT_STREQ("EngineDerived[]", derivedArray->name);
    EXPECT_EQ(derivedArray, mr::ArrayClassOf(derived));
    EXPECT_EQ(derived, derivedArray->elementClass);
    EXPECT_EQ(mr::ClassOf<ManagedArray>(), derivedArray->parent);
    EXPECT_TRUE(mr::ClassIsAssignableFrom(engineArray, derivedArray));
    EXPECT_FALSE(mr::ClassIsAssignableFrom(derivedArray, engineArray));
    EXPECT_FALSE(mr::ClassIsAssignableFrom(mr::ArrayClassOf(mr::ClassOf<int64_t>()), mr::ArrayClassOf(mr::ClassOf<int32_t>())));
    EXPECT_STREQ("Int32[,]", mr::ArrayClassOf(mr::ClassOf<int32_t>(), 2)->name);
    EXPECT_EQ(nullptr, mr::ArrayClassOf(mr::ClassOf<void>()));

    char name[64];
    EXPECT_EQ(strlen("Tests.EngineDerived"), mr::ClassGetFullName(derived, name, sizeof(name)));
    EXPECT_STREQ("Tests.EngineDerived", name);
}

TEST_F(ManagedRuntime_Class, TypedHelpersAllocateCastAndConstruct)
{
    TestNode* node = mr::New<TestNode>();
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(mr::ClassOf<TestNode>(), node->klass);
    EXPECT_EQ(node, mr::Cast<TestNode>(node));
    EXPECT_EQ(nullptr, mr::As<TestEngineObject>(node));

    ManagedObject* constructed = mr::ObjectNewConstructed(mr::ClassOf<TestConstructed>());
    EXPECT_EQ(42, static_cast<TestConstructed*>(constructed)->constructedValue);
}

namespace
{
struct Orphan : ManagedObject
{
    int32_t value;
};
struct OrphanChild : Orphan {};
struct Twice : ManagedObject {};
}
QUARN_DECLARE_MANAGED_TYPE(Orphan);
QUARN_DECLARE_MANAGED_TYPE(OrphanChild);
QUARN_DECLARE_MANAGED_TYPE(Twice);
QUARN_DEFINE_MANAGED_TYPE(Orphan)
{
    builder.Name("Broken", "Orphan");
}
QUARN_DEFINE_MANAGED_TYPE(OrphanChild)
{
    builder.Name("Broken", "OrphanChild").Base<Orphan>();
}
QUARN_DEFINE_MANAGED_TYPE(Twice)
{
    builder.Name("Broken", "Twice");
}

TEST_F(ManagedRuntime_Class, AnAssemblyWithBrokenRegistrationsIsRefusedWhole)
{
    if (mr::ImageFind("BrokenBase.dll") != nullptr)
        GTEST_SKIP() << "the repaired assembly stays loaded for the life of the process";
    // The base class lives in no loaded assembly.
    mr::RegisterAssembly("BrokenBase.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<OrphanChild>(); });
    {
        LogCapture log;
        EXPECT_EQ(nullptr, mr::ImageLoad("BrokenBase.dll"));
        EXPECT_TRUE(log.Contains("The base class of managed class Broken.OrphanChild is not registered."));
        EXPECT_TRUE(log.Contains("The managed assembly 'BrokenBase.dll' could not be loaded."));
    }
    EXPECT_EQ(nullptr, mr::ClassOf<OrphanChild>());
    EXPECT_EQ(nullptr, mr::ImageFind("BrokenBase.dll"));

    // One C++ type cannot stand for two classes.
    mr::RegisterAssembly("BrokenTwice.dll", [](mr::AssemblyBuilder& assembly) {
        assembly.Add<Twice>();
        assembly.Add<Twice>();
    });
    {
        LogCapture log;
        EXPECT_EQ(nullptr, mr::ImageLoad("BrokenTwice"));
        EXPECT_TRUE(log.Contains("Managed class Broken.Twice is registered twice"));
    }
    EXPECT_EQ(nullptr, mr::ClassOf<Twice>());

    // Fixed registrations load.
    mr::RegisterAssembly("BrokenBase.dll", [](mr::AssemblyBuilder& assembly) {
        assembly.Add<OrphanChild>();
        assembly.Add<Orphan>();
    });
    ManagedImage* image = mr::ImageLoad("BrokenBase.dll");
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(2, mr::ImageGetClassCount(image));
    EXPECT_EQ(mr::ClassOf<Orphan>(), mr::ClassOf<OrphanChild>()->parent);
    EXPECT_EQ(mr::ClassOf<OrphanChild>(), mr::ImageFindClass(image, "Broken", "OrphanChild"));
}
