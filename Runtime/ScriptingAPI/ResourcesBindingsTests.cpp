// Resources and text assets from a script's side, on a file the data builder
// writes (a resource catalogue, a text asset holding a zero byte, a prefab)
// and reads back through the persistent manager: loading by path and type,
// a prefab's component, the built-in resource refusals, unloading, the
// request that loads again, and the text asset's text and bytes.
#include "Runtime/ScriptingAPI/ResourcesBindings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedMarshal.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Runtime/Serialize/Loading/PreloadManagerOperation.h"
#include "Runtime/Serialize/Loading/ResourceManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "ScriptingAPI/ManagedResources.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace qe = QuarnEngine;

namespace apitest
{
// A script whose one serialized field refers to an engine object.
struct HeldReferenceScript : QuarnEngine::MonoBehaviour
{
    // Written and read back with the component in the last test, which checks that it still points
    // to the text asset after loading.
    QuarnEngine::Object* target;
};
}  // namespace apitest

QUARN_DECLARE_MANAGED_TYPE(apitest::HeldReferenceScript);
QUARN_DEFINE_MANAGED_TYPE(apitest::HeldReferenceScript)
{
    builder.Name("ApiTests", "HeldReferenceScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    // Ties the name to the member's place in the struct; without this entry the runtime would not
    // know of the field.
    builder.Field("target", &apitest::HeldReferenceScript::target, kFieldAttrPublic);
}

// Puts the script class into the test assembly. The last test finds it again by namespace and
// name, so those strings must match the ones given to the type builder above.
void apitest::AddResourcesTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<HeldReferenceScript>();
}

using apitest::MessageOf;
using apitest::RaisedBy;

namespace
{
// Six bytes: 'a', 'b', zero, 'c', 'd' and 0xff. The zero shows where the text ends, and the bytes
// behind it, the last one not valid UTF-8, show that the byte array is not cut or converted.
const char kNotes[] = "ab\0cd\xff";
// Takes off the literal's own terminating zero: 7 - 1 = 6. strlen would stop at the inner zero and
// give 2.
const size_t kNotesSize = sizeof(kNotes) - 1;

// Gives each test a fresh file and a catalogue read from it. Path IDs in the file are fixed: 1 the
// catalogue, 2 the text asset, 3 the prefab's game object, 4 its transform. The tests name objects
// by these numbers through IDInFile.
class ScriptingAPI_Resources : public apitest::ScriptingAPITest
{
protected:
    // Order matters: the classes are registered before the derived ranges are built, and the
    // persistent manager exists before the path remap and the first IDInFile call. The objects are
    // then authored, written, destroyed and read back.
    void SetUp() override
    {
        apitest::ScriptingAPITest::SetUp();
        ResourceManager::RegisterClass();
        sceneloadtest::RegisterPlayerClassTree();
        ClassRegistry::BuildDerivedRanges();
        m_PersistentManager.Create();
        m_Folder = sceneloadtest::MakeFreshFolder("quarn-script-resources");
        ASSERT_FALSE(m_Folder.empty());
        // Lets the tests use the short name while the file lies in a fresh folder.
        GetPersistentManager().SetPathRemap(kPath, (m_Folder + "/resources.assets").c_str());

        // The authored objects, written and destroyed: only what is read
        // back stays.
        TextAsset* notes = Make<TextAsset>();
        notes->SetName("notes");
        notes->SetScriptText(kNotes, kNotesSize);
        Transform* root = MakeNode("Prefab");
        ResourceManager* catalogue = Make<ResourceManager>();
        catalogue->AddResource("Texts/Notes", PPtr<Object>(notes));
        catalogue->AddResource("prefabs/hero", PPtr<Object>(&root->GetGameObject()));
        SerializedFileBuilder builder;
        // The catalogue refers to objects added after it, here the text asset and the game object;
        // the references are resolved when the file is read.
        builder.AddObject(1, *catalogue);
        builder.AddObject(2, *notes);
        builder.AddObject(3, root->GetGameObject());
        builder.AddObject(4, *root);
        ASSERT_TRUE(builder.WriteToFile(m_Folder + "/resources.assets"));
        // Destroying the game object takes its transform along, so root is not deleted on its own.
        DestroyObjectWithChecks(&root->GetGameObject());
        DeleteObject(notes);
        DeleteObject(catalogue);

        // Dereferencing loads the catalogue from the file, as the authored one is gone. The
        // dynamic_cast gives null for a failed load and for an object of another class, so one
        // assertion covers both.
        ResourceManager* read = dynamic_cast<ResourceManager*>(DereferenceInstanceID(IDInFile(1)));
        ASSERT_NE(nullptr, read);
        // Resources.Load finds its catalogue through this slot, so the tests run on the one that
        // was read.
        GetManagerContext().SetManager(ManagerContext::kResourceManager, read);
    }

    // The catalogue leaves its manager slot before it is deleted, and the persistent manager
    // outlives the objects because IDInFile still needs it here.
    void TearDown() override
    {
        GetManagerContext().SetManager(ManagerContext::kResourceManager, nullptr);
        // Walks the path IDs downwards. A transform is passed over at 4 and goes with its game
        // object at 3; then the text asset and at last the catalogue are deleted. Objects that a
        // test never loaded or has unloaded are skipped.
        for (int64_t pathID = 4; pathID >= 1; --pathID)
        {
            Object* object = Object::IDToPointer(IDInFile(pathID));
            if (object == nullptr)
                continue;
            if (object->GetClassID() == CLASS_GameObject)
                DestroyObjectWithChecks(object);
            else if (object->GetClassID() != CLASS_Transform)
                DeleteObject(object);
        }
        apitest::ScriptingAPITest::TearDown();
        m_PersistentManager.Destroy();
        sceneloadtest::RemoveFolder(m_Folder);
    }

    // Gives the instance ID for a path ID whether or not the object is in memory, so a test can
    // pass it to IDToPointer to see if the object is live.
    static InstanceID IDInFile(int64_t pathID) { return GetPersistentManager().GetInstanceIDFromPath(kPath, pathID); }
    static ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }
    template<class T>
    static System::Type* TypeOf()
    {
        return quarnapi::TypeOf<T>();
    }

    static constexpr const char* kPath = "resources.assets";
    std::string m_Folder;

private:
    sceneloadtest::OwnPersistentManager m_PersistentManager;
};
}  // namespace

TEST_F(ScriptingAPI_Resources, PathsAreFoldedAndTheFirstEntryOfTheTypeIsLoaded)
{
    // Folded to "texts/notes" before the lookup: the backslash and the capitals both have to go.
    qe::Object* notes = qe::Resources::Load(Text("TEXTS\\Notes"), TypeOf<qe::TextAsset>());
    ASSERT_NE(nullptr, notes);
    EXPECT_EQ(mr::ClassOf<qe::TextAsset>(), notes->klass);
    EXPECT_EQ(IDInFile(2), notes->GetInstanceIdentifier());
    // The same wrapper whatever the spelling or the (base) type asked for.
    EXPECT_EQ(notes, qe::Resources::Load(Text("texts/notes")));
    EXPECT_EQ(notes, qe::Resources::Load<qe::TextAsset>(Text("Texts/Notes")));
    // Wrong type, unknown path: null without a message.
    LogCapture log;
    // The text asset's wrapper is not a game object and its native class is not one either, so no
    // component search follows and the loop runs out.
    EXPECT_EQ(nullptr, qe::Resources::Load(Text("texts/notes"), TypeOf<qe::GameObject>()));
    EXPECT_EQ(nullptr, qe::Resources::Load(Text("texts/missing")));
    EXPECT_TRUE(log.Messages().empty());
    // The type is checked before the path, so a path that exists does not help.
    ManagedObject* raised = RaisedBy([&] { qe::Resources::Load(Text("texts/notes"), nullptr); });
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(raised));
    EXPECT_EQ("(null)", MessageOf(raised));
}

// The same entry answers both requests. For a game object the prefab's own wrapper fits; for a
// transform it does not, and the component search on the prefab finds the object with path ID 4.
TEST_F(ScriptingAPI_Resources, APrefabPathWithAComponentTypeGivesTheRootsComponent)
{
    qe::Object* prefab = qe::Resources::Load(Text("Prefabs/Hero"), TypeOf<qe::GameObject>());
    ASSERT_NE(nullptr, prefab);
    EXPECT_EQ(IDInFile(3), prefab->GetInstanceIdentifier());
    qe::Transform* transform = qe::Resources::Load<qe::Transform>(Text("Prefabs/Hero"));
    ASSERT_NE(nullptr, transform);
    EXPECT_EQ(IDInFile(4), transform->GetInstanceIdentifier());
    // The component's game object is the very wrapper the first load gave, not a second one for
    // the same native object.
    EXPECT_EQ(prefab, transform->get_gameObject());
}

TEST_F(ScriptingAPI_Resources, TextStopsAtTheZeroByteAndBytesKeepEverything)
{
    qe::TextAsset* notes = qe::Resources::Load<qe::TextAsset>(Text("texts/notes"));
    ASSERT_NE(nullptr, notes);
    // Three ways to the same text: the getter, the class's own ToString and the runtime's general
    // string conversion, which has to reach that override.
    EXPECT_EQ("ab", mr::StringToUtf8(notes->get_text()));
    EXPECT_EQ("ab", mr::StringToUtf8(notes->ToString()));
    EXPECT_EQ("ab", mr::StringToUtf8(mr::ObjectToString(notes)));
    ManagedArrayOf<uint8_t>* bytes = notes->get_bytes();
    ASSERT_NE(nullptr, bytes);
    // All 6 bytes arrive, where the text above had 2 characters.
    ASSERT_EQ(static_cast<int32_t>(kNotesSize), bytes->length);
    EXPECT_EQ(0, std::memcmp(bytes->Data(), kNotes, kNotesSize));
}

TEST_F(ScriptingAPI_Resources, MalformedTextBecomesReplacementCharacters)
{
    TextAsset* asset = Make<TextAsset>();
    // 0xc3 wants a continuation byte but meets '(', and 0xf0 opens a four-byte sequence that is
    // broken by 0x28, again '('. The literal is split before the last 'b', as a hex escape would
    // otherwise take that letter as another digit.
    const char bytes[] = "a\xc3(\xf0\x28\x8c\xbc" "b";
    asset->SetScriptText(bytes, sizeof(bytes) - 1);
    ManagedString* text = TextAssetGetText(WrapperOf(asset));
    ASSERT_NE(nullptr, text);
    ASSERT_GE(text->length, 2);
    EXPECT_EQ(u'a', text->Chars()[0]);
    EXPECT_EQ(u'b', text->Chars()[text->length - 1]);
    // How many replacement characters a broken sequence yields is left open; between the first and
    // last letters just U+FFFD and the intact '(' may appear.
    for (int32_t i = 1; i < text->length - 1; ++i)
        EXPECT_TRUE(text->Chars()[i] == u'\xfffd' || text->Chars()[i] == u'(') << i;
    // An empty asset: an empty string and an empty array.
    TextAsset* empty = Make<TextAsset>();
    EXPECT_EQ(0, TextAssetGetText(WrapperOf(empty))->length);
    EXPECT_EQ(0, TextAssetGetBytes(WrapperOf(empty))->length);
    // The native function is called directly, since the null target has to reach its own check.
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(RaisedBy([] { TextAssetGetText(nullptr); })));
}

TEST_F(ScriptingAPI_Resources, BuiltinResourcesRefuseAMissingTypeOrPath)
{
    struct Case
    {
        System::Type* type;
        const char* path;
        const char* exceptionClass;
        const char* message;
    };
    // Each row has one thing wrong: a null type beside a usable path, then an empty path beside a
    // usable type. The exception therefore shows which of the two checks raised it.
    const Case cases[] = {
        {nullptr, "Arial.ttf", "NullReferenceException", "(null)"},
        {TypeOf<qe::TextAsset>(), "", "ArgumentException", "Invalid path"},
    };
    for (const Case& c : cases)
    {
        ManagedObject* raised = RaisedBy([&] { qe::Resources::GetBuiltinResource(c.type, Text(c.path)); });
        EXPECT_EQ(c.exceptionClass, apitest::ClassNameOf(raised)) << c.path;
        EXPECT_EQ(c.message, MessageOf(raised)) << c.path;
    }
    // A script class has no built-in resources.
    EXPECT_EQ(nullptr, qe::Resources::GetBuiltinResource(TypeOf<apitest::TestScript>(), Text("Arial.ttf")));
}

// Four refused or empty calls give three messages: the run-time game object fails the persistence
// test, the prefab and its transform fail the class test, and null returns before either. After
// that a single text asset is unloaded and loaded again.
TEST_F(ScriptingAPI_Resources, UnloadingTakesSingleAssetsOnlyAndTheyLoadAgain)
{
    LogCapture log;
    GameObject* runtime = MakeGameObject("Made at run time");
    qe::Resources::UnloadAsset(static_cast<qe::Object*>(WrapperOf(runtime)));
    qe::Object* prefab = qe::Resources::Load(Text("prefabs/hero"), TypeOf<qe::GameObject>());
    qe::Resources::UnloadAsset(prefab);
    qe::Resources::UnloadAsset(qe::Resources::Load<qe::Transform>(Text("prefabs/hero")));
    qe::Resources::UnloadAsset(nullptr);
    EXPECT_EQ((std::vector<std::string>{"UnloadAsset can only be used on assets;",
                                        "UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                                        "Components or AssetBundles",
                                        "UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
                                        "Components or AssetBundles"}),
              log.Messages());
    ASSERT_EQ(3u, log.Entries().size());
    // The refused prefab must still be in memory.
    EXPECT_NE(nullptr, Object::IDToPointer(IDInFile(3)));

    // The request keeps its path and type and loads again when asked.
    qe::ResourceRequest* request = static_cast<qe::ResourceRequest*>(apitest::KeepForProcess(mr::New<qe::ResourceRequest>()));
    request->m_Path = Text("texts/notes");
    request->m_Type = TypeOf<qe::TextAsset>();
    qe::Object* notes = request->get_asset();
    ASSERT_NE(nullptr, notes);
    qe::Resources::UnloadAsset(notes);
    // The native object is gone at once, without waiting for a collection.
    EXPECT_EQ(nullptr, Object::IDToPointer(IDInFile(2)));
    // The managed wrapper itself still exists, but it converts to false once its native object is
    // gone.
    EXPECT_FALSE(qe::Object::op_Implicit(notes).IsTrue());
    // The request looks the path up again instead of keeping its earlier result. The ID is the
    // same because it belongs to the place in the file.
    qe::Object* again = request->get_asset();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(IDInFile(2), again->GetInstanceIdentifier());
    EXPECT_EQ("ab", mr::StringToUtf8(static_cast<qe::TextAsset*>(again)->get_text()));
}

TEST_F(ScriptingAPI_Resources, ARequestCannotBeMarshalled)
{
    qe::ResourceRequest* request = static_cast<qe::ResourceRequest*>(apitest::KeepForProcess(mr::New<qe::ResourceRequest>()));
    request->m_Path = Text("texts/notes");
    // Sixteen bytes beyond the reported size leave the marshaller some room in the buffer.
    std::vector<unsigned char> native(mr::MarshalNativeSize(mr::ClassOf<qe::ResourceRequest>()) + 16);
    // m_Type is never set on this request, yet the message names it: the field's declared type is
    // refused, whatever it holds.
    ManagedObject* raised = RaisedBy([&] { mr::MarshalToNative(mr::ClassOf<qe::ResourceRequest>(), request, native.data()); });
    EXPECT_EQ("MarshalDirectiveException", apitest::ClassNameOf(raised));
    EXPECT_EQ("Cannot marshal field 'm_Type' of type 'ResourceRequest': Reference type field marshaling is not supported.",
              MessageOf(raised));
}

TEST_F(ScriptingAPI_Resources, CollectingUnusedAssetsIsAnOperationOfTheLoadingQueue)
{
    ASSERT_NE(nullptr, qe::Resources::Load(Text("texts/notes")));
    // This call just queues the operation, so isDone is false until the loading queue is run to
    // its end below.
    qe::AsyncOperation* collection = qe::Resources::UnloadUnusedAssets();
    ASSERT_NE(nullptr, collection);
    EXPECT_EQ(mr::ClassOf<qe::AsyncOperation>(), collection->klass);
    EXPECT_FALSE(collection->get_isDone().IsTrue());
    GetPreloadManager().CompleteAllBlocking();
    EXPECT_TRUE(collection->get_isDone().IsTrue());
    EXPECT_EQ(1.0f, collection->get_progress());
    // Nothing but the catalogue refers to the text asset: it went, and loads
    // again from its file.
    EXPECT_EQ(nullptr, Object::IDToPointer(IDInFile(2)));
    qe::Object* again = qe::Resources::Load(Text("texts/notes"));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(IDInFile(2), again->GetInstanceIdentifier());
    // Run by hand so that the wrapper lets go of its operation now, before the queue is stopped,
    // and not at some later garbage collection.
    collection->klass->finalizer(collection);
    GetPreloadManager().Stop();
}

// A collection of unused assets queued and run to its end, its console
// report taken.
void CollectUnusedAssets(bool includeManagedReferences)
{
    // The operation is made directly, without a script wrapper, so the reference held here has to
    // be released at the end.
    UnloadUnusedAssetsOperation* collection = CreateUnloadUnusedAssetsOperation(includeManagedReferences);
    // Captured around the run so that the report does not mix with the test's own output.
    testing::internal::CaptureStdout();
    GetPreloadManager().CompleteAllBlocking();
    testing::internal::GetCapturedStdout();
    collection->Release();
}

TEST_F(ScriptingAPI_Resources, AnAssetTheManagedHeapHoldsOutlivesTheCollectionUntilLetGo)
{
    // A script keeps the loaded text asset in an array it holds, or by a
    // handle of its own (besides the one its native object holds): the
    // collection with managed references keeps the asset; let go, it goes.
    // The collection without managed references takes it while it is held.
    struct Holder
    {
        const char* name;
        bool inArray;
        bool includeManagedReferences;
        bool kept;
    };
    // The first two rows collect with managed references and expect the asset to stay; the third
    // holds it by a handle as the second does but leaves those references out, and expects it to
    // go.
    for (const Holder holder : {Holder{"an array element", true, true, true}, Holder{"a handle", false, true, true},
                                Holder{"a handle, references left out", false, false, false}})
    {
        SCOPED_TRACE(holder.name);
        // Each round starts with a load, because the round before ended with the asset collected.
        qe::Object* notes = qe::Resources::Load(Text("texts/notes"));
        ASSERT_NE(nullptr, notes);
        uint32_t handle = 0;
        if (holder.inArray)
        {
            ManagedArray* array = mr::ArrayNew(mr::ClassOf<qe::Object>(), 3);
            // The asset sits in the last of three elements and the handle holds the array, not the
            // asset: the collection has to look through the array to find it.
            mr::ArraySetReference(array, 2, notes);
            handle = mr::GCHandleNewStrong(array);
        }
        else
            handle = mr::GCHandleNewStrong(notes);
        // Drops the local reference, leaving the handle as what is meant to hold the asset.
        notes = nullptr;
        CollectUnusedAssets(holder.includeManagedReferences);
        EXPECT_EQ(holder.kept, Object::IDToPointer(IDInFile(2)) != nullptr);
        mr::GCHandleFree(handle);
        // With the handle freed, the same kind of collection that kept the asset now takes it. In
        // the third row it is already gone and has to stay so.
        CollectUnusedAssets(true);
        EXPECT_EQ(nullptr, Object::IDToPointer(IDInFile(2)));
    }
    GetPreloadManager().Stop();
}

TEST_F(ScriptingAPI_Resources, AScriptFieldReferringToAnObjectOfTheSameLoadReadsIt)
{
    // A prefab whose script refers to a text asset of its own file, its
    // script asset loaded first (as a player's are, with the managers'
    // assets): loaded on the main thread, the text asset is made by the same
    // load and read after the script component, and the field still holds it.
    MonoScript* script = Make<MonoScript>();
    script->Init("", "HeldReferenceScript", "ApiTests", apitest::kTestAssemblyName, false);
    // Resolves the names given to Init to the managed class; the component needs it to create its
    // instance.
    script->RebuildScriptCache();
    TextAsset* held = Make<TextAsset>();
    held->SetName("held");
    Transform* root = MakeNode("Holder", nullptr, false);
    MonoBehaviour* behaviour = Make<MonoBehaviour>();
    root->GetGameObject().AddComponentInternal(behaviour);
    behaviour->SetScript(script->GetInstanceID());
    // The managed object behind the component. Its field is set here, before writing, so the
    // reference to the text asset ends up in the file.
    auto* authored = static_cast<apitest::HeldReferenceScript*>(behaviour->GetInstance());
    ASSERT_NE(nullptr, authored);
    authored->target = static_cast<qe::Object*>(WrapperOf(held));
    SerializedFileBuilder builder;
    // The script first, as the data builder's files store it.
    builder.AddObject(1, *script);
    builder.AddObject(2, root->GetGameObject());
    builder.AddObject(3, *root);
    // The component is stored with a script type entry whose 1 is the path ID the script was added
    // under.
    builder.AddObject(4, *behaviour, builder.AddScriptType(0, 1));
    builder.AddObject(5, *held);
    const std::string path = m_Folder + "/holders.assets";
    ASSERT_TRUE(builder.WriteToFile(path));
    // The authored component and text asset have to go, so that the objects found later can only
    // come from the file.
    DestroyObjectWithChecks(&root->GetGameObject());
    DeleteObject(held);
    GetPersistentManager().SetPathRemap("holders.assets", path.c_str());

    auto idOf = [](int64_t pathID) { return GetPersistentManager().GetInstanceIDFromPath("holders.assets", pathID); };
    // Shows that the text asset is not in memory yet: a target found later was made by the load of
    // the game object.
    ASSERT_EQ(nullptr, Object::IDToPointer(idOf(5)));
    // Loads the script on its own first; the component read next needs it to make its managed
    // instance.
    ASSERT_NE(nullptr, dynamic_cast<MonoScript*>(DereferenceInstanceID(idOf(1))));
    GameObject* read = dynamic_cast<GameObject*>(DereferenceInstanceID(idOf(2)));
    ASSERT_NE(nullptr, read);
    // Looks the component up without loading it, so it has to have come in with the game object.
    MonoBehaviour* readBehaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(idOf(4)));
    ASSERT_NE(nullptr, readBehaviour);
    auto* holder = static_cast<apitest::HeldReferenceScript*>(readBehaviour->GetInstance());
    ASSERT_NE(nullptr, holder);
    ASSERT_NE(nullptr, holder->target);
    EXPECT_EQ(idOf(5), holder->target->GetInstanceIdentifier());
    EXPECT_EQ(mr::ClassOf<qe::TextAsset>(), holder->target->klass);
    // The game object goes first and takes the component with it; after that the text asset and
    // the script it referred to can be deleted.
    DestroyObjectWithChecks(read);
    for (int64_t pathID : {5, 1})
        if (Object* object = Object::IDToPointer(idOf(pathID)))
            DeleteObject(object);
}
