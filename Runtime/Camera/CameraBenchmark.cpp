// Coordinate conversions of a camera against the bare matrix products they
// are built on: 100,000 points per iteration through WorldToScreenPoint and
// ScreenPointToRay, and the same number of clip-matrix products.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Player/Services/ScreenManager.h"

namespace
{
const int kPointCount = 100000;

// A fixed screen size, so the camera's pixel rect, and with it the aspect and every conversion,
// does not depend on the machine running the benchmark.
class BenchmarkScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1280; }
    int32_t GetHeight() const override { return 720; }
};

// A camera on an active game object in a class registry of its own.
class CameraScene
{
public:
    CameraScene()
    {
        basetest::EnsureObjectCore();
        m_Tables = ClassRegistry::CreateTables();
        // Swapped in before the first RegisterClass call, so the registrations below go into this
        // scene's tables; the previous tables are kept for the destructor to put back.
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        Camera::RegisterClass();
        // Runs once all six classes are registered and before the first object is created from the
        // tables.
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        Camera::InitializeClass();
        // Follows Camera::InitializeClass, which supplies the "OnTransformChanged" handler that is
        // to be resolved here.
        GetMessageHandler().ResolveAll();
        // The scene owns this screen until the destructor swaps it out. It must be in place before
        // the camera computes its automatic aspect from the pixel rect.
        m_PreviousScreen = ExchangeScreenManager(new BenchmarkScreen());
        // Needed before the game object becomes active, since an enabled camera then registers
        // with the manager.
        CameraManager::Create();

        m_GameObject = Create<GameObject>();
        Transform* transform = Create<Transform>();
        camera = Create<Camera>();
        m_GameObject->AddComponentInternal(transform);
        m_GameObject->AddComponentInternal(camera);
        camera->Reset();
        m_GameObject->SetActive(true);
        transform->SetPositionNotify(Vector3f(1.0f, 2.0f, -10.0f));
        transform->SetRotationNotify(EulerToQuaternion(Vector3f(0.1f, 0.2f, 0.0f)));
        // An inset viewport gives the conversions a non-zero offset to apply, and setting it
        // recomputes the automatic aspect.
        camera->SetNormalizedViewportRect(Rectf{0.1f, 0.1f, 0.8f, 0.8f});
    }

    // Undoes the constructor. The objects go first, while the manager and class tables they were
    // created with are still in place.
    ~CameraScene()
    {
        DeleteObject(camera);
        DeleteObject(m_Transform);
        DeleteObject(m_GameObject);
        CameraManager::Destroy();
        // The exchange returns the BenchmarkScreen installed by the constructor, so that one is
        // deleted and the previous screen is left installed.
        delete ExchangeScreenManager(m_PreviousScreen);
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    Camera* camera = nullptr;

private:
    template<class T>
    T* Create()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        // Has to be a compile-time test: for the other types the assignment to a Transform pointer
        // would not compile. The stored pointer is what the destructor deletes.
        if constexpr (std::is_same_v<T, Transform>)
            m_Transform = object;
        return object;
    }

    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    ScreenManager* m_PreviousScreen = nullptr;
    GameObject* m_GameObject = nullptr;
    Transform* m_Transform = nullptr;
};

// The moduli 97, 53 and 31 share no factor and their product, 159,371, exceeds the point count, so
// no point occurs twice. x runs from -5 to 4.6, y from -2.5 to 2.7 and z from 1 to 31.
std::vector<Vector3f> MakeWorldPoints()
{
    std::vector<Vector3f> points(kPointCount);
    for (int i = 0; i < kPointCount; ++i)
        points[i] = Vector3f(static_cast<float>(i % 97) * 0.1f - 5.0f, static_cast<float>(i % 53) * 0.1f - 2.5f,
                             static_cast<float>(i % 31) + 1.0f);
    return points;
}

// Pixels over the full 1280 x 720 screen, including ones outside the inset viewport. Index 1500
// gives x = 220 and y = 10500 % 720 = 420. The sequence repeats after 11,520 points.
std::vector<Vector3f> MakeScreenPoints()
{
    std::vector<Vector3f> points(kPointCount);
    for (int i = 0; i < kPointCount; ++i)
        points[i] = Vector3f(static_cast<float>(i % 1280), static_cast<float>((i * 7) % 720), 0.0f);
    return points;
}

void BM_WorldToScreenPoint(benchmark::State& state)
{
    // Built outside the timed loop, so registration and object creation do not count.
    CameraScene scene;
    const std::vector<Vector3f> points = MakeWorldPoints();
    for (auto _ : state)
    {
        for (const Vector3f& point : points)
            benchmark::DoNotOptimize(scene.camera->WorldToScreenPoint(point));
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(BM_WorldToScreenPoint)->Unit(benchmark::kMillisecond);

void BM_ScreenPointToRay(benchmark::State& state)
{
    // The camera stays still during the loop, so the inverse matrices it caches are built once and
    // later points reuse them.
    CameraScene scene;
    const std::vector<Vector3f> points = MakeScreenPoints();
    for (auto _ : state)
    {
        for (const Vector3f& point : points)
            benchmark::DoNotOptimize(scene.camera->ScreenPointToRay(point));
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(BM_ScreenPointToRay)->Unit(benchmark::kMillisecond);

// The floor: the clip-matrix product and divide alone.
void BM_BareClipProducts(benchmark::State& state)
{
    CameraScene scene;
    // Copied once up front, which keeps the getter and its dirty checks out of the measured time.
    const Matrix4x4f clip = scene.camera->GetWorldToClipMatrix();
    const std::vector<Vector3f> points = MakeWorldPoints();
    for (auto _ : state)
    {
        for (const Vector3f& point : points)
        {
            Vector3f projected;
            // Both the returned flag and the projected point are kept alive; otherwise the
            // compiler could drop the product being measured.
            benchmark::DoNotOptimize(clip.PerspectiveMultiplyPoint3(point, projected));
            benchmark::DoNotOptimize(projected);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(BM_BareClipProducts)->Unit(benchmark::kMillisecond);
}  // namespace
