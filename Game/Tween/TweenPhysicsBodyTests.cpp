// Tweens on objects with a real 3D rigid body, over the tween engine's own
// table of the scripts' Rigidbody: the engine's physics module started, the
// body stepped by the physics manager's fixed step in the player loop.
#include "Game/Tween/Testing/TweenFramesTestSupport.h"

#include <cmath>

#include "Game/Tween/TweenArgs.h"
#include "Game/Tween/TweenRigidBody.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "ScriptingAPI/ManagedCollision.h"
#include "ScriptingAPI/ManagedTransform.h"

using namespace tweentest;

namespace
{
namespace qe = QuarnEngine;

// Runs tweens against a native rigid body and checks that body and transform agree after the fixed
// step. SetUp starts the job queue, the base fixture, the physics module and a physics manager in
// that order, and TearDown undoes them, giving back the manager that was there before. Each test
// makes a body with MakeBody, starts a tween or turns the body directly, advances with Frames,
// then compares the native pose with the script-side transform.
class TweenPhysicsBodyTest : public TweenFramesTest
{
protected:
    void SetUp() override
    {
        // Remembers whether this fixture made the queue, so that TearDown leaves alone one that
        // already existed.
        m_OwnQueue = !IsJobQueueCreated();
        if (m_OwnQueue)
            CreateJobQueue();
        TweenFramesTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested for here before going on.
        if (HasFatalFailure())
            return;
        m_Manager->RebuildClassTables();
        // The module fills its player-loop hooks (the fixed step among them).
        InitializePhysicsModule();
        m_PreviousPhysics = GetManagerContext().GetManager(ManagerContext::kPhysicsManager);
        m_Physics = static_cast<PhysicsManager*>(ClassRegistry::CreateObject(
            CLASS_PhysicsManager, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        ASSERT_NE(m_Physics, nullptr);
        GetManagerContext().SetManager(ManagerContext::kPhysicsManager, m_Physics);
        m_Physics->AwakeFromLoad(kAwakeFromLoadDefault);
        // With no hook set, tweens reach bodies through the tween engine's own table.
        SetTweenRigidBodyHook(nullptr);
    }
    void TearDown() override
    {
        // Goes first, while the physics manager and module still exist.
        TweenFramesTest::TearDown();
        // Null when SetUp stopped early. Otherwise the previous manager is put back before the
        // deletion, so the context does not point at a deleted object.
        if (m_Physics != nullptr)
        {
            GetManagerContext().SetManager(ManagerContext::kPhysicsManager, m_PreviousPhysics);
            DeleteObject(m_Physics);
        }
        CleanupPhysicsModule();
        if (m_OwnQueue)
            DestroyJobQueue();
    }
    void RegisterExtraClasses() override
    {
        // The manager classes lead up to PhysicsManager, and Collider comes before BoxCollider;
        // keep this order when adding classes.
        GameManager::RegisterClass();
        GlobalGameManager::RegisterClass();
        PhysicsManager::RegisterClass();
        Rigidbody::RegisterClass();
        Collider::RegisterClass();
        BoxCollider::RegisterClass();
    }
    void InitializeExtraClasses() override
    {
        Rigidbody::InitializeClass();
        Collider::InitializeClass();
    }

    // A named object with a box collider and a body without gravity.
    qe::GameObject* MakeBody(const char* name)
    {
        // The checks here are EXPECT, since ASSERT cannot be used in a function that returns a
        // value; hence the null test before the native body is touched. Gravity is off so that the
        // tween is the only source of motion.
        qe::GameObject* object = MakeObject(name);
        EXPECT_NE(object->AddComponent<qe::BoxCollider>(), nullptr);
        qe::Rigidbody* body = object->AddComponent<qe::Rigidbody>();
        EXPECT_NE(body, nullptr);
        if (body != nullptr)
            NativeBody(object).SetUseGravity(false);
        return object;
    }
    // Unqualified Rigidbody is the native class and qe::Rigidbody the script one. The wrapper's
    // native pointer is untyped, so it is cast to Object first and then down to Rigidbody. The
    // object must have a body, as the pointer is dereferenced unchecked.
    static Rigidbody& NativeBody(qe::GameObject* object)
    {
        return *static_cast<Rigidbody*>(
            static_cast<::Object*>(ManagedObjectGetNative(object->GetComponent<qe::Rigidbody>())));
    }

private:
    PhysicsManager* m_Physics = nullptr;
    Object* m_PreviousPhysics = nullptr;
    bool m_OwnQueue = false;
};

ManagedObject* BodyArgNumber(float value) { return Boxed(value); }
ManagedObject* BodyArgKey(const char* key) { return Text(key); }
}  // namespace

TEST_F(TweenPhysicsBodyTest, AMoveTweenOnABodyMovesItThroughThePhysicsStep)
{
    qe::GameObject* object = MakeBody("Crate");
    qe::GameObject* plain = MakeObject("Marker");
    EXPECT_TRUE(TweenHasRigidBody(object));
    EXPECT_FALSE(TweenHasRigidBody(plain));

    // The table is given as alternating keys and values. Only x is named, so y must stay at 0.
    TweenEngine::StartMoveTween(object, TweenEngine::MakeArgTable(Pairs({BodyArgKey("x"), BodyArgNumber(1.0f), BodyArgKey("duration"), BodyArgNumber(0.1f), BodyArgKey("easing"), Text("linear")})));
    ManagedArrayOf<TweenEngine*>* tweens = object->GetComponents<TweenEngine>();
    ASSERT_EQ(tweens->length, 1);
    EXPECT_TRUE(tweens->Get(0)->viaRigidBody.IsTrue());

    Frames(2);
    const Rigidbody& body = NativeBody(object);
    // Copied by value, because body is a reference whose position changes in later frames.
    // Strictly between 0 and 1 shows a move in progress, not a jump to the end.
    const float midway = body.GetPosition().x;
    EXPECT_GT(midway, 0.0f) << "the body moved in the fixed steps";
    EXPECT_LT(midway, 1.0f);
    EXPECT_NEAR(object->get_transform()->get_position().x, midway, 1e-5f) << "the step wrote the body's pose back";

    // Eight frames in all, enough to outlast the 0.1 duration, so the body must now rest at the
    // target.
    Frames(6);
    EXPECT_NEAR(body.GetPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(object->get_transform()->get_position().x, 1.0f, 1e-5f);
    EXPECT_EQ(body.GetPosition().y, 0.0f) << "no gravity, no other motion";
    EXPECT_EQ(body.GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f)) << "placed, not pushed";
}

TEST_F(TweenPhysicsBodyTest, ARotationThroughTheBodyTurnsIt)
{
    qe::GameObject* object = MakeBody("Wheel");
    const qe::Quaternion quarter = qe::Quaternion::AngleAxis(90.0f, qe::Vector3(0.0f, 1.0f, 0.0f));
    TweenTurnRigidBody(object, quarter);
    // The turn is made on the body; the transform is read only after a frame, once the step has
    // copied the pose over.
    Frames(1);
    const qe::Quaternion turned = object->get_transform()->get_rotation();
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped. An unturned object would give about 0.707, the cosine of half of 90 degrees, and
    // fail.
    EXPECT_NEAR(std::fabs(qe::Quaternion::Dot(turned, quarter)), 1.0f, 1e-5f) << "written back by the step";
    TweenTurnRigidBody(MakeObject("Bare"), quarter);  // no body: nothing happens
}
