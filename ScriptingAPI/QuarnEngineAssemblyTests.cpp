#include "ScriptingAPI/QuarnEngineAssembly.h"

#include <gtest/gtest.h>

#include "ScriptingAPI/MissingMethodBody.h"

#include <string>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

namespace
{
ManagedImage* LoadEngineAssembly()
{
    return LoadQuarnEngineForTests();
}
}  // namespace

TEST(ManagedAPI_QuarnEngineAssembly, LoadsWithTheLayoutsNativeCodeReads)
{
    ManagedImage* image = LoadEngineAssembly();
    ASSERT_NE(nullptr, image);
    EXPECT_STREQ("QuarnEngine.dll", mr::ImageGetName(image));
    EXPECT_EQ(mr::ClassOf<QuarnEngine::Object>(), mr::ImageFindClass(image, "QuarnEngine", "Object"));
    EXPECT_EQ(mr::ClassOf<QuarnEngine::iOS::ADBannerView>(), mr::ImageFindClass(image, "QuarnEngine.iOS", "ADBannerView"));
    // The Java bridge is there, over natives that answer empty.
    EXPECT_NE(nullptr, mr::ImageFindClass(image, "QuarnEngine", "AndroidJNIHelper"));

    // The native pointer is the first field of every engine object.
    const ManagedField* cachedPtr = mr::ClassGetFieldByName(mr::ClassOf<QuarnEngine::MonoBehaviour>(), "m_CachedPtr");
    ASSERT_NE(nullptr, cachedPtr);
    EXPECT_EQ(16u, cachedPtr->offset);
    EXPECT_TRUE(mr::ClassDerivesFrom(mr::ClassOf<QuarnEngine::MonoBehaviour>(), mr::ClassOf<QuarnEngine::Component>()));
    EXPECT_TRUE(mr::ClassDerivesFrom(mr::ClassOf<QuarnEngine::StateMachineBehaviour>(), mr::ClassOf<QuarnEngine::ScriptableObject>()));
    EXPECT_TRUE(mr::ClassDerivesFrom(mr::ClassOf<QuarnEngine::WaitForSeconds>(), mr::ClassOf<QuarnEngine::YieldInstruction>()));
    EXPECT_TRUE(mr::ClassDerivesFrom(mr::ClassOf<QuarnEngine::QuarnException>(), mr::ClassOf<System::Exception>()));
    EXPECT_TRUE(mr::ClassIsInterface(mr::ClassOf<QuarnEngine::ISerializationCallbackReceiver>()));

    // Values as native code builds arrays of them.
    const struct
    {
        ManagedClass* klass;
        int32_t size;
    } values[] = {
        {mr::ClassOf<QuarnEngine::Vector2>(), 8},    {mr::ClassOf<QuarnEngine::Vector3>(), 12},
        {mr::ClassOf<QuarnEngine::Vector4>(), 16},   {mr::ClassOf<QuarnEngine::Color>(), 16},
        {mr::ClassOf<QuarnEngine::Color32>(), 4},    {mr::ClassOf<QuarnEngine::Matrix4x4>(), 64},
        {mr::ClassOf<QuarnEngine::Bounds>(), 24},    {mr::ClassOf<QuarnEngine::Keyframe>(), 16},
        {mr::ClassOf<QuarnEngine::Experimental::Director::Playable>(), 16},
    };
    for (const auto& value : values)
    {
        EXPECT_TRUE(mr::ClassIsValueType(value.klass)) << value.klass->name;
        EXPECT_EQ(value.size, mr::ClassElementSize(value.klass)) << value.klass->name;
    }
}

TEST(ManagedAPI_QuarnEngineAssembly, AMethodWithoutItsBodyRaisesMissingMethodException)
{
    ASSERT_NE(nullptr, LoadEngineAssembly());
    // Every method of the assembly has its body now; the placeholder still
    // raises, naming the method.
    ManagedObject* exception = nullptr;
    EXPECT_FALSE(mr::CatchInto(&exception, [] { quarnapi::MissingBody<"QuarnEngine.Example::Method", void, int32_t>(1); }));
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("MissingMethodException", exception->klass->name);
    EXPECT_EQ("QuarnEngine.Example::Method", mr::StringToUtf8(mr::ExceptionGetMessage(exception)));

    // Parameters are described for the engine's callers.
    ManagedMethod* loaded = mr::ClassFindMethod(mr::ClassOf<QuarnEngine::SceneManagement::SceneManager>(), "Internal_SceneLoaded", -1);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(2, loaded->parameterCount);
    EXPECT_FALSE(mr::MethodIsInstance(loaded));
}
