// QuarnEngine.Object from a script's side: the managed rules over the native
// bodies, on game objects and transforms built in code, script components,
// script objects and an asset that the persistent manager can load.
#include "Runtime/ScriptingAPI/ObjectBindings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Serialize/Loading/SceneLoadTestSupport.h"
#include "ScriptingAPI/EngineObject.h"
#include "ScriptingAPI/QuarnException.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

QUARN_DEFINE_MANAGED_TYPE(apitest::TestScript)
{
    // The name given here is what ToString prints for such a script, as in "Hero (TestScript)";
    // the namespace is left out of that text.
    builder.Name("ApiTests", "TestScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(apitest::TestSettings)
{
    // Natively a MonoBehaviour like TestScript, but its managed base is ScriptableObject. The
    // finder test relies on that difference.
    builder.Name("ApiTests", "TestSettings").Base<QuarnEngine::ScriptableObject>().Attributes(kTypeAttrPublic);
}
QUARN_DEFINE_MANAGED_TYPE(apitest::TestHandle)
{
    // A concrete handle class, so that the pointer equality inherited from TrackedHandle can be
    // tested on real managed instances.
    builder.Name("ApiTests", "TestHandle").Base<QuarnEngine::TrackedHandle>().Attributes(kTypeAttrPublic);
}

namespace apitest
{
const char* const kTestAssemblyName = "ScriptingAPITests.dll";

// Puts the managed classes of several test suites into one assembly. The callback captures
// nothing, so it does not depend on when the runtime calls it.
void RegisterTestAssembly()
{
    mr::RegisterAssembly(kTestAssemblyName, [](mr::AssemblyBuilder& assembly) {
        assembly.Add<TestScript>();
        assembly.Add<TestSettings>();
        assembly.Add<TestHandle>();
        AddGameObjectTestClasses(assembly);
        AddWebRequestTestClasses(assembly);
        AddCoroutineTestClasses(assembly);
        AddCollision2DTestClasses(assembly);
        AddMouseEventsTestClasses(assembly);
        AddAudioFilterTestClasses(assembly);
        AddResourcesTestClasses(assembly);
        AddScriptFieldsLoadingTestClasses(assembly);
        AddPlayableTestClasses(assembly);
        AddGUIDispatchTestClasses(assembly);
        AddAndroidBridgeTestClasses(assembly);
        AddGameCenterTestClasses(assembly);
        AddUnhandledExceptionTestClasses(assembly);
    });
}
}  // namespace apitest

using apitest::RaisedBy;
namespace qe = QuarnEngine;
// Two types are called Object here: the native ::Object and the managed QuarnEngine::Object. This
// alias and the leading :: keep them apart.
typedef QuarnEngine::Object ManagedEngineObject;

namespace
{
class ScriptingAPI_Object : public apitest::ScriptingAPITest
{
protected:
    // The cast is valid because the wrapper of an engine object is of a managed class derived from
    // QuarnEngine::Object.
    static ManagedEngineObject* Managed(::Object* object) { return static_cast<ManagedEngineObject*>(WrapperOf(object)); }
    static std::string Text(ManagedString* text) { return mr::StringToUtf8(text); }
    template<class T>
    static System::Type* TypeOf()
    {
        return quarnapi::TypeOf<T>();
    }
    // Keeps the finder's order, so the callers can check sorting. A null array, which a finder
    // returns for a refused type, gives an empty list.
    static std::vector<InstanceID> IDsOf(ManagedArrayOf<ManagedEngineObject*>* found)
    {
        std::vector<InstanceID> ids;
        for (int32_t i = 0; found != nullptr && i < mr::ArrayLength(found); ++i)
            ids.push_back(found->Data()[i]->GetInstanceIdentifier());
        return ids;
    }
    static bool Contains(const std::vector<InstanceID>& ids, InstanceID id)
    {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
};
}  // namespace

TEST_F(ScriptingAPI_Object, ADestroyedObjectCountsAsNullYetStaysAReference)
{
    GameObject* hero = MakeGameObject("Hero");
    MonoBehaviour* script = AddScript(*MakeGameObject("Scripted"));
    MonoBehaviour* settings = MakeScriptObject("Settings");
    // The same rules are checked for a game object, a script component and a script object.
    for (::Object* native : std::vector<::Object*>{hero, script, settings})
    {
        SCOPED_TRACE(native->GetClassName());
        ManagedEngineObject* object = Managed(native);
        ASSERT_NE(nullptr, object);
        // Read while the object lives: after the destruction the native may not be touched and the
        // wrapper reports 0.
        const InstanceID id = native->GetInstanceID();
        EXPECT_TRUE(qe::Object::op_Implicit(object).IsTrue());
        EXPECT_FALSE(qe::Object::op_Equality(object, nullptr).IsTrue());
        EXPECT_TRUE(qe::Object::op_Inequality(nullptr, object).IsTrue());
        EXPECT_EQ(id, object->GetInstanceIdentifier());
        EXPECT_FALSE(object->Equals(mr::StringFromUtf8("x")).IsTrue());
        EXPECT_TRUE(object->Equals(object).IsTrue());
        EXPECT_TRUE(qe::Object::IsNativeObjectPresent(object).IsTrue());

        DestroyObjectWithChecks(native);
        // Confirms that the native is really gone, since the expectations after it would otherwise
        // test a live object.
        ASSERT_EQ(nullptr, ::Object::IDToPointer(id));
        EXPECT_NE(nullptr, object);  // (object)o == null stays false
        EXPECT_TRUE(qe::Object::op_Equality(object, nullptr).IsTrue());
        EXPECT_TRUE(qe::Object::op_Equality(nullptr, object).IsTrue());
        EXPECT_FALSE(qe::Object::op_Implicit(object).IsTrue());
        EXPECT_EQ(0, object->GetInstanceIdentifier());
        // An argument that is not an engine object is treated as null. The string therefore
        // differs from a live object but equals a destroyed one.
        EXPECT_TRUE(object->Equals(mr::StringFromUtf8("x")).IsTrue());
        EXPECT_TRUE(object->Equals(nullptr).IsTrue());
        EXPECT_FALSE(qe::Object::IsNativeObjectPresent(object).IsTrue());
        EXPECT_EQ("null", Text(object->ToString()));
    }
    // Two destroyed objects are still two objects.
    GameObject* first = MakeGameObject("First");
    GameObject* second = MakeGameObject("Second");
    // The wrappers are fetched before the destruction, because the natives cannot be asked for
    // them afterwards.
    ManagedEngineObject* a = Managed(first);
    ManagedEngineObject* b = Managed(second);
    DestroyObjectWithChecks(first);
    DestroyObjectWithChecks(second);
    // Each of the two equals null, yet they do not equal each other, so this equality is not
    // transitive.
    EXPECT_FALSE(qe::Object::op_Equality(a, b).IsTrue());
    EXPECT_TRUE(qe::Object::op_Equality(a, a).IsTrue());
    EXPECT_TRUE(qe::Object::op_Equality(nullptr, nullptr).IsTrue());
    // A null reference raises here, whereas the wrapper of a destroyed object above just answered
    // false.
    EXPECT_STREQ("NullReferenceException", apitest::ClassNameOf(RaisedBy([] { qe::Object::IsNativeObjectPresent(nullptr); })).c_str());
    // The offset was fetched once and kept.
    EXPECT_EQ(8, quarnapi::GetObjectStatics().offsetOfInstanceIDInCPlusPlusObject);
}

TEST_F(ScriptingAPI_Object, InstantiateTakesItsOverloadsPaths)
{
    Transform* heroTransform = MakeNode("Hero");
    // The positions are chosen to tell the poses apart. A child that keeps its world pose stays at
    // (1, 2, 3); one that kept its local pose under the parent at (10, 0, 0) would end up at (11,
    // 2, 3).
    heroTransform->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Transform* parent = MakeNode("Parent");
    parent->SetPosition(Vector3f(10.0f, 0.0f, 0.0f));
    // The source is the game object and not its transform, so the copies can be cast to GameObject
    // below.
    ManagedEngineObject* hero = Managed(&heroTransform->GetGameObject());
    QuarnEngine::Transform* managedParent = static_cast<QuarnEngine::Transform*>(Managed(parent));

    qe::Object* copy = qe::Object::Instantiate(hero);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(hero, copy);
    EXPECT_EQ("Hero(Clone)", Text(copy->get_name()));
    EXPECT_EQ(mr::ClassOf<QuarnEngine::GameObject>(), copy->klass);

    const QuarnEngine::Vector3 at{4.0f, 5.0f, 6.0f};
    const QuarnEngine::Quaternion turn{0.0f, 0.0f, 0.0f, 1.0f};
    qe::Object* placed = qe::Object::Instantiate(hero, at, turn);
    // The pose is checked on the native copy behind the wrapper, which shows that the managed
    // vector reached the engine unchanged.
    GameObject* placedNative = static_cast<GameObject*>(placed->GetNativePointer());
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), static_cast<Transform*>(placedNative->GetTransform())->GetPosition());

    qe::Object* child = qe::Object::Instantiate(hero, managedParent);
    GameObject* childNative = static_cast<GameObject*>(child->GetNativePointer());
    EXPECT_EQ(parent, static_cast<Transform*>(childNative->GetTransform())->GetParent());
    // World pose kept by default.
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), static_cast<Transform*>(childNative->GetTransform())->GetPosition());

    qe::Object* placedChild = qe::Object::Instantiate(hero, at, turn, managedParent);
    GameObject* placedChildNative = static_cast<GameObject*>(placedChild->GetNativePointer());
    EXPECT_EQ(parent, static_cast<Transform*>(placedChildNative->GetTransform())->GetParent());

    // The typed form casts its copy.
    QuarnEngine::GameObject* typed = qe::Object::Instantiate(static_cast<QuarnEngine::GameObject*>(hero));
    EXPECT_EQ("Hero(Clone)", Text(typed->get_name()));
    // The helper behind the typed form raises for an object of another class, naming both classes,
    // but lets null through as null.
    ManagedObject* cast = RaisedBy([&] { quarnapi::CastEngineObject<QuarnEngine::Transform>(typed); });
    EXPECT_EQ("InvalidCastException", apitest::ClassNameOf(cast));
    EXPECT_EQ("Unable to cast object of type 'QuarnEngine.GameObject' to type 'QuarnEngine.Transform'.", apitest::MessageOf(cast));
    EXPECT_EQ(nullptr, quarnapi::CastEngineObject<QuarnEngine::Transform>(nullptr));

    // A null source is an argument error; a destroyed one passes the check
    // and the native body refuses it with an empty message.
    ManagedObject* nullSource = RaisedBy([] { qe::Object::Instantiate(static_cast<qe::Object*>(nullptr)); });
    EXPECT_EQ("ArgumentException", apitest::ClassNameOf(nullSource));
    // Compared with the shared constant, so the test follows the message if its wording changes.
    EXPECT_EQ(quarnapi::kInstantiateNullSourceMessage, apitest::MessageOf(nullSource));
    EXPECT_EQ("ArgumentException", apitest::ClassNameOf(RaisedBy([&] { qe::Object::Instantiate(nullptr, at, turn); })));
    EXPECT_EQ("ArgumentException", apitest::ClassNameOf(RaisedBy([&] { qe::Object::Instantiate(nullptr, managedParent); })));

    Transform* doomed = MakeNode("Doomed");
    ManagedEngineObject* destroyedSource = Managed(&doomed->GetGameObject());
    // Both wrappers come from one game object. Destroying it takes its transform along, which
    // yields a destroyed source and a destroyed parent at once.
    QuarnEngine::Transform* destroyedParent = static_cast<QuarnEngine::Transform*>(Managed(doomed));
    DestroyObjectWithChecks(&doomed->GetGameObject());
    ManagedObject* missing = RaisedBy([&] { qe::Object::Instantiate(destroyedSource); });
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(missing));
    // The empty message tells the native refusal apart from the argument error above, which has a
    // text.
    EXPECT_EQ("", apitest::MessageOf(missing));

    // A destroyed parent compares equal to null: the copy has no parent.
    qe::Object* orphan = qe::Object::Instantiate(hero, destroyedParent);
    GameObject* orphanNative = static_cast<GameObject*>(orphan->GetNativePointer());
    EXPECT_EQ(nullptr, static_cast<Transform*>(orphanNative->GetTransform())->GetParent());
    qe::Object* placedOrphan = qe::Object::Instantiate(hero, at, turn, destroyedParent);
    GameObject* placedOrphanNative = static_cast<GameObject*>(placedOrphan->GetNativePointer());
    EXPECT_EQ(nullptr, static_cast<Transform*>(placedOrphanNative->GetTransform())->GetParent());
    // The no-parent paths skip the argument check.
    ManagedObject* unchecked = RaisedBy([&] { qe::Object::Instantiate(nullptr, destroyedParent); });
    // With a live parent the same null source gave an ArgumentException. A destroyed parent leads
    // to the path without one, where the native body raises instead.
    EXPECT_EQ("NullReferenceException", apitest::ClassNameOf(unchecked));

    // Instantiate made these objects, not the fixture's helpers, so the test destroys them itself.
    for (qe::Object* made : {copy, placed, child, placedChild, static_cast<qe::Object*>(typed), orphan, placedOrphan})
        DestroyObjectWithChecks(static_cast<::Object*>(made->GetNativePointer()));
}

TEST_F(ScriptingAPI_Object, DestroyDisablesBehavioursAtOnceAndDestroysInTheDelayedPass)
{
    // Three levels, each with a script, show how far the immediate disabling reaches: root and
    // child, but not grandchild.
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeGameObject("Child", static_cast<Transform*>(root->GetTransform()));
    GameObject* grandchild = MakeGameObject("Grandchild", static_cast<Transform*>(child->GetTransform()));
    MonoBehaviour* rootScript = AddScript(*root);
    MonoBehaviour* childScript = AddScript(*child);
    MonoBehaviour* grandchildScript = AddScript(*grandchild);
    // New scripts must start enabled, or the disabled state checked below would prove nothing
    // about Destroy.
    ASSERT_TRUE(rootScript->GetEnabled() && childScript->GetEnabled() && grandchildScript->GetEnabled());
    // Kept because root is a dangling pointer after the delayed pass; from then on only its ID and
    // wrapper are used.
    const InstanceID rootID = root->GetInstanceID();
    ManagedEngineObject* managedRoot = Managed(root);

    qe::Object::Destroy(managedRoot);
    // The object and its direct children's behaviours are disabled at once;
    // the object itself lives until the delayed pass.
    EXPECT_FALSE(rootScript->GetEnabled());
    EXPECT_FALSE(childScript->GetEnabled());
    EXPECT_TRUE(grandchildScript->GetEnabled());
    EXPECT_EQ(root, ::Object::IDToPointer(rootID));
    EXPECT_TRUE(qe::Object::op_Implicit(managedRoot).IsTrue());
    // Stands for the engine's delayed pass. With no delay given, the object is already due.
    RunDelayedCalls();
    EXPECT_EQ(nullptr, ::Object::IDToPointer(rootID));
    EXPECT_FALSE(qe::Object::op_Implicit(managedRoot).IsTrue());

    // A delay leaves the behaviour enabled until its time.
    GameObject* later = MakeGameObject("Later");
    // This time the component is destroyed and not its game object, so the object must survive
    // with its transform.
    MonoBehaviour* laterScript = AddScript(*later);
    const InstanceID laterID = later->GetInstanceID();
    // Due 2.0 after the current time. The first pass runs with the clock unchanged and leaves the
    // script alone; the second runs 3.0 later and destroys it.
    qe::Object::DestroyObject(Managed(laterScript), 2.0f);
    EXPECT_TRUE(laterScript->GetEnabled());
    RunDelayedCalls();
    EXPECT_NE(nullptr, ::Object::IDToPointer(laterScript->GetInstanceID()));
    m_Time.time += 3.0;
    RunDelayedCalls();
    EXPECT_EQ(later, ::Object::IDToPointer(laterID));
    // The component count is checked because laterScript has been destroyed by now and must not be
    // dereferenced.
    EXPECT_EQ(1u, later->GetComponentCount());  // only the transform is left

    // DestroyImmediate destroys at once; null and destroyed objects are
    // ignored by both.
    GameObject* now = MakeGameObject("Now");
    const InstanceID nowID = now->GetInstanceID();
    ManagedEngineObject* managedNow = Managed(now);
    qe::Object::DestroyNow(managedNow);
    EXPECT_EQ(nullptr, ::Object::IDToPointer(nowID));
    // Capture starts after the real destruction, so the log holds only what the ignored calls
    // below might report.
    LogCapture log;
    qe::Object::DestroyNow(managedNow);
    qe::Object::Destroy(managedNow);
    qe::Object::Destroy(nullptr);
    qe::Object::DestroyImmediate(nullptr, Bool::From(true));
    // Runs the pass once more, so that a destruction wrongly queued by the two Destroy calls would
    // also show in the log.
    RunDelayedCalls();
    EXPECT_EQ(0u, log.Size()) << (log.Size() ? log.Messages()[0] : "");
}

TEST_F(ScriptingAPI_Object, FindersSkipHiddenObjectsAndInSceneModeAssetsAndInactiveObjects)
{
    // Gives the test a persistent manager of its own, so the file registered here stays out of the
    // other tests. It is destroyed explicitly at the end.
    sceneloadtest::OwnPersistentManager persistent;
    persistent.Create();
    const std::string folder = sceneloadtest::MakeFreshFolder("quarn-scripting-api");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/notes.assets";
    {
        // Exists only to be written to the file. It is deleted within this block, so the asset
        // used later can only come from the file.
        TextAsset* authored = sceneloadtest::CreateDefaultObject<TextAsset>();
        authored->SetName("Notes");
        SerializedFileBuilder builder;
        // Stored under file ID 1, the same number that is passed with the path below to get the
        // instance ID.
        builder.AddObject(1, *authored);
        ASSERT_TRUE(builder.WriteToFile(path));
        DeleteObject(authored);
    }
    // Assigns an instance ID to the path and file ID without loading the object, as the null
    // IDToPointer below confirms.
    const InstanceID assetID = GetPersistentManager().GetInstanceIDFromPath(path.c_str(), 1);
    ASSERT_NE(0, assetID);
    // Loadable before it is loaded.
    EXPECT_TRUE(qe::Object::DoesObjectWithInstanceIDExist(assetID).IsTrue());
    EXPECT_EQ(nullptr, ::Object::IDToPointer(assetID));

    GameObject* first = MakeGameObject("First");
    GameObject* hidden = MakeGameObject("Hidden");
    // With this value set, the object is left out of both kinds of search.
    hidden->SetHideFlags(4);
    GameObject* inactive = MakeGameObject("Inactive", nullptr, false);
    MonoBehaviour* activeScript = AddScript(*first);
    MonoBehaviour* inactiveScript = AddScript(*inactive);
    MonoBehaviour* settings = MakeScriptObject("Settings");
    ::Object* asset = LoadObjectByInstanceID(assetID);
    ASSERT_NE(nullptr, asset);
    // Being persistent is what makes this an asset and not a scene object, and the expectations
    // about the two modes depend on it.
    ASSERT_TRUE(asset->IsPersistent());

    const std::vector<InstanceID> scene = IDsOf(qe::Object::FindObjectsOfType(TypeOf<QuarnEngine::GameObject>()));
    // Results come sorted by instance ID. The first match checked further down is therefore the
    // one with the lowest ID.
    EXPECT_TRUE(std::is_sorted(scene.begin(), scene.end()));
    EXPECT_TRUE(Contains(scene, first->GetInstanceID()));
    EXPECT_FALSE(Contains(scene, hidden->GetInstanceID()));
    EXPECT_FALSE(Contains(scene, inactive->GetInstanceID()));
    // The two managed names share one search, so the lists must agree in content and order.
    EXPECT_EQ(scene, IDsOf(qe::Object::FindSceneObjectsOfType(TypeOf<QuarnEngine::GameObject>())));

    const std::vector<InstanceID> all = IDsOf(qe::Object::FindObjectsOfTypeIncludingAssets(TypeOf<QuarnEngine::GameObject>()));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_TRUE(Contains(all, first->GetInstanceID()));
    EXPECT_TRUE(Contains(all, inactive->GetInstanceID()));
    // Including assets adds inactive objects, but hidden ones stay out in this mode too.
    EXPECT_FALSE(Contains(all, hidden->GetInstanceID()));

    // Scripts: the one on an inactive object only with assets; the script
    // object in both modes, and only under its own class.
    const std::vector<InstanceID> scripts = IDsOf(qe::Object::FindObjectsOfType(TypeOf<QuarnEngine::MonoBehaviour>()));
    EXPECT_TRUE(Contains(scripts, activeScript->GetInstanceID()));
    EXPECT_FALSE(Contains(scripts, inactiveScript->GetInstanceID()));
    // The search goes by managed class. The script object is a native MonoBehaviour, but its class
    // derives from ScriptableObject, so it is not listed here.
    EXPECT_FALSE(Contains(scripts, settings->GetInstanceID()));
    EXPECT_TRUE(Contains(IDsOf(qe::Object::FindObjectsOfTypeIncludingAssets(TypeOf<QuarnEngine::MonoBehaviour>())),
                         inactiveScript->GetInstanceID()));
    const std::vector<InstanceID> sceneSettings = IDsOf(qe::Object::FindObjectsOfType(TypeOf<QuarnEngine::ScriptableObject>()));
    EXPECT_EQ(std::vector<InstanceID>{settings->GetInstanceID()}, sceneSettings);
    // Searching by the base class or by the exact class finds the same single object.
    EXPECT_EQ(sceneSettings, IDsOf(qe::Object::FindObjectsOfType(TypeOf<apitest::TestSettings>())));

    // The asset only with assets.
    EXPECT_FALSE(Contains(IDsOf(qe::Object::FindObjectsOfType(TypeOf<qe::Object>())), assetID));
    // Searching for the base class Object covers all engine classes, so the loaded text asset must
    // appear here.
    EXPECT_TRUE(Contains(IDsOf(qe::Object::FindObjectsOfTypeIncludingAssets(TypeOf<qe::Object>())), assetID));
    EXPECT_EQ("Notes (QuarnEngine.TextAsset)", Text(Managed(asset)->ToString()));

    // The typed forms and the first match.
    ManagedArrayOf<QuarnEngine::GameObject*>* typed = qe::Object::FindObjectsOfType<QuarnEngine::GameObject>();
    EXPECT_EQ(scene.size(), static_cast<size_t>(mr::ArrayLength(typed)));
    // The typed form returns an array whose element class is GameObject itself, not the Object
    // base.
    EXPECT_EQ(mr::ClassOf<QuarnEngine::GameObject>(), typed->klass->elementClass);
    EXPECT_EQ(scene.front(), qe::Object::FindFirstObjectOfType<QuarnEngine::GameObject>()->GetInstanceIdentifier());
    // No camera was made, and finding no match gives null without raising.
    EXPECT_EQ(nullptr, qe::Object::FindFirstObjectOfType<QuarnEngine::Camera>());

    // Both refusals of the type.
    {
        LogCapture log;
        // A refused type gives null and an error in the log, not an empty array and not an
        // exception.
        EXPECT_EQ(nullptr, qe::Object::FindObjectsOfType(nullptr));
        // String is a valid managed type but not an engine object, so it reaches the second check,
        // whose message names it.
        EXPECT_EQ(nullptr, qe::Object::FindObjectsOfType(static_cast<System::Type*>(mr::ClassGetTypeObject(mr::ClassOf<ManagedString>()))));
        ASSERT_EQ(2u, log.Size());
        EXPECT_EQ("FindAllObjectsOfType: Invalid Type", log.Messages()[0]);
        EXPECT_EQ("FindAllObjectsOfType: The type has to be derived from QuarnEngine.Object. Type is String.", log.Messages()[1]);
        // The first-match form raises for a null type, where the plain finder only logs. It runs
        // after the log has been checked, so a message it adds does not disturb the count.
        EXPECT_STREQ("NullReferenceException", apitest::ClassNameOf(RaisedBy([] { qe::Object::FindFirstObjectOfType(nullptr); })).c_str());
    }

    // Unloaded (as unloading an asset does), still loadable from its file;
    // an ID no file knows is not.
    DeleteObjectLocked(asset);
    EXPECT_TRUE(qe::Object::DoesObjectWithInstanceIDExist(assetID).IsTrue());
    EXPECT_FALSE(qe::Object::DoesObjectWithInstanceIDExist(0).IsTrue());
    EXPECT_TRUE(qe::Object::DoesObjectWithInstanceIDExist(first->GetInstanceID()).IsTrue());
    // The ID is read before the destruction, while hidden may still be dereferenced.
    const InstanceID gone = hidden->GetInstanceID();
    DestroyObjectWithChecks(hidden);
    // A scene object has no file behind it, so once destroyed it no longer exists, unlike the
    // unloaded asset above.
    EXPECT_FALSE(qe::Object::DoesObjectWithInstanceIDExist(gone).IsTrue());
    EXPECT_FALSE(qe::Object::DoesObjectWithInstanceIDExist(assetID + 1000).IsTrue());
    // The manager goes before the folder, so that it no longer uses the file when the file is
    // removed.
    persistent.Destroy();
    sceneloadtest::RemoveFolder(folder);
}

TEST_F(ScriptingAPI_Object, NamesHideFlagsAndTextFollowTheNativeObject)
{
    GameObject* hero = MakeGameObject("Hero");
    MonoBehaviour* script = AddScript(*hero);
    MonoBehaviour* settings = MakeScriptObject("Settings");
    ManagedEngineObject* managedHero = Managed(hero);

    EXPECT_EQ("Hero", Text(managedHero->get_name()));
    managedHero->set_name(mr::StringFromUtf8("Knight"));
    EXPECT_STREQ("Knight", hero->GetName());
    managedHero->set_name(nullptr);
    EXPECT_STREQ("", hero->GetName());
    // The name is put back because the texts below expect "Hero".
    managedHero->set_name(mr::StringFromUtf8("Hero"));

    EXPECT_EQ("Hero (QuarnEngine.GameObject)", Text(managedHero->ToString()));
    // A component has no name of its own here: it shows its game object's name with its own type.
    EXPECT_EQ("Hero (QuarnEngine.Transform)", Text(Managed(hero->GetTransform())->ToString()));
    EXPECT_EQ("Hero (TestScript)", Text(Managed(script)->ToString()));
    EXPECT_EQ("Settings (TestSettings)", Text(Managed(settings)->ToString()));
    // Through System.Object's table, as formatting and collections call it:
    // the engine's text, equality and the managed identity hash.
    EXPECT_EQ("Hero (QuarnEngine.GameObject)", Text(mr::ObjectToString(managedHero)));
    // Format converts its argument through the virtual ToString, so the script's own text appears
    // inside the brackets. The lambda builds the one-element argument array in place.
    EXPECT_EQ("[Hero (TestScript)]", Text(QuarnEngine::ScriptText::Format(mr::StringFromUtf8("[{0}]"), [&] {
                  auto* arguments = static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 1));
                  arguments->Data()[0] = Managed(script);
                  return arguments;
              }())));
    EXPECT_TRUE(mr::ObjectEquals(managedHero, managedHero));
    EXPECT_FALSE(mr::ObjectEquals(managedHero, Managed(settings)));
    EXPECT_EQ(mr::ObjectIdentityHash(managedHero), mr::ObjectGetHashCode(managedHero));
    // The direct call and the one through the table must agree, or a collection would file the
    // object under a different hash.
    EXPECT_EQ(managedHero->GetHashCode(), mr::ObjectGetHashCode(managedHero));

    EXPECT_EQ(0, static_cast<int32_t>(managedHero->get_hideFlags()));
    managedHero->set_hideFlags(static_cast<QuarnEngine::HideFlags>(5));
    EXPECT_EQ(5, static_cast<int32_t>(managedHero->get_hideFlags()));
    // Checks the native storage directly. The flags take the six bits from bit 14 up, so 5 is
    // stored as 5 << 14 = 0x14000, and shifting back and masking with 0x3F gives 5.
    EXPECT_EQ(5u, (hero->GetPackedBits() >> 14) & 0x3Fu);
    // 0x7F needs seven bits and the field has six, so the top one is dropped: 0x7F & 0x3F = 0x3F.
    managedHero->set_hideFlags(static_cast<QuarnEngine::HideFlags>(0x7F));
    EXPECT_EQ(0x3F, static_cast<int32_t>(managedHero->get_hideFlags()));
    managedHero->set_hideFlags(QuarnEngine::HideFlags::None);
}

TEST_F(ScriptingAPI_Object, DontDestroyOnLoadAndTheMainThreadCheck)
{
    RuntimeSceneManager* scenes = GetSceneManager();
    ASSERT_NE(nullptr, scenes);
    GameObject* keeper = MakeGameObject("Keeper");
    qe::Object::DontDestroyOnLoad(Managed(keeper));
    // A reference to the manager's own list, so it shows later changes. The count below is a copy,
    // taken to compare against.
    const dynamic_array<InstanceID>& kept = scenes->GetDontDestroyOnLoadIDs();
    EXPECT_NE(kept.end(), std::find(kept.begin(), kept.end(), keeper->GetInstanceID()));
    const size_t count = kept.size();
    qe::Object::DontDestroyOnLoad(nullptr);
    GameObject* doomed = MakeGameObject("Doomed");
    // The wrapper must be fetched first; afterwards it is the only thing left that can be passed
    // for the destroyed object.
    ManagedEngineObject* destroyed = Managed(doomed);
    DestroyObjectWithChecks(doomed);
    qe::Object::DontDestroyOnLoad(destroyed);
    // An unchanged size shows that neither the null nor the destroyed target was added.
    EXPECT_EQ(count, scenes->GetDontDestroyOnLoadIDs().size());
    // The list belongs to the scene manager and not to this test, so the keeper's ID is cleared
    // from it.
    scenes->ClearDontDestroyOnLoad();

    // On the main thread the check has to pass without raising.
    qe::Object::EnsureRunningOnMainThread();
    ManagedObject* raised = nullptr;
    std::thread worker([&] {
        // A thread must be attached to the managed runtime before it runs managed code or raises
        // managed exceptions, and detached before it ends.
        ManagedThread* self = mr::ThreadAttach(mr::DomainGet());
        raised = RaisedBy([] { qe::Object::EnsureRunningOnMainThread(); });
        mr::ThreadDetach(self);
    });
    // Joining before raised is read orders the worker's write before the expectations.
    worker.join();
    EXPECT_EQ("QuarnException", apitest::ClassNameOf(raised));
    EXPECT_EQ("EnsureRunningOnMainThread can only be called from the main thread", apitest::MessageOf(raised));
}

TEST_F(ScriptingAPI_Object, TrackedHandlesAreEqualWhenTheirPointersAre)
{
    typedef QuarnEngine::TrackedHandle Handle;
    apitest::TestHandle* a = mr::New<apitest::TestHandle>();
    apitest::TestHandle* b = mr::New<apitest::TestHandle>();
    // Only the addresses are used: two elements give two distinct pointers, and the handles do not
    // read the values.
    int records[2] = {};
    a->m_Ptr = &records[0];
    // Two separate handles on one pointer must be equal, which shows that the managed reference
    // itself does not count.
    b->m_Ptr = &records[0];
    EXPECT_TRUE(Handle::op_Equality(a, b).IsTrue());
    EXPECT_TRUE(a->Equals(b).IsTrue());
    // The hash is the pointer cut to 32 bits: 0x7F0012345678, for example, gives 0x12345678. Equal
    // pointers therefore give equal hashes.
    EXPECT_EQ(a->GetHashCode(), static_cast<int32_t>(reinterpret_cast<uintptr_t>(&records[0])));
    EXPECT_EQ(a->GetHashCode(), mr::ObjectGetHashCode(a));
    // Collections compare through the virtual Equals, so it has to follow the pointers as the
    // operator does.
    EXPECT_TRUE(mr::ObjectEquals(a, b));
    b->m_Ptr = &records[1];
    EXPECT_FALSE(Handle::op_Equality(a, b).IsTrue());
    EXPECT_TRUE(Handle::op_Inequality(a, b).IsTrue());
    // With a pointer set, a handle equals neither a string nor null.
    EXPECT_FALSE(a->Equals(mr::StringFromUtf8("x")).IsTrue());
    EXPECT_FALSE(Handle::op_Equality(a, nullptr).IsTrue());
    // Without a pointer the handle counts as null, from either side of the operator. The string,
    // not being a handle, counts as null too, so Equals is now true for it.
    a->m_Ptr = nullptr;
    EXPECT_TRUE(Handle::op_Equality(a, nullptr).IsTrue());
    EXPECT_TRUE(Handle::op_Equality(nullptr, a).IsTrue());
    EXPECT_TRUE(a->Equals(mr::StringFromUtf8("x")).IsTrue());
    EXPECT_TRUE(Handle::op_Equality(nullptr, nullptr).IsTrue());
}
