// Game objects, components and behaviours in their stored form: the type
// trees they describe, in-memory round trips and copies, the reference walks
// over the component list and the game-object link, and files written by the
// data builder that load into game objects with their components attached
// (or repaired, with the repair's message, when the stored list is damaged).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/BehaviourManager.h"
#include "Runtime/Core/GameObjects/CloneObject.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "Runtime/Serialize/ReferenceCollector.h"
#include "Runtime/Serialize/SerializeTestHelpers.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
// The IDs these two classes are registered under. The behaviour's ID is also what the tests expect
// in the class entry of a loaded component list.
enum : int32_t
{
    kStoredBehaviourClassID = 1490,
    kStoredAssetClassID = 1491,
};

// A behaviour in the per-frame update list while it is added; it stores
// nothing of its own, so what it stores is the behaviour part.
class StoredBehaviour : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(StoredBehaviour, Behaviour, kStoredBehaviourClassID)
public:
    // The list node is built with this behaviour and lives inside it, so it can be linked and
    // unlinked without a separate allocation.
    StoredBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}
    static void RegisterClass() { RegisterObjectClass<StoredBehaviour>(false); }

    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, 0); }
    void RemoveFromManager() override { m_Node.RemoveFromList(); }
    // Lets a test see whether AddToManager has run without a matching RemoveFromManager. An
    // enabled behaviour of an active game object is expected to be in the list after loading or
    // cloning, a disabled one is not.
    bool IsInUpdateList() const { return m_Node.IsInList(); }

private:
    BehaviourListNode m_Node;
};

// Something a damaged component list may point at that is no component.
class StoredAsset : public NamedObject
{
    QUARN_DECLARE_OBJECT_CLASS(StoredAsset, NamedObject, kStoredAssetClassID)
public:
    StoredAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<StoredAsset>(false); }
};

// One node of a type tree, flattened for comparison.
struct NodeRow
{
    int level;
    std::string type;
    std::string name;
    // The size in bytes, or -1 where it depends on the content, as for strings, arrays and
    // whatever contains them.
    int32_t byteSize;
    uint32_t metaFlags;

    bool operator==(const NodeRow& other) const
    {
        return level == other.level && type == other.type && name == other.name && byteSize == other.byteSize &&
               metaFlags == other.metaFlags;
    }
};

// Lets the test framework print rows that differ in readable form. The switch back to decimal
// matters because std::hex stays set on the stream and would change the level and size of the next
// row.
std::ostream& operator<<(std::ostream& out, const NodeRow& row)
{
    return out << row.level << " " << row.type << " " << row.name << " size " << row.byteSize << " flags 0x"
               << std::hex << row.metaFlags << std::dec;
}

std::vector<NodeRow> Rows(const TypeTree& tree)
{
    std::vector<NodeRow> rows;
    // Type and name are looked up as text, so two trees compare equal wherever their strings are
    // placed. The mask keeps the low 20 bits of the flags and drops the rest from the comparison;
    // 0x10041, for example, passes unchanged.
    for (const TypeTreeNode& node : tree.Nodes())
        rows.push_back(NodeRow{node.m_Level, tree.GetString(node.m_TypeStrOffset), tree.GetString(node.m_NameStrOffset),
                               node.m_ByteSize, node.m_MetaFlag & 0xFFFFFu});
    return rows;
}

// Answers one ID with another and all others with themselves, and records each question with its
// flags. The record shows which references a transfer offered, and the answer shows whether the
// transfer wrote it back.
class RemapOne : public GenerateIDFunctor
{
public:
    RemapOne(InstanceID from, InstanceID to) : m_From(from), m_To(to) {}
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags) override
    {
        seen.push_back(std::make_pair(id, metaFlags));
        return id == m_From ? m_To : id;
    }
    std::vector<std::pair<InstanceID, TransferMetaFlags>> seen;

private:
    InstanceID m_From;
    InstanceID m_To;
};

// The game-object classes with the real Transform, the behaviour managers,
// the message handler, a persistent manager of the test's own and a fresh
// folder for the files.
class Serialize_GameObjectTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        basetest::EnsureObjectCore();
        // The class tables are installed before the first class is registered, and the derived
        // ranges are built after the last one, so that they take in the two test classes as well.
        // Game objects and the persistent manager are not used before that.
        m_ClassTables.Install();
        m_GameObjectClasses.Register();
        Behaviour::RegisterClass();
        NamedObject::RegisterClass();
        StoredBehaviour::RegisterClass();
        StoredAsset::RegisterClass();
        ClassRegistry::BuildDerivedRanges();

        m_GameObjectClasses.Initialize();
        Behaviour::InitializeClass();
        GetMessageHandler().ResolveAll();

        m_PersistentManager.Create();

        m_Folder = sceneloadtest::MakeFreshFolder("quarn-gameobjects");
        ASSERT_FALSE(m_Folder.empty());
    }

    void TearDown() override
    {
        // Undoes SetUp from the end. The objects go first, while their classes, the managers and
        // the persistent manager are still there, and the class tables are restored only after the
        // last class has been cleaned up.
        DestroyAuthored();
        sceneloadtest::DestroyAllLoadedObjects();

        m_PersistentManager.Destroy();
        Behaviour::CleanupClass();
        m_GameObjectClasses.Cleanup();
        m_ClassTables.Restore();
        sceneloadtest::RemoveFolder(m_Folder);
    }

    template<class T>
    T* Author()
    {
        T* object = sceneloadtest::CreateDefaultObject<T>();
        EXPECT_NE(object, nullptr);
        // Keeps the instance ID and not the pointer. Everything made here is destroyed by
        // DestroyAuthored, so objects that come from a file or a clone must not be entered.
        m_Authored.push_back(object->GetInstanceID());
        return object;
    }

    // A named game object with a Transform and the behaviours (enabled as
    // given), made active when asked.
    GameObject* AuthorGameObject(const char* name, std::vector<bool> behavioursEnabled, bool active = true)
    {
        GameObject* go = Author<GameObject>();
        go->SetName(name);
        Transform* transform = Author<Transform>();
        transform->Reset();
        // The Transform goes in first and so has index 0, and the behaviours follow in the order
        // of their flags. With {false, true}, index 1 is the disabled behaviour and index 2 the
        // enabled one; the tests rely on these positions.
        go->AddComponentInternal(transform);
        for (bool enabled : behavioursEnabled)
        {
            StoredBehaviour* behaviour = Author<StoredBehaviour>();
            behaviour->SetEnabled(enabled);
            go->AddComponentInternal(behaviour);
        }
        // Comes last, so that the game object is complete when it becomes active.
        if (active)
            go->SetActive(true);
        return go;
    }

    // Adds the game object and its components at path IDs 1, 2, ...
    static void AddGameObject(SerializedFileBuilder& builder, GameObject& go)
    {
        builder.AddObject(1, go);
        // Component i gets path ID i + 2: the Transform is at 2 and the first behaviour at 3.
        // Tests that store the game object as raw bytes must put the components at these same IDs,
        // because the bytes already name them.
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
            builder.AddObject(static_cast<int64_t>(i) + 2, go.GetComponentAtIndex(i));
    }

    void Write(SerializedFileBuilder& builder, const std::string& name)
    {
        ASSERT_TRUE(builder.WriteToFile(PathOf(name)));
    }

    void DestroyAuthored() { sceneloadtest::DestroyAuthoredObjects(m_Authored); }

    std::string PathOf(const std::string& name) const { return m_Folder + "/" + name; }

    // Loads every object of the file and integrates it: as a scene does
    // (fresh IDs, not persistent) or as assets are loaded (persistent).
    // Returns the object at path ID 1.
    Object* Load(const std::string& name, bool asScene = true)
    {
        const std::string path = PathOf(name);
        if (asScene)
        {
            LoadProgress progress;
            dynamic_array<int64_t> pathIDs(kMemTempAlloc);
            dynamic_array<InstanceID> ids(kMemTempAlloc);
            // The empty list with a count of -1 asks for every object. The call fills both arrays
            // so that pathIDs[i] and ids[i] belong to the same object. Fresh IDs are handed out by
            // the load, so the object is found by searching for its path ID.
            EXPECT_EQ(GetPersistentManager().LoadFileObjects(path.c_str(), pathIDs, ids, -1,
                                                             kLoadFileObjectsWithFreshIDs, progress),
                      0);
            GetPersistentManager().IntegrateAllLoadedObjects();
            for (size_t i = 0; i < pathIDs.size(); ++i)
            {
                if (pathIDs[i] == 1)
                    return Object::IDToPointer(ids[i]);
            }
            return nullptr;
        }
        // Assets keep an ID that belongs to their place in the file, so it can be looked up by
        // path. This way of loading needs no separate integration call.
        EXPECT_EQ(GetPersistentManager().LoadWholeFile(path.c_str()), 0);
        return Object::IDToPointer(GetPersistentManager().GetInstanceIDFromPath(path.c_str(), 1));
    }

    // The stored bytes of the object at the path ID, as the builder writes
    // them.
    static std::vector<uint8_t> StoredBytes(SerializedFileBuilder& builder, int64_t pathID)
    {
        std::vector<uint8_t> file;
        // The placements are read after the file has been written, and their start counts from the
        // beginning of the whole file. The object's bytes are therefore the range from start to
        // start + size of that buffer.
        EXPECT_TRUE(builder.Write(file));
        for (const SerializedFileBuilder::ObjectPlacement& placement : builder.GetPlacements())
        {
            if (placement.pathID == pathID)
                return std::vector<uint8_t>(file.begin() + placement.start,
                                            file.begin() + placement.start + placement.size);
        }
        ADD_FAILURE() << "no object at path ID " << pathID;
        return {};
    }

    // Every component of the game object links back to it.
    static void ExpectBackLinks(GameObject& go)
    {
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
            EXPECT_EQ(go.GetComponentAtIndex(i).GetGameObjectPtr(), &go) << i;
    }

private:
    sceneloadtest::OwnClassTables m_ClassTables;
    sceneloadtest::GameObjectClasses m_GameObjectClasses;
    sceneloadtest::OwnPersistentManager m_PersistentManager;
    std::string m_Folder;
    std::vector<InstanceID> m_Authored;
};
}  // namespace

TEST_F(Serialize_GameObjectTransfer, TypeTreesNameEveryStoredFieldWithItsTypeAndFlags)
{
    GameObject* go = AuthorGameObject("go", {true});
    TypeTree tree;
    BuildObjectTypeTree(*go, tree, kNoTransferOptions);
    // The version that OldLayoutsMakePersistentGameObjectsActiveAfterReading sets to 3 to imitate
    // an older layout.
    EXPECT_EQ(tree.Nodes()[0].m_Version, 4);
    // Rows are in stored order, with children one level below their parent. The fixed sizes add
    // up: a pointer has 4 + 8 = 12 bytes, and a pair with its class ID 4 + 12 = 16. Changing a
    // field, its order or its flags changes the stored form and shows up here.
    const std::vector<NodeRow> gameObject = {
        {0, "GameObject", "Base", -1, 0x8000},
        {1, "vector", "m_Component", -1, 0x10041},
        {2, "Array", "Array", -1, 0x10041},
        {3, "int", "size", 4, 0x10041},
        {3, "pair", "data", 16, 0x10041},
        {4, "int", "first", 4, 0x10041},
        {4, "PPtr<Component>", "second", 12, 0x10041},
        {5, "int", "m_FileID", 4, 0x10041},
        {5, "SInt64", "m_PathID", 8, 0x10041},
        {1, "unsigned int", "m_Layer", 4, 0x0},
        {1, "string", "m_Name", -1, 0x8000},
        {2, "Array", "Array", -1, 0x4001},
        {3, "int", "size", 4, 0x1},
        {3, "char", "data", 1, 0x1},
        {1, "UInt16", "m_Tag", 2, 0x0},
        {1, "bool", "m_IsActive", 1, 0x0},
    };
    EXPECT_EQ(Rows(tree), gameObject);

    Component* plain = Author<Component>();
    // The same tree object is used again, so building has to replace the old nodes. Rows left over
    // from the game object would break the comparison.
    BuildObjectTypeTree(*plain, tree, kNoTransferOptions);
    const std::vector<NodeRow> component = {
        {0, "Component", "Base", 12, 0x0},
        {1, "PPtr<GameObject>", "m_GameObject", 12, 0x10041},
        {2, "int", "m_FileID", 4, 0x10041},
        {2, "SInt64", "m_PathID", 8, 0x10041},
    };
    EXPECT_EQ(Rows(tree), component);

    // A behaviour class without a routine of its own stores the behaviour
    // part under the behaviour's name.
    BuildObjectTypeTree(go->GetComponentAtIndex(1), tree, kNoTransferOptions);
    std::vector<NodeRow> behaviour = component;
    // The size is the link's 12 bytes plus the flag's single byte. It does not count the padding,
    // with which a stored behaviour takes 16 bytes.
    behaviour[0] = {0, "Behaviour", "Base", 13, 0x8000};
    behaviour.push_back({1, "UInt8", "m_Enabled", 1, 0x4101});
    EXPECT_EQ(Rows(tree), behaviour);

    // The Transform's link is the component part, first.
    BuildObjectTypeTree(go->GetComponentAtIndex(0), tree, kNoTransferOptions);
    const std::vector<NodeRow> transform = Rows(tree);
    // Guards the iterators below, which reach four rows into the list.
    ASSERT_GT(transform.size(), 4u);
    EXPECT_EQ(transform[0].type, "Transform");
    EXPECT_EQ(std::vector<NodeRow>(transform.begin() + 1, transform.begin() + 4),
              std::vector<NodeRow>(component.begin() + 1, component.end()));
}

TEST_F(Serialize_GameObjectTransfer, InMemoryRoundTripKeepsTheListAndCopiesLeaveLinksAlone)
{
    GameObject* go = AuthorGameObject("Hero", {false, true});
    go->SetLayer(5);
    go->SetTag(3);
    Component& transform = go->GetComponentAtIndex(0);
    StoredBehaviour& disabled = static_cast<StoredBehaviour&>(go->GetComponentAtIndex(1));

    // Pairs of (class, instance ID, path ID 0), then the plain fields.
    const std::vector<uint8_t> bytes = serializetest::WriteBytes(*go);
    // 67 bytes: the count, three entries of 16, the layer, the name as a length of 4 and four
    // characters, the tag and the active flag. The name needs no padding only because "Hero" has
    // four letters.
    ASSERT_EQ(bytes.size(), 4u + 3 * 16 + 4 + 8 + 2 + 1);
    int32_t word;
    std::memcpy(&word, bytes.data(), 4);
    EXPECT_EQ(word, 3);
    // Offset 24 skips the count (4), the whole first entry (16) and the class ID of the second
    // (4), and so lands on the second component's instance ID.
    std::memcpy(&word, bytes.data() + 4 + 16 + 4, 4);
    EXPECT_EQ(word, disabled.GetInstanceID());

    // Starts without components. The IDs in the bytes belong to objects that still exist, so
    // reading finds the very same components and makes no copies of them.
    GameObject* read = Author<GameObject>();
    const serializetest::ReadResult result = serializetest::ReadBytes<BinaryReadTransfer>(bytes, *read);
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.endPosition, bytes.size());
    ASSERT_EQ(read->GetComponentCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(&read->GetComponentAtIndex(i), &go->GetComponentAtIndex(i)) << i;
        EXPECT_EQ(read->GetComponentClassIDAtIndex(i), go->GetComponentClassIDAtIndex(i)) << i;
    }
    EXPECT_EQ(read->GetLayer(), 5u);
    EXPECT_EQ(read->GetTag(), 3u);
    EXPECT_STREQ(read->GetName(), "Hero");
    EXPECT_TRUE(read->IsSelfActive());
    // The read list borrows the original's components: drop it again.
    read->GetComponentContainerInternal().clear();

    // In-memory copies store neither the list nor the link.
    const std::vector<uint8_t> copy = serializetest::WriteBytes(*go, kSerializeForCopy);
    // 15 bytes are left once the count and the three entries are gone: layer, name, tag and active
    // flag.
    EXPECT_EQ(copy.size(), 4u + 8 + 2 + 1);
    EXPECT_EQ(serializetest::WriteBytes(static_cast<Transform&>(transform), kSerializeForCopy).size(), 40u);
    // The enabled byte and three bytes of padding, without the 12 bytes of the link. A plain
    // component has nothing but the link, so the next line expects no bytes at all.
    EXPECT_EQ(serializetest::WriteBytes(disabled, kSerializeForCopy).size(), 4u);
    EXPECT_EQ(serializetest::WriteBytes(*Author<Component>(), kSerializeForCopy).size(), 0u);

    // Differs from the source in name, layer and number of components. After the read the first
    // two must match the source, while the list must still hold this object's own two components.
    GameObject* other = AuthorGameObject("Other", {true});
    StoredBehaviour& otherBehaviour = static_cast<StoredBehaviour&>(other->GetComponentAtIndex(1));
    serializetest::ReadBytes<BinaryReadTransfer>(copy, *other, kSerializeForCopy);
    EXPECT_STREQ(other->GetName(), "Hero");
    EXPECT_EQ(other->GetLayer(), 5u);
    ASSERT_EQ(other->GetComponentCount(), 2u);
    EXPECT_EQ(&other->GetComponentAtIndex(1), &otherBehaviour);
    // The target starts enabled, so the flag has to come from the bytes. Its link must go on
    // naming its own game object, or a copied behaviour would belong to the source's.
    serializetest::ReadBytes<BinaryReadTransfer>(serializetest::WriteBytes(disabled, kSerializeForCopy), otherBehaviour,
                                                 kSerializeForCopy);
    EXPECT_FALSE(otherBehaviour.GetEnabled());
    EXPECT_EQ(otherBehaviour.GetGameObjectPtr(), other);

    // Behaviour: the link, then one byte and padding.
    std::vector<uint8_t> behaviourBytes = serializetest::WriteBytes(disabled);
    ASSERT_EQ(behaviourBytes.size(), 16u);
    EXPECT_EQ(behaviourBytes[12], 0);
    // The flag follows directly after the 12-byte link. Changing this one byte and reading the
    // result back shows that it alone decides the enabled state.
    behaviourBytes[12] = 1;
    serializetest::ReadBytes<BinaryReadTransfer>(behaviourBytes, disabled);
    EXPECT_TRUE(disabled.GetEnabled());
    EXPECT_EQ(disabled.GetGameObjectPtr(), go);
}

TEST_F(Serialize_GameObjectTransfer, ReferenceWalksFollowTheComponentListAndTheGameObjectLink)
{
    GameObject* go = AuthorGameObject("walked", {true});
    Component& transform = go->GetComponentAtIndex(0);
    Component& behaviour = go->GetComponentAtIndex(1);
    // Shares nothing with the walked game object, so neither its ID nor its Transform's may turn
    // up in the sets.
    GameObject* stranger = AuthorGameObject("stranger", {});

    std::set<InstanceID> fromGameObject;
    CollectReferencedObjects(*go, fromGameObject);
    EXPECT_EQ(fromGameObject, (std::set<InstanceID>{go->GetInstanceID(), transform.GetInstanceID(),
                                                    behaviour.GetInstanceID()}));
    std::set<InstanceID> fromBehaviour;
    CollectReferencedObjects(behaviour, fromBehaviour);
    // The behaviour refers only to its game object, and the rest is reached through that object's
    // list. The walk thus follows references of references and includes its starting point, which
    // gives the same set from either end.
    EXPECT_EQ(fromBehaviour, fromGameObject);

    // Every reference goes to the functor as a strong one; with write-back
    // the answers replace the pointers.
    Component& strangerTransform = stranger->GetComponentAtIndex(0);
    RemapOne functor(transform.GetInstanceID(), strangerTransform.GetInstanceID());
    ReferenceRemapTransfer remap(&functor, kNoTransferOptions, true);
    go->Transfer_ReferenceRemap(remap);
    // One call for each of the two list entries. A remap looks only at the object's own references
    // and does not go on into the components.
    ASSERT_EQ(functor.seen.size(), 2u);
    for (const auto& seen : functor.seen)
        EXPECT_EQ(seen.second, 0x10041u);
    EXPECT_EQ(&go->GetComponentAtIndex(0), &strangerTransform);
    EXPECT_EQ(&go->GetComponentAtIndex(1), &behaviour);
    // The list now holds the stranger's Transform, so two game objects claim it. The right one is
    // put back by hand before anything else uses or destroys these objects.
    go->GetComponentContainerInternal()[0].component = &transform;

    RemapOne toStranger(go->GetInstanceID(), stranger->GetInstanceID());
    ReferenceRemapTransfer linkRemap(&toStranger, kNoTransferOptions, true);
    behaviour.Transfer_ReferenceRemap(linkRemap);
    EXPECT_EQ(behaviour.GetGameObjectPtr(), stranger);
    // Undoes the remapped link, so that the behaviour and the list that holds it agree again.
    behaviour.SetGameObjectInternal(go);

    // In-memory copies remap nothing of the list or the link.
    RemapOne untouched(0, 0);
    ReferenceRemapTransfer copyRemap(&untouched, kSerializeForCopy, true);
    go->Transfer_ReferenceRemap(copyRemap);
    behaviour.Transfer_ReferenceRemap(copyRemap);
    EXPECT_TRUE(untouched.seen.empty());
}

TEST_F(Serialize_GameObjectTransfer, LoadedGameObjectsComeUpWithTheirComponentsInEveryStoredForm)
{
    struct Case
    {
        const char* file;
        bool bigEndian;
        bool typeTrees;
    };
    // Both byte orders, each with and without stored type trees. The same checks apply to all
    // four, so a field that is not swapped, or is matched wrongly through the tree, fails under
    // the case's name.
    const Case cases[] = {
        {"plain", false, false},
        {"typetrees", false, true},
        {"bigendian", true, false},
        {"bigendian-typetrees", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        {
            GameObject* go = AuthorGameObject("Hero", {false, true});
            go->SetLayer(7);
            go->SetTag(2);
            SerializedFileBuilder builder(kSerializedFileVersionCurrent, c.bigEndian);
            builder.SetWriteTypeTrees(c.typeTrees);
            AddGameObject(builder, *go);
            Write(builder, c.file);
        }
        // The originals are gone before the load, so whatever the checks find can only have come
        // from the file.
        DestroyAuthored();

        // Starts after the authoring, so the empty error list speaks for the load alone.
        LogCapture log;
        GameObject* go = dynamic_cast<GameObject*>(Load(c.file));
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(sceneloadtest::LoggedErrors(log), std::vector<std::string>{});
        EXPECT_STREQ(go->GetName(), "Hero");
        EXPECT_EQ(go->GetLayer(), 7u);
        EXPECT_EQ(go->GetTag(), 2u);
        EXPECT_TRUE(go->IsActive());
        ASSERT_EQ(go->GetComponentCount(), 3u);
        EXPECT_EQ(go->GetComponentClassIDAtIndex(0), CLASS_Transform);
        EXPECT_NE(dynamic_cast<Transform*>(&go->GetComponentAtIndex(0)), nullptr);
        // The file stores the list and the links separately, in different objects. Both have to
        // lead to the same loaded objects.
        ExpectBackLinks(*go);
        StoredBehaviour* disabled = dynamic_cast<StoredBehaviour*>(&go->GetComponentAtIndex(1));
        StoredBehaviour* enabled = dynamic_cast<StoredBehaviour*>(&go->GetComponentAtIndex(2));
        ASSERT_NE(disabled, nullptr);
        ASSERT_NE(enabled, nullptr);
        EXPECT_FALSE(disabled->GetEnabled());
        // The game object is active, so only the stored flag keeps this behaviour out of the
        // update list.
        EXPECT_FALSE(disabled->IsInUpdateList());
        EXPECT_TRUE(enabled->GetEnabled());
        EXPECT_TRUE(enabled->IsInUpdateList());
        // Removes the loaded game object before the next case authors and loads its own.
        DestroyObjectWithChecks(go);
    }
}

TEST_F(Serialize_GameObjectTransfer, OldLayoutsMakePersistentGameObjectsActiveAfterReading)
{
    struct Case
    {
        const char* file;
        int16_t storedVersion;
        bool asScene;
        bool expectSelfActive;
    };
    // The stored game object is inactive in all three cases. Only an old version together with a
    // persistent load makes it active; an old scene object and a current asset keep the stored
    // state.
    const Case cases[] = {
        {"v3-asset", 3, false, true},
        {"v3-scene", 3, true, false},
        {"v4-asset", 4, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        {
            // The last argument leaves the game object inactive, so an active one after loading
            // can only be the result of the version handling.
            GameObject* go = AuthorGameObject("old", {false}, false);
            SerializedFileBuilder current;
            AddGameObject(current, *go);
            // The first builder serves only to produce these bytes. The path IDs 2 and 3 inside
            // them are fixed from here on, so the second builder has to add the components at the
            // same places.
            const std::vector<uint8_t> bytes = StoredBytes(current, 1);
            // The same bytes under a tree of the stored version: another
            // layout than the running one, read field by field.
            TypeTree tree;
            BuildObjectTypeTree(*go, tree, kNoTransferOptions);
            // Only the version number in the tree changes. The bytes still have the current
            // layout, so a difference in the result comes from the version alone.
            tree.Nodes()[0].m_Version = c.storedVersion;
            SerializedFileBuilder builder;
            builder.SetWriteTypeTrees(true);
            builder.AddRawObject(1, CLASS_GameObject, bytes.data(), bytes.size(), &tree);
            // The components' links to it.
            builder.MapReference(go->GetInstanceID(), 0, 1);
            builder.AddObject(2, go->GetComponentAtIndex(0));
            builder.AddObject(3, go->GetComponentAtIndex(1));
            Write(builder, c.file);
        }
        DestroyAuthored();

        LogCapture log;
        GameObject* go = dynamic_cast<GameObject*>(Load(c.file, c.asScene));
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(sceneloadtest::LoggedErrors(log), std::vector<std::string>{});
        EXPECT_EQ(go->IsSelfActive(), c.expectSelfActive);
        EXPECT_EQ(go->IsPersistent(), !c.asScene);
        ASSERT_EQ(go->GetComponentCount(), 2u);
        EXPECT_EQ(go->GetComponentClassIDAtIndex(0), CLASS_Transform);
        ExpectBackLinks(*go);
        EXPECT_FALSE(static_cast<StoredBehaviour&>(go->GetComponentAtIndex(1)).GetEnabled());
        DestroyObjectWithChecks(go);
    }
}

TEST_F(Serialize_GameObjectTransfer, DuplicateEntryIsDroppedWithOneMessage)
{
    {
        GameObject* go = AuthorGameObject("twice", {true});
        dynamic_array<ComponentPair>& list = go->GetComponentContainerInternal();
        list.push_back(list[1]);
        SerializedFileBuilder builder;
        // The objects are added one by one because AddGameObject would go by the list, which now
        // has three entries, and add the behaviour a second time at path ID 4.
        builder.AddObject(1, *go);
        builder.AddObject(2, go->GetComponentAtIndex(0));
        builder.AddObject(3, go->GetComponentAtIndex(1));
        Write(builder, "twice");
        // Takes the second entry out again, so that the authored game object does not hold the
        // same behaviour twice when it is destroyed.
        list.erase(list.end() - 1);
    }
    DestroyAuthored();

    LogCapture log;
    GameObject* go = dynamic_cast<GameObject*>(Load("twice"));
    ASSERT_NE(go, nullptr);
    // The whole error list is compared, so the message must appear once and nothing else may be
    // logged.
    EXPECT_EQ(sceneloadtest::LoggedErrors(log), std::vector<std::string>{"Object GameObject (named 'twice') has multiple entries of the same "
                                                    "StoredBehaviour component. Removing it!"});
    ASSERT_EQ(go->GetComponentCount(), 2u);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(0), CLASS_Transform);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(1), kStoredBehaviourClassID);
    ExpectBackLinks(*go);
    // Dropping the second entry must not take the component itself out of the update list.
    EXPECT_TRUE(static_cast<StoredBehaviour&>(go->GetComponentAtIndex(1)).IsInUpdateList());
}

TEST_F(Serialize_GameObjectTransfer, GameObjectStoredWithoutTransformGetsOneFirst)
{
    {
        // Built by hand, since AuthorGameObject adds a Transform every time. The behaviour is
        // therefore component 0 here and is stored at path ID 2.
        GameObject* go = Author<GameObject>();
        go->SetName("bare");
        StoredBehaviour* behaviour = Author<StoredBehaviour>();
        go->AddComponentInternal(behaviour);
        go->SetActive(true);
        SerializedFileBuilder builder;
        AddGameObject(builder, *go);
        Write(builder, "bare");
    }
    DestroyAuthored();

    LogCapture log;
    GameObject* go = dynamic_cast<GameObject*>(Load("bare"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(sceneloadtest::LoggedErrors(log), std::vector<std::string>{"Transform component could not be found on game object. Adding one!"});
    ASSERT_EQ(go->GetComponentCount(), 2u);
    // The added Transform goes in front of the stored behaviour and not at the end, which moves
    // the behaviour from index 0 to 1.
    EXPECT_EQ(go->GetComponentClassIDAtIndex(0), CLASS_Transform);
    EXPECT_NE(dynamic_cast<Transform*>(&go->GetComponentAtIndex(0)), nullptr);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(1), kStoredBehaviourClassID);
    ExpectBackLinks(*go);
}

TEST_F(Serialize_GameObjectTransfer, DamagedListAndLayerAreRepairedWithTheirMessages)
{
    {
        GameObject* go = AuthorGameObject("damaged", {true});
        StoredAsset* asset = Author<StoredAsset>();
        SerializedFileBuilder current;
        AddGameObject(current, *go);
        // Edited as bytes, because the aim is a list that the builder would not write for a sound
        // game object.
        std::vector<uint8_t> bytes = StoredBytes(current, 1);
        // Entry 1 names the asset at path ID 4 instead of the behaviour; the
        // layer (after the two entries) is out of range.
        const int64_t assetPathID = 4;
        // Offset 28 skips the count (4), the first entry (16) and the second entry's class ID and
        // file ID (8). The class ID stays that of the behaviour, which is why the message below
        // names StoredBehaviour although the pointer leads to the asset.
        std::memcpy(bytes.data() + 4 + 16 + 8, &assetPathID, sizeof(assetPathID));
        const uint32_t layer = 40;
        // The layer follows the count and two entries of 16 bytes, at offset 36. The name comes
        // after it, so its length does not move this position.
        std::memcpy(bytes.data() + 4 + 2 * 16, &layer, sizeof(layer));
        SerializedFileBuilder builder;
        builder.AddRawObject(1, CLASS_GameObject, bytes.data(), bytes.size());
        builder.MapReference(go->GetInstanceID(), 0, 1);
        builder.AddObject(2, go->GetComponentAtIndex(0));
        // The behaviour is still stored although the list no longer names it. Its own link to the
        // game object is what lets the load find it again.
        builder.AddObject(3, go->GetComponentAtIndex(1));
        builder.AddObject(assetPathID, *asset);
        Write(builder, "damaged");
    }
    DestroyAuthored();

    LogCapture log;
    GameObject* go = dynamic_cast<GameObject*>(Load("damaged"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 1);
    EXPECT_EQ(go->GetLayer(), 0u);
    EXPECT_EQ(log.Count("Component StoredBehaviour could not be loaded when loading game object. Cleaning up!"), 1);
    // The behaviour still names the game object and is taken back in.
    EXPECT_EQ(log.Count("CheckConsistency: GameObject does not reference component StoredBehaviour. Fixing."), 1);
    // The three messages counted above and no others, so no repair sets off a further complaint.
    EXPECT_EQ(sceneloadtest::LoggedErrors(log).size(), 3u);
    // Two again: the entry with the asset was dropped and the behaviour was added back. The asset
    // must not end up in the list.
    ASSERT_EQ(go->GetComponentCount(), 2u);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(0), CLASS_Transform);
    EXPECT_EQ(go->GetComponentClassIDAtIndex(1), kStoredBehaviourClassID);
    ExpectBackLinks(*go);
}

TEST_F(Serialize_GameObjectTransfer, ClonesCarryTheEnabledFlagAndLinkToTheirCopies)
{
    GameObject* go = AuthorGameObject("original", {false, true});
    LogCapture log;
    // The source is never stored or loaded here. Cloning has to give the copies their own list and
    // links, since an in-memory copy transfers neither.
    GameObject* copy = dynamic_cast<GameObject*>(CloneObject(*go));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(sceneloadtest::LoggedErrors(log), std::vector<std::string>{});
    ASSERT_EQ(copy->GetComponentCount(), 3u);
    ExpectBackLinks(*copy);
    // The originals must still link to the original; a clone that moved a link would show up here.
    ExpectBackLinks(*go);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(&copy->GetComponentAtIndex(i), &go->GetComponentAtIndex(i)) << i;
    StoredBehaviour& disabled = static_cast<StoredBehaviour&>(copy->GetComponentAtIndex(1));
    StoredBehaviour& enabled = static_cast<StoredBehaviour&>(copy->GetComponentAtIndex(2));
    EXPECT_FALSE(disabled.GetEnabled());
    EXPECT_FALSE(disabled.IsInUpdateList());
    EXPECT_TRUE(enabled.GetEnabled());
    EXPECT_TRUE(enabled.IsInUpdateList());
    // The clone was not made through Author, so the test destroys it itself.
    DestroyObjectWithChecks(copy);
}

TEST_F(Serialize_GameObjectTransfer, HierarchiesLoadWhicheverOfParentAndChildTheFileHoldsFirst)
{
    // Game objects 0 (root), 1 (child of 0), 2 (child of 1), 3 (child of 0);
    // each case gives the game objects and their transforms path IDs, so a
    // child is read before its parent, after it, or made by a reference
    // before its own read. A root-only load lists the root's game object
    // alone: everything else is reached through references and read by the
    // rounds after the listed objects.
    struct Case
    {
        const char* file;
        bool bigEndian;
        bool asScene;
        bool rootOnly;
        int64_t gameObjectPaths[4];
        int64_t transformPaths[4];
    };
    // In the first case the root has the lowest path IDs, in the second the highest. The last two
    // cases reuse the numbers of the second, so they differ from it only in how the file is
    // loaded.
    const Case cases[] = {
        {"parents-first", false, true, false, {1, 3, 5, 7}, {2, 4, 6, 8}},
        {"children-first", false, true, false, {8, 6, 4, 2}, {7, 5, 3, 1}},
        {"transforms-apart", true, true, false, {1, 2, 3, 4}, {9, 7, 5, 6}},
        {"root-only", false, true, true, {8, 6, 4, 2}, {7, 5, 3, 1}},
        {"assets", false, false, false, {8, 6, 4, 2}, {7, 5, 3, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        {
            GameObject* gos[4];
            Transform* transforms[4];
            for (int i = 0; i < 4; ++i)
            {
                gos[i] = AuthorGameObject(("node" + std::to_string(i)).c_str(), {});
                transforms[i] = dynamic_cast<Transform*>(gos[i]->GetTransform());
                ASSERT_NE(transforms[i], nullptr);
            }
            // The parent's index for each node, -1 for the root. Attaching in index order puts
            // node 1 before node 3 under the root, and the checks at the end expect this order of
            // children.
            const int parents[4] = {-1, 0, 1, 0};
            for (int i = 1; i < 4; ++i)
                transforms[i]->SetParent(transforms[parents[i]], Transform::kLocalPositionStays);
            SerializedFileBuilder builder(kSerializedFileVersionCurrent, c.bigEndian);
            for (int i = 0; i < 4; ++i)
            {
                // Each object is added at the path IDs of the case, the game object and its
                // Transform separately, because AddGameObject would always number them from 1.
                builder.AddObject(c.gameObjectPaths[i], *gos[i]);
                builder.AddObject(c.transformPaths[i], *transforms[i]);
            }
            Write(builder, c.file);
        }
        DestroyAuthored();

        LogCapture log;
        const std::string path = PathOf(c.file);
        PersistentManager& persistent = GetPersistentManager();
        dynamic_array<int64_t> pathIDs(kMemTempAlloc);
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        if (c.asScene)
        {
            LoadProgress progress;
            // A list of one path ID with a count of 1 loads only that object. In the other scene
            // cases the list stays empty and the call fills it.
            if (c.rootOnly)
                pathIDs.push_back(c.gameObjectPaths[0]);
            ASSERT_EQ(persistent.LoadFileObjects(path.c_str(), pathIDs, ids, c.rootOnly ? 1 : -1,
                                                 kLoadFileObjectsWithFreshIDs, progress),
                      0);
            if (c.rootOnly)
            {
                // The fresh IDs of the others follow from the first one.
                ASSERT_EQ(ids.size(), 1u);
                // IDs are spaced by 2 per path ID, so the base follows from the one known pair. If
                // path ID 8 got 116, the base is 100, and the Transform at path ID 7 has ID 114.
                const InstanceID first = static_cast<InstanceID>(ids[0] - 2 * c.gameObjectPaths[0]);
                for (int64_t pathID : c.transformPaths)
                {
                    // Appended to both arrays together, so that the search further down finds
                    // these objects as if the load had listed them.
                    pathIDs.push_back(pathID);
                    ids.push_back(static_cast<InstanceID>(first + 2 * pathID));
                }
            }
            persistent.IntegrateAllLoadedObjects();
        }
        else
        {
            ASSERT_EQ(persistent.LoadWholeFile(path.c_str()), 0);
        }
        // Whichever way the file was loaded, no object may be left waiting for integration.
        EXPECT_EQ(persistent.GetLoadedObjectCount(), 0u);
        const auto transformAt = [&](int64_t pathID) -> Transform* {
            InstanceID id = kInstanceIDNone;
            // Assets are looked up by path. For them both arrays are empty, so the loop below does
            // nothing; scene objects are found only by the loop.
            if (!c.asScene)
                id = persistent.GetInstanceIDFromPath(path.c_str(), pathID);
            for (size_t i = 0; i < pathIDs.size(); ++i)
            {
                if (pathIDs[i] == pathID)
                    id = ids[i];
            }
            return dynamic_cast<Transform*>(Object::IDToPointer(id));
        };
        Transform* t[4];
        for (int i = 0; i < 4; ++i)
        {
            t[i] = transformAt(c.transformPaths[i]);
            ASSERT_NE(t[i], nullptr) << i;
            ASSERT_NE(t[i]->GetGameObjectPtr(), nullptr) << i;
            // The name comes from the game object and the index from the Transform's path ID.
            // Their agreement shows that each Transform was joined to its own game object.
            EXPECT_EQ(t[i]->GetGameObjectPtr()->GetName(), "node" + std::to_string(i));
        }
        EXPECT_EQ(sceneloadtest::LoggedErrors(log), std::vector<std::string>{});
        // Parent and child links are checked from both sides, because either end may have been
        // read first and had to wait for the other.
        EXPECT_EQ(t[0]->GetParent(), nullptr);
        ASSERT_EQ(t[0]->GetChildrenCount(), 2u);
        EXPECT_EQ(&t[0]->GetChild(0), t[1]);
        EXPECT_EQ(&t[0]->GetChild(1), t[3]);
        EXPECT_EQ(t[1]->GetParent(), t[0]);
        ASSERT_EQ(t[1]->GetChildrenCount(), 1u);
        EXPECT_EQ(&t[1]->GetChild(0), t[2]);
        EXPECT_EQ(t[2]->GetParent(), t[1]);
        EXPECT_EQ(t[2]->GetChildrenCount(), 0u);
        EXPECT_EQ(t[3]->GetParent(), t[0]);
        // One object per stored one: nothing was made twice for an ID.
        dynamic_array<InstanceID> transforms(kMemTempAlloc);
        FindInstanceIDsOfClass(CLASS_Transform, transforms, false);
        size_t loaded = 0;
        // Only positive IDs are counted, which are the ones the loaded objects have. An object
        // made once through a reference and again by its own read would raise the count above 4.
        for (InstanceID id : transforms)
            loaded += id > 0 ? 1 : 0;
        EXPECT_EQ(loaded, 4u);
        // The next case counts all Transforms again, so none from this one may remain.
        sceneloadtest::DestroyAllLoadedObjects();
    }
}
