/*
 * Checks what happens when serialized data moves between live objects: a write to a byte vector
 * and back, a direct copy, and a walk over the objects that references lead to. The small classes
 * defined here decide in their Transfer methods which fields take part in which kind of pass. Item
 * and ScriptLike also record the callbacks they receive, so a test can see how a copy finished and
 * not just which values arrived. The fixture registers the classes and builds the registry's
 * ranges before a test body creates objects.
 */
#include "Runtime/Serialize/SerializedCopy.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Serialize/ReferenceCollector.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace copytest
{
enum : int32_t
{
    kItemClassID = 1010,
    kOtherItemClassID = 1011,
    kScriptLikeClassID = 1012,
};

// Carries the kinds of field the tests need: a number, a string, an array, strong and weak
// references and a list of strong ones. journal and remapVisits stay out of Transfer, so they
// describe this instance alone and a copy can't overwrite them.
class Item : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(Item, Object, kItemClassID)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    Item(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode), values(label) {}
    static void RegisterClass() { RegisterObjectClass<Item>(false); }

    void CheckConsistency() override { journal.push_back("CheckConsistency"); }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { journal.push_back("AwakeFromLoad " + std::to_string(mode)); }

    int32_t count = 0;
    SmallString label;
    dynamic_array<float> values;
    PPtr<Object> strong;
    PPtr<Object> weak;
    std::vector<PPtr<Object>> strongList;
    // Must not travel with a copy.
    int32_t identity = 0;

    int remapVisits = 0;
    std::vector<std::string> journal;
};

template<class TransferFunction>
void Item::Transfer(TransferFunction& transfer)
{
    // Settled at compile time for each transfer type. CollectReferencedObjects runs such a pass,
    // so the counter tells how often it entered this object.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        ++remapVisits;
    transfer.Transfer(count, "count");
    transfer.Transfer(label, "label");
    transfer.Transfer(values, "values");
    // The mask marks a reference as one to follow. The weak field goes without it, which is the
    // only difference between the two here.
    transfer.Transfer(strong, "strong", kStrongPPtrMask);
    transfer.Transfer(weak, "weak");
    transfer.Transfer(strongList, "strongList", kStrongPPtrMask);
    // A copy leaves the destination's identity as it was, while a plain write to a vector carries
    // the field. Reader and writer must take the same branch, or the reader would look for four
    // bytes that were not written.
    if (!transfer.IsSerializingForCopy())
        transfer.Transfer(identity, "identity");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(Item)

class OtherItem : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(OtherItem, Object, kOtherItemClassID)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    OtherItem(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<OtherItem>(false); }
    int32_t count = 0;
};

template<class TransferFunction>
void OtherItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(count, "count");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(OtherItem)

// Like a script component: which fields it has depends on the instance.
class ScriptLike : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(ScriptLike, Object, kScriptLikeClassID)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    ScriptLike(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<ScriptLike>(false); }
    bool HasVariableLayout() const override { return true; }

    bool hasSpeed = false;
    int32_t health = 0;
    float speed = 0;
    int awakes = 0;
    void AwakeFromLoad(AwakeFromLoadMode mode) override { ++awakes; }
};

template<class TransferFunction>
void ScriptLike::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(health, "health");
    // hasSpeed is not transferred itself, so a destination must have it set before the data
    // arrives. With it the object is health and speed, eight bytes; without it health alone, four.
    if (hasSpeed)
        transfer.Transfer(speed, "speed");
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(ScriptLike)

class Serialize_SerializedCopy : public basetest::ObjectCoreTest
{
protected:
    void SetUp() override
    {
        basetest::ObjectCoreTest::SetUp();
        Item::RegisterClass();
        OtherItem::RegisterClass();
        ScriptLike::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
    }
};

TEST_F(Serialize_SerializedCopy, VectorRoundTripKeepsEveryField)
{
    Item* source = Create<Item>();
    source->count = 7;
    source->label = "crate";
    source->values.push_back(1.5f);
    source->strong = PPtr<Object>::FromInstanceID(-77);
    source->identity = 99;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.push_back(0xAA);  // emptied first
    WriteObjectToVector(*source, bytes, kNoTransferOptions);

    Item* read = Create<Item>();
    ReadObjectFromVector(*read, bytes, kNoTransferOptions);
    EXPECT_EQ(7, read->count);
    EXPECT_EQ("crate", read->label);
    ASSERT_EQ(1u, read->values.size());
    EXPECT_EQ(1.5f, read->values[0]);
    EXPECT_EQ(-77, read->strong.GetInstanceID());
    EXPECT_EQ(99, read->identity);

    // Data that ends early is reported.
    bytes.resize_uninitialized(bytes.size() - 4);
    // identity is transferred last, so the four bytes cut off are exactly that field and the ones
    // before it are still complete.
    LogCapture log;
    ReadObjectFromVector(*read, bytes, kNoTransferOptions);
    EXPECT_EQ(1, log.Count("Error while reading serialized data."));
}

TEST_F(Serialize_SerializedCopy, CopyKeepsReferencesSkipsWhatMustNotBeCopiedAndAwakes)
{
    Item* target = Create<Item>();
    Item* source = Create<Item>();
    source->count = 3;
    source->label = "source";
    source->values.push_back(2.0f);
    source->values.push_back(4.0f);
    source->strong = PPtr<Object>(target);
    source->strongList.push_back(PPtr<Object>(target));
    source->identity = 1;
    Item* destination = Create<Item>();
    destination->identity = 2;

    LogCapture log;
    CopySerialized(*source, *destination);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(3, destination->count);
    EXPECT_EQ("source", destination->label);
    ASSERT_EQ(2u, destination->values.size());
    EXPECT_EQ(4.0f, destination->values[1]);
    EXPECT_EQ(target->GetInstanceID(), destination->strong.GetInstanceID());
    ASSERT_EQ(1u, destination->strongList.size());
    EXPECT_EQ(target->GetInstanceID(), destination->strongList[0].GetInstanceID());
    EXPECT_EQ(2, destination->identity);
    // The order matters: consistency is checked on the copied values before the object awakes, and
    // each callback runs once.
    EXPECT_EQ((std::vector<std::string>{"CheckConsistency", "AwakeFromLoad 0"}), destination->journal);
    EXPECT_TRUE(source->journal.empty());
}

TEST_F(Serialize_SerializedCopy, MismatchedTypesAreRefusedAndLeaveTheDestination)
{
    Item* source = Create<Item>();
    source->count = 5;
    OtherItem* other = Create<OtherItem>();
    other->count = 11;
    LogCapture log;
    CopySerialized(*source, *other);
    EXPECT_EQ(1, log.Count("Source and Destination Types do not match"));
    // Both classes begin with an int32_t count, so copying the bytes in spite of the mismatch
    // would have put 5 here.
    EXPECT_EQ(11, other->count);

    // Same class, but instances whose layouts differ.
    ScriptLike* withSpeed = Create<ScriptLike>();
    withSpeed->hasSpeed = true;
    withSpeed->health = 50;
    withSpeed->speed = 3;
    ScriptLike* without = Create<ScriptLike>();
    without->health = 10;
    log.Clear();
    CopySerialized(*withSpeed, *without);
    EXPECT_EQ(1, log.Count("Source and Destination Types do not match"));
    EXPECT_EQ(10, without->health);
    // A refused copy must not awake the destination either, as nothing was loaded into it.
    EXPECT_EQ(0, without->awakes);

    // Equal layouts copy.
    without->hasSpeed = true;
    log.Clear();
    CopySerialized(*withSpeed, *without);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(50, without->health);
    EXPECT_EQ(3.0f, without->speed);
    EXPECT_EQ(1, without->awakes);
}

TEST_F(Serialize_SerializedCopy, CollectionFollowsStrongReferencesOnceAndLoadsFileObjects)
{
    basetest::FakePersistentManager manager;
    // Declared after the manager, so it is destroyed first and does not outlive the manager it
    // points to.
    basetest::ScopedPersistentManager installed(&manager);

    Item* a = Create<Item>();
    Item* b = Create<Item>();
    Item* c = Create<Item>();
    Item* weakOnly = Create<Item>();
    // A file object that is not in memory yet: loaded when reached.
    const InstanceID fileID = 2468;
    Item* fromFile = static_cast<Item*>(
        ClassRegistry::CreateObject(kItemClassID, fileID, kMemBaseObject, ObjectCreationMode::CreateFromLoadingThread));
    ASSERT_NE(nullptr, fromFile);
    // Reaching ID 2468 makes the collection ask the manager, which hands over this prepared
    // object.
    manager.loadable[fileID] = fromFile;
    const InstanceID missing = 1357;

    a->strong = PPtr<Object>(b);
    a->weak = PPtr<Object>(weakOnly);
    b->strongList.push_back(PPtr<Object>(c));
    b->strongList.push_back(PPtr<Object>::FromInstanceID(fileID));
    b->strongList.push_back(PPtr<Object>::FromInstanceID(missing));
    c->strong = PPtr<Object>(a);  // a cycle back to the start
    weakOnly->strong = PPtr<Object>(c);

    std::set<InstanceID> collected;
    CollectReferencedObjects(*a, collected);
    // b comes from a; c and the file object come from b's list. weakOnly is left out because only
    // a weak field names it, and 1357 because nothing can be loaded for it.
    EXPECT_EQ((std::set<InstanceID>{a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID(), fileID}),
              collected);
    // One visit each although c leads back to a: an ID already collected is not entered again,
    // which is what ends the cycle.
    EXPECT_EQ(1, a->remapVisits);
    EXPECT_EQ(1, b->remapVisits);
    EXPECT_EQ(1, c->remapVisits);
    EXPECT_EQ(1, fromFile->remapVisits);
    EXPECT_EQ(0, weakOnly->remapVisits);
    // Requests follow the order of b's list, and the objects already in memory cause none.
    EXPECT_EQ((std::vector<InstanceID>{fileID, missing}), manager.loadRequests);
    // Nothing is rewritten.
    EXPECT_EQ(fileID, b->strongList[1].GetInstanceID());

    // A weak reference is neither added nor followed, even to a live object.
    IDCollectorFunctor collector(collected);
    EXPECT_EQ(weakOnly->GetInstanceID(), collector.GenerateInstanceID(weakOnly->GetInstanceID(), 0x1));
    EXPECT_EQ(0u, collected.count(weakOnly->GetInstanceID()));

    // fromFile was created by hand under a file ID, so the test has to destroy it itself.
    DestroyUnregisteredObject(fromFile);
}
}  // namespace copytest
