#include "Runtime/Mono/MonoScriptingBridge.h"

#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedThread.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"

using namespace monotest;

// Outside the anonymous namespace: the tests derive from it.
class Mono_MonoScriptingBridge : public MonoFixture {};

TEST_F(Mono_MonoScriptingBridge, TheLowerLayersReachTheRuntimeThroughIt)
{
    // Class names and tests as the component rules ask them.
    ScriptingBridgeInterface* bridge = GetScriptingBridge();
    ASSERT_EQ(&m_Bridge, bridge);
    EXPECT_STREQ("Camera", bridge->ManagedClassGetName(mr::ClassOf<EngineCamera>()));
    EXPECT_STREQ("QuarnEngine", bridge->ManagedClassGetNamespace(mr::ClassOf<EngineCamera>()));
    EXPECT_STREQ("", bridge->ManagedClassGetName(nullptr));
    EXPECT_TRUE(bridge->ManagedClassIsSubclassOf(mr::ClassOf<DerivedRecorder>(), mr::ClassOf<EngineObject>()));
    EXPECT_FALSE(bridge->ManagedClassIsSubclassOf(mr::ClassOf<EngineObject>(), mr::ClassOf<DerivedRecorder>()));

    // Type objects and strings.
    EXPECT_EQ(mr::ClassOf<Recorder>(), ManagedTypeObjectGetClass(ManagedClassGetTypeObject(mr::ClassOf<Recorder>())));
    EXPECT_EQ(nullptr, ManagedTypeObjectGetClass(nullptr));
    EXPECT_EQ("na\xc3\xafve", ManagedStringToUTF8(ManagedStringFromUtf8("na\xc3\xafve")));
    EXPECT_EQ("", ManagedStringToUTF8(nullptr));

    // The values of script message arguments.
    ManagedObject* number = ManagedBoxInt32(-7);
    ASSERT_NE(nullptr, number);
    EXPECT_EQ(mr::ClassOf<int32_t>(), number->klass);
    EXPECT_EQ(-7, *static_cast<int32_t*>(ManagedObjectUnbox(number)));
    ManagedObject* real = ManagedBoxFloat(2.5f);
    ASSERT_NE(nullptr, real);
    EXPECT_EQ(mr::ClassOf<float>(), real->klass);
    EXPECT_EQ(2.5f, *static_cast<float*>(ManagedObjectUnbox(real)));
    ManagedObject* text = ManagedStringFromUtf8Length("abcdef", 3);
    EXPECT_EQ("abc", ManagedStringToUtf8(static_cast<ManagedString*>(text)));
    ManagedArray* array = static_cast<ManagedArray*>(ManagedObjectArrayNew(2));
    ASSERT_NE(nullptr, array);
    EXPECT_EQ(mr::ClassOf<ManagedObject>(), ManagedClassGetElementClass(array->klass));
    EXPECT_EQ(2, ManagedArrayLength(array));
    ManagedArraySetReference(static_cast<ScriptingObjectPtr>(array), 1, number);
    ManagedArraySetReference(static_cast<ScriptingObjectPtr>(array), 2, text); // outside: ignored
    EXPECT_EQ(number, ManagedArrayGetReference(array, 1));
    EXPECT_EQ(nullptr, ManagedArrayGetReference(array, 0));
    EXPECT_EQ(nullptr, ManagedObjectArrayNew(-1));
    EXPECT_EQ(nullptr, bridge->ManagedObjectArrayNew(-1)); // the runtime refuses: null, nothing raised

    // The domain is the runtime's one domain.
    ASSERT_NE(nullptr, ManagedDomainGet());
    EXPECT_EQ(ManagedThreadCurrent()->domain, ManagedDomainGet());
}

TEST_F(Mono_MonoScriptingBridge, ANativeObjectKeepsItsWrapperUntilItIsDestroyed)
{
    basetest::ScopedRegistry registry;
    basetest::TestBase::RegisterClass();
    ClassRegistry::BuildDerivedRanges();
    Object* native = ClassRegistry::CreateObject(basetest::kTestBaseClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    ASSERT_NE(nullptr, native);

    const uint32_t pinnedBefore = mr::GCHandleCount(mr::kGCHandlePinned);
    ManagedObject* wrapper = ManagedObjectNew(mr::ClassOf<EngineCamera>());
    ManagedObjectSetNative(wrapper, native);
    native->SetCachedScriptingObject(wrapper); // the object core asks the bridge for the pinned handle
    const ScriptingGCHandle handle = native->GetScriptingHandle();
    ASSERT_NE(kScriptingGCHandleNone, handle);
    EXPECT_EQ(mr::kGCHandlePinned, mr::GCHandleKindOf(handle));
    EXPECT_EQ(wrapper, ManagedGCHandleGetTarget(handle));
    EXPECT_EQ(pinnedBefore + 1, mr::GCHandleCount(mr::kGCHandlePinned));

    // Destruction clears the wrapper's native pointer and frees the handle:
    // the wrapper then compares equal to null.
    DeleteObject(native);
    EXPECT_EQ(nullptr, ManagedObjectGetNative(wrapper));
    EXPECT_EQ(nullptr, ManagedGCHandleGetTarget(handle));
    EXPECT_EQ(pinnedBefore, mr::GCHandleCount(mr::kGCHandlePinned));
}

TEST_F(Mono_MonoScriptingBridge, TheCoreClassTableAnswersForTheEngine)
{
    // The engine's API assembly lists its MonoBehaviour after the test
    // assemblies, which have none.
    EXPECT_EQ(GetCoreManagedClasses().monoBehaviour, GetCoreMonoBehaviourClass());
    EXPECT_STREQ("MonoBehaviour", ManagedClassGetName(GetCoreMonoBehaviourClass()));
    // Without a scripting manager there is no class table.
    EXPECT_EQ(nullptr, m_Bridge.GetManagedClassForClassID(CLASS_Camera));
    EXPECT_EQ(nullptr, GetOrCreateManagedWrapper(nullptr));

    // A core method called statically with integer arguments; its exception
    // (the internal calls it makes are not registered here) is logged and
    // the caller goes on.
    ScriptingLogRecorder log;
    const int32_t skipRenderTextureCameras[] = {1};
    InvokeCoreStaticMethod(kCoreMethodDoSendMouseEvents, skipRenderTextureCameras, 1);
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ("MissingMethodException: QuarnEngine.Input::INTERNAL_get_mousePosition(QuarnEngine.Vector3&)",
              log.Entries()[0].message);
    EXPECT_EQ(0x20104, log.Entries()[0].mode);

    // The camera's pre-cull call-back gets the camera's wrapper: none for an
    // instance ID without an object.
    monotest::EngineCamera::PreCullCalls() = 0;
    monotest::EngineCamera::PreCullCamera() = reinterpret_cast<monotest::EngineCamera*>(&log);
    const int32_t noCamera[] = {0};
    InvokeCoreStaticMethod(kCoreMethodCameraFireOnPreCull, noCamera, 1);
    EXPECT_EQ(1, monotest::EngineCamera::PreCullCalls());
    EXPECT_EQ(nullptr, monotest::EngineCamera::PreCullCamera());
    EXPECT_EQ(1u, log.Entries().size());

    // A method the table lacks is not called.
    ManagedImage* const testOnly[] = {EngineTestImage(), GameTestImage()};
    SetManagedAssemblyImages(testOnly, 2);
    {
        ScriptingLogRecorder quiet;
        BuildCoreManagedClasses();
    }
    const int32_t scene[] = {3, 0};
    InvokeCoreStaticMethod(kCoreMethodSceneLoaded, scene, 2);
    EXPECT_EQ(1u, log.Entries().size());
}
