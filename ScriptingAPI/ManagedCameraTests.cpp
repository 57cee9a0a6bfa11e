/*
 * Checks that the camera wrappers hand their arguments to the engine's natives and bring back the
 * results. The fixture loads the managed assembly and registers plain C++ functions under the
 * internal-call names, and those functions note what they received in s_CameraCalls. Each test
 * then calls a wrapper, directly or by name through the runtime, and compares the record and the
 * return value. A native left unregistered is used on purpose to see the exception it raises.
 */
#include "ScriptingAPI/ManagedCamera.h"

#include <gtest/gtest.h>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

using QuarnEngine::Camera;
using QuarnEngine::GameObject;
using QuarnEngine::QueryTriggerInteraction;
using QuarnEngine::Ray;
using QuarnEngine::Rect;
using QuarnEngine::Vector3;

namespace
{
// What the stand-ins of the camera's natives were given.
struct CameraCallRecord
{
    Camera* self = nullptr;
    Vector3 position{};
    Ray ray{};
    float distance = 0.0f;
    int32_t layerMask = 0;
    // Starts at -1 so that a recorded 0 can only come from a call that really passed mode 0.
    int32_t triggerMode = -1;
};
CameraCallRecord s_CameraCalls;
// What StandInRaycast answers. SetUp does not reset it, so a test that sets it puts it back to
// null itself.
GameObject* s_RaycastHit = nullptr;

// Writes into the position it was given (the caller's value must not change)
// and answers twice the position.
void StandInWorldToScreen(Camera* self, Vector3* position, Vector3* result)
{
    s_CameraCalls.self = self;
    s_CameraCalls.position = *position;
    *result = Vector3(position->x * 2.0f, position->y * 2.0f, position->z * 2.0f);
    *position = Vector3(-1.0f, -1.0f, -1.0f);
}

// The origin echoes the point and the direction is fixed, so the test can tell the two halves of
// the ray apart.
void StandInScreenPointToRay(Camera*, Vector3* position, Ray* result)
{
    result->m_Origin = *position;
    result->m_Direction = Vector3(0.0f, 0.0f, 1.0f);
}

// Writes nothing: the getter's local must come back cleared.
void StandInPixelRect(Camera*, Rect*) {}

GameObject* StandInRaycast(Camera* self, Ray* ray, float distance, int32_t layerMask, QueryTriggerInteraction mode)
{
    s_CameraCalls.self = self;
    s_CameraCalls.ray = *ray;
    s_CameraCalls.distance = distance;
    s_CameraCalls.layerMask = layerMask;
    s_CameraCalls.triggerMode = static_cast<int32_t>(mode);
    return s_RaycastHit;
}

class ManagedAPI_Camera : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT, because nothing after it makes sense without the loaded classes.
        ASSERT_NE(nullptr, LoadQuarnEngineForTests());
        mr::RegisterInternalCall("QuarnEngine.Camera::INTERNAL_CALL_WorldToScreenPoint",
                                 reinterpret_cast<const void*>(&StandInWorldToScreen));
        mr::RegisterInternalCall("QuarnEngine.Camera::INTERNAL_CALL_ScreenPointToRay",
                                 reinterpret_cast<const void*>(&StandInScreenPointToRay));
        mr::RegisterInternalCall("QuarnEngine.Camera::INTERNAL_get_pixelRect", reinterpret_cast<const void*>(&StandInPixelRect));
        mr::RegisterInternalCall("QuarnEngine.Camera::INTERNAL_CALL_RaycastTry", reinterpret_cast<const void*>(&StandInRaycast));
        // The record is shared by all tests, so it is cleared before each one.
        s_CameraCalls = CameraCallRecord{};
    }
};
}  // namespace

TEST_F(ManagedAPI_Camera, ConversionsPassACopyAndReturnTheNativeResult)
{
    Camera* camera = mr::New<Camera>();
    const Vector3 position(1.0f, 2.0f, 3.0f);
    const Vector3 screen = camera->WorldToScreenPoint(position);
    EXPECT_EQ(camera, s_CameraCalls.self);
    EXPECT_EQ(2.0f, screen.x);
    EXPECT_EQ(6.0f, screen.z);
    EXPECT_EQ(1.0f, position.x) << "the native wrote into the caller's value";

    const Ray ray = camera->ScreenPointToRay(Vector3(5.0f, 6.0f, 0.0f));
    EXPECT_EQ(5.0f, ray.m_Origin.x);
    EXPECT_EQ(1.0f, ray.m_Direction.z);

    // A native that writes nothing gives the zero rectangle.
    const Rect rect = camera->get_pixelRect();
    EXPECT_EQ(0.0f, rect.m_XMin);
    EXPECT_EQ(0.0f, rect.m_Width);
}

TEST_F(ManagedAPI_Camera, RaycastTryPassesItsArgumentsWithTheGlobalTriggerMode)
{
    Camera* camera = mr::New<Camera>();
    s_RaycastHit = mr::New<GameObject>();
    const Ray ray(Vector3(0.0f, 1.0f, -10.0f), Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(s_RaycastHit, camera->RaycastTry(ray, 25.0f, 0x30));
    EXPECT_EQ(camera, s_CameraCalls.self);
    EXPECT_EQ(-10.0f, s_CameraCalls.ray.m_Origin.z);
    EXPECT_EQ(25.0f, s_CameraCalls.distance);
    EXPECT_EQ(0x30, s_CameraCalls.layerMask);
    EXPECT_EQ(0, s_CameraCalls.triggerMode);
    // Cleared here so that the call by name below has to return null.
    s_RaycastHit = nullptr;

    // Reached by name, as the engine's mouse-event sender reaches it.
    ManagedMethod* method = mr::ClassFindMethod(mr::ClassOf<Camera>(), "RaycastTry", 3);
    ASSERT_NE(nullptr, method);
    Ray byName = ray;
    float distance = 4.0f;
    int32_t mask = 1;
    // The runtime takes value-type arguments as pointers to the values, in parameter order.
    // Distance 4 differs from the earlier 25, so the record shows that this second call arrived.
    void* arguments[] = {&byName, &distance, &mask};
    ManagedObject* exception = nullptr;
    EXPECT_EQ(nullptr, mr::RuntimeInvoke(method, camera, arguments, 3, &exception));
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(4.0f, s_CameraCalls.distance);
    EXPECT_EQ(0, s_CameraCalls.triggerMode);
}

TEST_F(ManagedAPI_Camera, ACallWithoutItsNativeRaisesMissingMethodException)
{
    Camera* camera = mr::New<Camera>();
    // SetUp registers nothing for Render, and this test depends on that.
    ManagedObject* raised = ManagedExceptionRaisedBy([camera] { camera->Render(); });
    EXPECT_EQ("MissingMethodException", ManagedClassNameOf(raised));
    EXPECT_EQ("QuarnEngine.Camera::Render()", ManagedExceptionMessageOf(raised));
}
