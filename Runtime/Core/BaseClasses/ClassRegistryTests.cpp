/*
 * Checks the class registry from registration to object lookup: names, bases and flags,
 * derivation, numeric ranges, callback passes, and creating and finding instances. Tests that need
 * the real hierarchy fill a scoped registry from the player's class table; the duplicate and
 * callback tests use a scoped registry without that table and add IDs of their own, such as 500
 * and 600. Callbacks are plain function pointers that carry no state, so they report through one
 * shared vector. Expected results are written out as literals, so a change to the class table has
 * to be matched here.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace basetest;

namespace
{
// Gives gtest a std::vector to compare and print. Equality covers length and order, so a missing,
// extra or misplaced ID fails the test.
std::vector<int32_t> ToVector(const dynamic_array<int32_t>& ids)
{
    return std::vector<int32_t>(ids.begin(), ids.end());
}


// The player's classes as the engine describes them (names, bases, flags),
// registered and numbered in a registry of their own. The player's own
// registration functions register the same (see RegisterAllClassesTests.cpp).
class PlayerClasses : public ScopedRegistry
{
public:
    PlayerClasses()
    {
        size_t count = 0;
        const PlayerClassInfo* table = GetPlayerClassTable(count);
        // The row index is not a class ID. IDs have gaps (there is no class 7), so the ID is read
        // from the row.
        for (size_t i = 0; i < count; ++i)
            RegisterClassFromPlayerTable(table[i].classID);
        // Comes after the loop, so that callbacks run with the whole table registered.
        ClassRegistry::RunRegistrationCallbacks();
    }
};

class Core_ClassRegistry : public ObjectCoreTest
{
};

// Outlives the single test, hence the clear() at the start of both tests that use it.
std::vector<int> s_CallOrder;
// Each N gives a separate function, so the recorded number tells which slot of which class ran.
template<int N>
void RecordCall()
{
    s_CallOrder.push_back(N);
}

// Records 1, then adds class 900 while a registration pass is under way. The callback itself is
// registered under 17, so an ascending pass still has 900 ahead of it.
void RecordLateClass()
{
    s_CallOrder.push_back(1);
    RegisterClassCallbacks(900, &RecordCall<900>, nullptr, nullptr, nullptr);
}
}  // namespace

// Checks the total, then a sample of rows. IDs say nothing about depth in the hierarchy: Animator
// is 95 but derives from 320, and GameObject is 1 but derives from 18, so a base can have the
// higher ID.
TEST_F(Core_ClassRegistry, RegistersTheNinetySevenClassesWithNamesAndBases)
{
    PlayerClasses player;
    EXPECT_EQ(ClassRegistry::GetRegisteredClassCount(), 97u);

    struct Case
    {
        int32_t classID;
        const char* name;
        int32_t baseClassID;
        bool isAbstract;
    };
    const Case cases[] = {
        {0, "Object", 0, true},           {1, "GameObject", 18, false},
        {2, "Component", 18, false},       {4, "Transform", 2, false},
        {8, "Behaviour", 2, true},         {9, "GameManager", 0, true},
        {43, "Mesh", 130, false},          {89, "Cubemap", 28, false},
        {95, "Animator", 320, false},      {114, "MonoBehaviour", 8, false},
        {115, "MonoScript", 49, false},    {130, "NamedObject", 18, true},
        {224, "RectTransform", 4, false},  {233, "HingeJoint2D", 229, false},
        {303, "QuarnAnalyticsManager", 6, false}, {320, "DirectorPlayer", 8, true},
        {185, "ProceduralMaterial", 21, false},  {186, "ProceduralTexture", 27, false},
        {321, "SubstanceArchive", 130, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ClassRecord* record = ClassRegistry::FindClass(c.classID);
        // ASSERT rather than EXPECT, because the record is dereferenced next and a null would
        // crash the run instead of failing the test.
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, c.name);
        EXPECT_STREQ(ClassRegistry::ClassIDToName(c.classID), c.name);
        EXPECT_EQ(ClassRegistry::NameToClassID(c.name), c.classID);
        // The std::string overload has to agree with the const char* one.
        EXPECT_EQ(ClassRegistry::NameToClassID(std::string(c.name)), c.classID);
        EXPECT_EQ(ClassRegistry::GetBaseClassID(c.classID), c.baseClassID);
        EXPECT_EQ(record->isAbstract, c.isAbstract);
    }
    // GetBaseClassID(0) gives 0, the same answer as for an unknown ID. The null base pointer is
    // what marks Object as the root.
    EXPECT_EQ(ClassRegistry::FindClass(0)->base, nullptr);

    const std::vector<int32_t> flagged = {20,  23,  50,  54,  58,  59,  60,  61,  65,  108,
                                          114, 135, 137, 198, 199, 212, 222, 223, 224, 225, 233};
    std::vector<int32_t> withFlag;
    // Ascending IDs put withFlag in the same order as the literal list. The loop runs past the 327
    // entries of the range table, so an unexpected flagged class up to 400 shows up as well.
    for (int32_t id = 0; id <= 400; ++id)
    {
        const ClassRecord* record = ClassRegistry::FindClass(id);
        if (record != nullptr && record->registrationFlag)
            withFlag.push_back(id);
        if (record != nullptr)
        {
            // Registration leaves this flag down, even for classes whose registrationFlag is set;
            // SetClassFlag raises it.
            EXPECT_FALSE(record->runtimeFlag);
        }
    }
    EXPECT_EQ(withFlag, flagged);
}

TEST_F(Core_ClassRegistry, UnknownNamesAndIDsGiveTheDocumentedAnswers)
{
    PlayerClasses player;
    EXPECT_EQ(ClassRegistry::NameToClassID("NavMeshAreas"), -1);
    EXPECT_EQ(ClassRegistry::NameToClassID(""), -1);
    EXPECT_EQ(ClassRegistry::NameToClassID(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(ClassRegistry::NameToClassID("gameobject"), -1) << "names compare byte-wise";
    // 7 is a gap between registered IDs, 326 the last index of the 327-entry range table, and 2047
    // the largest value that fits 11 bits. The rest lie outside the ID space on either side.
    for (int32_t id : {7, 326, 2047, -1, INT_MIN, INT_MAX})
    {
        EXPECT_EQ(ClassRegistry::FindClass(id), nullptr) << id;
        EXPECT_STREQ(ClassRegistry::ClassIDToName(id), "") << id;
        // 0 is also Object's ID, so this result alone does not tell a caller whether the class
        // exists.
        EXPECT_EQ(ClassRegistry::GetBaseClassID(id), 0) << id;
    }
}

TEST_F(Core_ClassRegistry, DerivedTestMatchesTheBaseChains)
{
    PlayerClasses player;
    struct Case
    {
        int32_t classID;
        int32_t baseClassID;
        bool derived;
    };
    // A registered class counts as derived from itself (1 from 1), and the relation runs one way:
    // 224 derives from 4, but not 4 from 224. An unregistered class does not even derive from
    // itself (7 from 7).
    const Case cases[] = {
        {1, 1, true},     {0, 0, true},    {1, 0, true},     {0, 1, false},  {224, 4, true},
        {224, 2, true},   {224, 18, true}, {4, 224, false},  {114, 8, true}, {20, 2, true},
        {43, 130, true},  {2, 130, false}, {89, 27, true},   {27, 89, false}, {104, 9, true},
        // Out of range or unregistered: derived from nothing, nothing derives from them.
        {-1, 0, false},   {0, -1, false},  {327, 0, false},  {5000, 0, false}, {INT_MAX, 0, false},
        {INT_MIN, 0, false}, {7, 0, false}, {0, 7, false},   {7, 7, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassRegistry::IsDerivedFrom(c.classID, c.baseClassID), c.derived)
            << c.classID << " from " << c.baseClassID;

    // Against an independent answer: walking up every pair's base chain.
    for (int32_t a = 0; a < kClassIDSpace; ++a)
    {
        const ClassRecord* record = ClassRegistry::FindClass(a);
        for (int32_t b = 0; b < kClassIDSpace; ++b)
        {
            bool expected = false;
            // Both IDs must be registered before the walk can give true; otherwise the expected
            // answer stays false.
            if (record != nullptr && ClassRegistry::FindClass(b) != nullptr)
            {
                // Starts at the class itself, which makes a class derived from itself. For 224 the
                // walk visits 224, 4, 2, 18 and so on up to 0, whose base is null.
                for (const ClassRecord* walk = record; walk != nullptr; walk = walk->base)
                    expected = expected || walk->classID == b;
            }
            // ASSERT stops at the first wrong pair. The loops cover kClassIDSpace squared pairs,
            // and one broken range could otherwise print a flood of failures.
            ASSERT_EQ(ClassRegistry::IsDerivedFrom(a, b), expected) << a << " from " << b;
        }
    }
}

TEST_F(Core_ClassRegistry, RangeTableCoversTheClassIDSpace)
{
    PlayerClasses player;
    // One entry for each ID from 0 to 326, with or without a class behind it.
    EXPECT_EQ(ClassRegistry::GetDerivedRangeTableSize(), 327u);
    const DerivedRange object = ClassRegistry::GetDerivedRange(0);
    EXPECT_EQ(object.first, 0);
    EXPECT_EQ(object.count, 97) << "every registered class is in Object's subtree";
    // A count of 0 makes an empty range, so no class can fall inside it.
    const DerivedRange unregistered = ClassRegistry::GetDerivedRange(7);
    EXPECT_EQ(unregistered.first, INT_MIN);
    EXPECT_EQ(unregistered.count, 0);
    // Records carry their ranges too.
    const ClassRecord* transform = ClassRegistry::FindClass(4);
    // The record and the table hold the same range, and the two must not drift apart. The count
    // includes the class itself, which is why Transform with one derived class has 2.
    EXPECT_EQ(transform->derivedRange.first, ClassRegistry::GetDerivedRange(4).first);
    EXPECT_EQ(transform->derivedRange.count, 2) << "Transform and RectTransform";
}

TEST_F(Core_ClassRegistry, CollectsEveryConcreteComponentClassAscending)
{
    PlayerClasses player;
    dynamic_array<int32_t> concrete(kMemTempAlloc);
    // The start class takes part in the result: Component (2) is concrete and comes first.
    // Behaviour (8) and DirectorPlayer (320) are abstract and left out.
    ClassRegistry::CollectDerivedClassIDs(CLASS_Component, concrete, true);
    const std::vector<int32_t> expectedConcrete = {2,  4,   20,  23,  33,  50,  54,  58,  59,  60,  61,
                                                   65, 81,  82,  92,  95,  108, 114, 124, 131, 132, 135,
                                                   137, 148, 182, 198, 199, 212, 222, 223, 224, 225, 233};
    EXPECT_EQ(ToVector(concrete), expectedConcrete);

    dynamic_array<int32_t> all(kMemTempAlloc);
    // With the last argument false, abstract classes are kept, so 8 and 320 now appear. The order
    // is by class ID and not by hierarchy: 95 comes well before its base 320.
    ClassRegistry::CollectDerivedClassIDs(CLASS_Behaviour, all, false);
    const std::vector<int32_t> expectedBehaviours = {8,   20,  53,  58,  60,  61,  81,  82,  92,  95,  108, 114,
                                                     124, 131, 132, 133, 148, 180, 182, 223, 225, 229, 230, 233, 320};
    EXPECT_EQ(ToVector(all), expectedBehaviours);
}

TEST_F(Core_ClassRegistry, AbstractAndDescribedOnlyClassesCannotBeCreated)
{
    PlayerClasses player;
    InstanceIDMap* map = Object::GetInstanceIDMap();
    // Taken before the refused calls, so that an object left behind under a generated ID would be
    // noticed too, not just one under 4800.
    const size_t before = map->Size();
    EXPECT_EQ(ClassRegistry::CreateObject(CLASS_GameManager, 0, kMemBaseObject, ObjectCreationMode::CreateDefault),
              nullptr);
    // An explicit instance ID must not get round the refusal, nor leave an entry under that ID.
    EXPECT_EQ(ClassRegistry::CreateObject(CLASS_GameManager, 4800, kMemBaseObject, ObjectCreationMode::CreateDefault),
              nullptr);
    EXPECT_EQ(ClassRegistry::CreateObject(7, 0, kMemBaseObject, ObjectCreationMode::CreateDefault), nullptr);
    EXPECT_EQ(ClassRegistry::CreateObject(-3, 0, kMemBaseObject, ObjectCreationMode::CreateDefault), nullptr);
    EXPECT_EQ(map->Size(), before) << "a refused creation registers nothing";
    EXPECT_EQ(map->Find(4800), map->end());
}

TEST_F(Core_ClassRegistry, SetClassFlagMarksRegisteredClassesOnly)
{
    PlayerClasses player;
    ClassRegistry::SetClassFlag(CLASS_NetworkView);
    EXPECT_TRUE(ClassRegistry::FindClass(CLASS_NetworkView)->runtimeFlag);
    EXPECT_FALSE(ClassRegistry::FindClass(CLASS_Camera)->runtimeFlag);
    // Unknown and negative IDs are ignored, and setting the flag must not bring a record for 7
    // into being.
    ClassRegistry::SetClassFlag(7);
    ClassRegistry::SetClassFlag(-1);
    EXPECT_EQ(ClassRegistry::FindClass(7), nullptr);
}

TEST_F(Core_ClassRegistry, DuplicateTypeRegistrationReturnsTheFirstRecord)
{
    ScopedRegistry registry;
    // The registry hands back the caller's own record, so the records must outlive it. A plain
    // local declared after registry would be destroyed first.
    static ClassRecord first;
    static ClassRecord second;
    const ClassRecord* object = ClassRegistry::EnsureClassRegistered(CLASS_Object);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(ClassRegistry::RegisterClassType(600, &first, object, "First", 16, nullptr, false, true), &first);
    // The second call differs in record, name, size and both flags, so a partial overwrite of the
    // first registration would show in the checks below.
    EXPECT_EQ(ClassRegistry::RegisterClassType(600, &second, object, "Second", 32, nullptr, true, false), &first);
    EXPECT_STREQ(ClassRegistry::ClassIDToName(600), "First");
    EXPECT_EQ(ClassRegistry::NameToClassID("Second"), -1);
    // The last argument was true in the first call and false in the second; the first one stands.
    EXPECT_TRUE(first.registrationFlag);

    // IDs that do not fit an object's 11 class bits are refused.
    LogCapture log;
    // 11 bits hold 0 to 2047, so 2048 is the first ID too high.
    EXPECT_EQ(ClassRegistry::RegisterClassType(2048, &second, object, "TooHigh", 16, nullptr, false, false), nullptr);
    EXPECT_EQ(ClassRegistry::RegisterClassType(-1, &second, object, "Negative", 16, nullptr, false, false), nullptr);
    EXPECT_EQ(log.Count("invalid class ID"), 2);
    static ClassRecord orphanBase;
    // A null base is refused, and so is a record that exists but was never registered, as
    // orphanBase below.
    EXPECT_EQ(ClassRegistry::RegisterClassType(601, &second, nullptr, "NoBase", 16, nullptr, false, false), nullptr);
    EXPECT_EQ(ClassRegistry::RegisterClassType(602, &second, &orphanBase, "UnregisteredBase", 16, nullptr, false,
                                               false),
              nullptr);
    EXPECT_EQ(log.Count("has no registered base class"), 2);
    EXPECT_EQ(ClassRegistry::NameToClassID("TooHigh"), -1);
}

TEST_F(Core_ClassRegistry, DuplicateCallbacksLogOnceAndTheLaterSetWins)
{
    ScopedRegistry registry;
    s_CallOrder.clear();
    LogCapture log;
    // The callback slots are, in order: registration, post-registration, after graphics, clean-up.
    RegisterClassCallbacks(500, &RecordCall<1>, &RecordCall<11>, nullptr, nullptr);
    EXPECT_EQ(log.Count("ClassID"), 0);
    // Replaces the whole set and does not merge it. The post-registration slot is null here, so
    // RecordCall<11> must not run later.
    RegisterClassCallbacks(500, &RecordCall<2>, nullptr, nullptr, &RecordCall<22>);
    EXPECT_EQ(log.Count("ClassID: 500 is already registered. ClassID's have to be unique"), 1);
    // Checked before the out-of-range calls below, which log errors of their own.
    EXPECT_EQ(log.Types(), std::vector<LogType>{LogType_Error});

    ClassRegistry::RunRegistrationCallbacks();
    ClassRegistry::RunPostRegistrationCallbacks();
    ClassRegistry::RunCleanupCallbacks();
    // 2 comes from registration and 22 from clean-up; 1 or 11 would mean that part of the first
    // set survived.
    EXPECT_EQ(s_CallOrder, (std::vector<int>{2, 22}));

    // Out-of-range IDs are refused before they index the table.
    RegisterClassCallbacks(-5, &RecordCall<3>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(INT_MAX, &RecordCall<3>, nullptr, nullptr, nullptr);
    EXPECT_EQ(log.Count("ClassID: -5 is invalid"), 1);
    EXPECT_EQ(log.Count("is invalid"), 2);
}

TEST_F(Core_ClassRegistry, CallbacksRunInAscendingClassID)
{
    ScopedRegistry registry;
    s_CallOrder.clear();
    // The recorded number encodes the slot: 30 is registration, 130 post-registration, 230 after
    // graphics and 330 clean-up.
    RegisterClassCallbacks(30, &RecordCall<30>, &RecordCall<130>, &RecordCall<230>, &RecordCall<330>);
    RegisterClassCallbacks(5, &RecordCall<5>, &RecordCall<105>, nullptr, &RecordCall<305>);
    // A registration may record further classes; they run in the same pass.
    RegisterClassCallbacks(17, &RecordLateClass, nullptr, &RecordCall<217>, nullptr);

    ClassRegistry::RunRegistrationCallbacks();
    // 5 runs first, then 17 records 1 and adds 900, then 30, and last the new 900.
    EXPECT_EQ(s_CallOrder, (std::vector<int>{5, 1, 30, 900}));
    s_CallOrder.clear();
    ClassRegistry::RunPostRegistrationCallbacks();
    ClassRegistry::RunAfterGraphicsCallbacks();
    ClassRegistry::RunCleanupCallbacks();
    // Three passes follow one another, each ascending: 105 and 130, then 217 and 230, then 305 and
    // 330. Null slots are skipped, so 5 has no entry in the middle pass.
    EXPECT_EQ(s_CallOrder, (std::vector<int>{105, 130, 217, 230, 305, 330}));

    // The clean-up run freed the callback table.
    s_CallOrder.clear();
    ClassRegistry::RunCleanupCallbacks();
    ClassRegistry::RunPostRegistrationCallbacks();
    EXPECT_TRUE(s_CallOrder.empty());
}

// ---------------------------------------------------------------------------
// Creating and finding objects

TEST_F(Core_ClassRegistry, CreateObjectRegistersAsTheModeSays)
{
    struct Case
    {
        ObjectCreationMode mode;
        InstanceID id;
        bool registered;
        bool lockHeldByCaller;
    };
    // An explicit ID created from a loading thread stays unregistered. With ID 0 the object gets a
    // generated ID and is registered in all three modes.
    const Case cases[] = {
        {ObjectCreationMode::CreateDefault, 4900, true, false},
        {ObjectCreationMode::CreateFromLoadingThread, 4902, false, false},
        {ObjectCreationMode::CreateCallerLocked, 4904, true, true},
        {ObjectCreationMode::CreateDefault, 0, true, false},
        {ObjectCreationMode::CreateFromLoadingThread, 0, true, false},
        {ObjectCreationMode::CreateCallerLocked, 0, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " id " << c.id);
        // In the caller-locked mode the global object mutex has to be held around the creation,
        // and is released before the checks.
        if (c.lockHeldByCaller)
            LockGlobalObjectMutex();
        Object* object = Create<TestDerived>(c.id, c.mode);
        if (c.lockHeldByCaller)
            UnlockGlobalObjectMutex();
        ASSERT_NE(object, nullptr);
        // Generated IDs are negative and below -10, which keeps them apart from the positive IDs
        // passed in here.
        if (c.id != 0)
            EXPECT_EQ(object->GetInstanceID(), c.id);
        else
            EXPECT_LT(object->GetInstanceID(), -10);
        EXPECT_EQ(object->GetCachedClassID(), kTestDerivedClassID);
        EXPECT_EQ(object->GetMemoryLabel(), kMemBaseObject);
        EXPECT_EQ(IsRegistered(object->GetInstanceID()), c.registered);
        // An object that is not registered cannot be found through the instance map, so the test
        // has to destroy it through its pointer.
        if (!c.registered)
            DestroyUnregisteredObject(object);
    }
    EXPECT_EQ(Create<TestAbstract>(), nullptr);
}

TEST_F(Core_ClassRegistry, FindObjectsOfClassCollectsDerivedLiveObjects)
{
    TestBase* b1 = Create<TestBase>();
    TestOther* other = Create<TestOther>();
    // The derived object is created before b2 but has the higher ID, so sorting by ID can be told
    // from creation order.
    TestDerived* d1 = Create<TestDerived>(5002);
    TestBase* b2 = Create<TestBase>(5000);
    TestBase* unregistered = Create<TestBase>(5004, ObjectCreationMode::CreateFromLoadingThread);
    (void)other;

    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfClass(kTestBaseClassID, objects, true);
    // Sorted by instance ID: b1, then 5000, then 5002. The TestOther object and the unregistered
    // 5004 are left out.
    EXPECT_EQ(std::vector<Object*>(objects.begin(), objects.end()), (std::vector<Object*>{b1, b2, d1}));

    dynamic_array<InstanceID> ids(kMemTempAlloc);
    FindInstanceIDsOfClass(kTestDerivedClassID, ids, true);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), std::vector<InstanceID>{5002});

    // Without sorting the order is not promised, so a sorted copy is compared.
    dynamic_array<InstanceID> unsorted(kMemTempAlloc);
    FindInstanceIDsOfClass(kTestBaseClassID, unsorted, false);
    std::vector<InstanceID> sortedCopy(unsorted.begin(), unsorted.end());
    std::sort(sortedCopy.begin(), sortedCopy.end());
    EXPECT_EQ(sortedCopy, (std::vector<InstanceID>{b1->GetInstanceID(), 5000, 5002}));

    dynamic_array<Object*> none(kMemTempAlloc);
    // 9999 is beyond the 11-bit class IDs; the search must come back empty.
    FindObjectsOfClass(9999, none, true);
    EXPECT_EQ(none.size(), 0u);
    DestroyUnregisteredObject(unregistered);
}
