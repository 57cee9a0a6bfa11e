// Event records and raycast results: their values when made, the pressed
// object's hand-over, movement tests, cameras of hits, a module's reused
// records and the move direction of an axis.
#include "UI/Testing/UIHarness.h"
#include "UI/Testing/EventDoubles.h"

#include <cmath>
#include <string>

#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/EventSystem/EventRecords.h"
#include "UI/EventSystem/EventSystem.h"

namespace
{
using namespace uitest;
using QuarnEngine::Vector2;
using QuarnEngine::UI::AxisEventRecord;
using QuarnEngine::UI::InputModuleBase;
using QuarnEngine::UI::NavigationDirection;
using QuarnEngine::UI::PointerButton;
using QuarnEngine::UI::PointerEventRecord;
using QuarnEngine::UI::RaycastResult;

// Each test gets a world of its own, so objects, cameras and event systems made in one do not
// reach the next. StartUIPlayer reports trouble as text, and an empty string lets the test go on.
class UI_EventRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(StartUIPlayer(), "");
        m_World = std::make_unique<UIWorld>();
    }
    void TearDown() override { m_World.reset(); }

    std::unique_ptr<UIWorld> m_World;
};

TEST_F(UI_EventRecords, APointerRecordStartsWithItsDefaultsAndHandsOverItsPressedObject)
{
    // The record is made without an owning event system, which is enough for its own fields. The
    // id -1 is also what EventSystem::IsPointerOverObject passes when it is called without a
    // pointer id.
    PointerEventRecord* record = PointerEventRecord::New(nullptr);
    EXPECT_EQ(record->pointerId, -1);
    EXPECT_TRUE(record->applyDragThreshold.IsTrue());
    EXPECT_FALSE(record->clickEligible.IsTrue());
    EXPECT_EQ(record->button, PointerButton::Left);
    ASSERT_NE(record->hoveredObjects, nullptr);
    EXPECT_EQ(record->hoveredObjects->get_Count(), 0);
    EXPECT_FALSE(record->IsUsed().IsTrue());
    record->Use();
    EXPECT_TRUE(record->IsUsed().IsTrue());
    record->Reset();
    EXPECT_FALSE(record->IsUsed().IsTrue());

    QuarnEngine::GameObject* a = m_World->MakeObject("a");
    QuarnEngine::GameObject* b = m_World->MakeObject("b");
    // The first press hands over the previous object, which is none, so lastPressedObject stays
    // null. From there, going from a to b leaves a, and going from b to null leaves b.
    record->set_pressedObject(a);
    EXPECT_EQ(record->lastPressedObject, nullptr);
    record->set_pressedObject(a);
    EXPECT_EQ(record->lastPressedObject, nullptr) << "the same object changes nothing";
    record->set_pressedObject(b);
    EXPECT_EQ(record->lastPressedObject, a);
    record->set_pressedObject(nullptr);
    EXPECT_EQ(record->lastPressedObject, b) << "setting none hands the old one over too";
    EXPECT_EQ(record->get_pressedObject(), nullptr);

    AxisEventRecord* axis = AxisEventRecord::New(nullptr);
    EXPECT_EQ(axis->get_direction(), NavigationDirection::None);
    EXPECT_EQ(axis->get_moveVector().x, 0.0f);
}

TEST_F(UI_EventRecords, MovementIsAnyDeltaButExactlyZero)
{
    // The smallest positive float, about 1.4e-45. Scaled by 1e18 it is about 1.4e-27, an ordinary
    // float whose square, about 2e-54, rounds to zero. The last row therefore fails if movement is
    // judged by a squared length held in a float. The negative zero in the second row compares
    // equal to zero, so it counts as still.
    const float tiny = std::nextafter(0.0f, 1.0f);
    const struct
    {
        Vector2 delta;
        bool moving;
    } cases[] = {
        {Vector2(0.0f, 0.0f), false}, {Vector2(-0.0f, 0.0f), false}, {Vector2(1.0f, 0.0f), true},
        {Vector2(0.0f, -2.0f), true}, {Vector2(1e-3f, 0.0f), true},   {Vector2(tiny * 1e18f, 0.0f), true},
    };
    PointerEventRecord* record = PointerEventRecord::New(nullptr);
    for (const auto& c : cases)
    {
        // Both fields get the same vector, so one table covers IsMoving and IsScrolling.
        record->delta = c.delta;
        record->scrollAmount = c.delta;
        EXPECT_EQ(record->IsMoving().IsTrue(), c.moving) << c.delta.x << ", " << c.delta.y;
        EXPECT_EQ(record->IsScrolling().IsTrue(), c.moving) << c.delta.x << ", " << c.delta.y;
    }
}

TEST_F(UI_EventRecords, AHitWithoutRaycasterHasNoCameraAndAResetHitPointsUp)
{
    PointerEventRecord* record = PointerEventRecord::New(nullptr);
    EXPECT_EQ(record->GetEnterCamera(), nullptr);
    EXPECT_EQ(record->GetPressCamera(), nullptr);
    RaycastResult zero{};
    EXPECT_FALSE(zero.HasTarget().IsTrue());
    EXPECT_EQ(mr::StringToUtf8(zero.ToString()), "");

    RaycasterDouble* raycaster = m_World->MakeObject("caster")->AddComponent<RaycasterDouble>();
    // The camera is set on the raycaster alone, so GetEnterCamera has to reach it through the
    // current hit.
    raycaster->camera = m_World->MakeCamera("eye", 2.0f);
    record->pointerCurrentRaycast.raycaster = raycaster;
    record->pointerCurrentRaycast.m_GameObject = raycaster->get_gameObject();
    EXPECT_EQ(record->GetEnterCamera(), raycaster->camera);
    EXPECT_TRUE(record->pointerCurrentRaycast.HasTarget().IsTrue());
    const std::string text = mr::StringToUtf8(record->pointerCurrentRaycast.ToString());
    EXPECT_NE(text.find("object caster"), std::string::npos) << text;
    EXPECT_NE(text.find("camera eye"), std::string::npos) << text;

    record->pointerCurrentRaycast.distance = 3.0f;
    // Reset does not simply zero the hit: the distance returns to 0, but the world normal becomes
    // 1 in y.
    record->pointerCurrentRaycast.Reset();
    EXPECT_FALSE(record->pointerCurrentRaycast.HasTarget().IsTrue());
    EXPECT_EQ(record->pointerCurrentRaycast.distance, 0.0f);
    EXPECT_EQ(record->pointerCurrentRaycast.worldNormal.y, 1.0f);
    EXPECT_EQ(record->pointerCurrentRaycast.worldNormal.x, 0.0f);
    // Its raycaster gone, the hit has no target and no camera.
    record->pointerPressRaycast.raycaster = raycaster;
    // The press hit still holds its pointer to the raycaster after this call, so GetPressCamera
    // must treat a destroyed raycaster as absent; a plain null test would not be enough.
    m_World->DestroyNow(raycaster->get_gameObject());
    EXPECT_EQ(record->GetPressCamera(), nullptr);
}

TEST_F(UI_EventRecords, AModulesRecordsAreMadeOnceAndResetAtEachUse)
{
    QuarnEngine::UI::EventSystem* system = m_World->MakeObject("events")->AddComponent<QuarnEngine::UI::EventSystem>();
    ModuleDouble* module = system->get_gameObject()->AddComponent<ModuleDouble>();
    EXPECT_EQ(module->eventSystem, system);
    ASSERT_NE(module->raycastResultCache, nullptr);
    QuarnEngine::UI::EventRecordBase* base = module->GetBaseEventRecord();
    // Marking the record as used lets the next fetch show two rules at once: the same object comes
    // back, and its used flag is cleared. A caller that keeps the record loses that state at the
    // next fetch.
    base->Use();
    EXPECT_EQ(module->GetBaseEventRecord(), base);
    EXPECT_FALSE(base->IsUsed().IsTrue());
    EXPECT_EQ(base->ownerSystem, system);

    // The dead zone applies to the length of the input: 0.5, 0.5 is about 0.71 long and passes 0.6
    // although neither axis does. Equal axes go to the vertical one, hence Up and Down there. With
    // a dead zone of 0 even a zero vector gives Down, not None.
    const struct
    {
        float x, y, deadZone;
        NavigationDirection direction;
    } cases[] = {
        {0.5f, 0.0f, 0.6f, NavigationDirection::None}, {0.7f, 0.0f, 0.6f, NavigationDirection::Right},
        {-0.7f, 0.1f, 0.6f, NavigationDirection::Left}, {0.5f, 0.5f, 0.6f, NavigationDirection::Up},
        {-0.5f, -0.5f, 0.6f, NavigationDirection::Down}, {0.2f, -0.3f, 0.0f, NavigationDirection::Down},
        {0.0f, 0.0f, 0.0f, NavigationDirection::Down},
    };
    for (const auto& c : cases)
    {
        AxisEventRecord* axis = module->GetAxisEventRecord(c.x, c.y, c.deadZone);
        EXPECT_EQ(axis->get_direction(), c.direction) << c.x << ", " << c.y << " in " << c.deadZone;
        EXPECT_EQ(axis->get_moveVector().x, c.x);
    }
    EXPECT_EQ(module->GetAxisEventRecord(0.0f, 1.0f, 0.6f), module->GetAxisEventRecord(1.0f, 0.0f, 0.6f));
    // These two values bracket the dead zone that applies when none is passed: 0.59 is inside it
    // and 0.61 is past it.
    EXPECT_EQ(InputModuleBase::ComputeMoveDirection(0.59f, 0.0f), NavigationDirection::None);
    EXPECT_EQ(InputModuleBase::ComputeMoveDirection(0.61f, 0.0f), NavigationDirection::Right);

    QuarnEngine::UI::RaycastResultList* results = mr::New<QuarnEngine::UI::RaycastResultList>();
    EXPECT_EQ(InputModuleBase::FindFirstValidHit(results).m_GameObject, nullptr);
    // The entry without an object comes first and must be passed over; a depth of 4 shows that the
    // second one was returned.
    results->Add(RaycastResult{});
    RaycastResult hit{};
    hit.m_GameObject = system->get_gameObject();
    hit.depth = 4;
    results->Add(hit);
    EXPECT_EQ(InputModuleBase::FindFirstValidHit(results).depth, 4);
    m_World->DestroyNow(system->get_gameObject());
}
}  // namespace
