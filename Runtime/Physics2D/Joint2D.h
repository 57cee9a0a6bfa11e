// Joint2D (class 230, abstract) ties its game object's Rigidbody2D to a
// connected rigid body, or to the world's ground body when none is set.
// AnchoredJoint2D (class 229, abstract) adds the anchor points, with the
// connected anchor optionally configured from where the anchor is. The
// concrete joints build their Box2D joint in CreateJoint; this family
// creates it when the component enters its manager, re-creates it when
// something it was built from changes and, after every world step, breaks
// joints whose reaction exceeds their finite thresholds: "OnJointBreak2D"
// goes to the game object, then the component is destroyed.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Serialize/SerializeMacros.h"

class b2Body;
class b2Joint;
struct b2JointDef;
class Rigidbody2D;

class Joint2D : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(Joint2D, Behaviour, CLASS_Joint2D)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    Joint2D(MemoryLabel label, ObjectCreationMode mode);
    // Touches the world only for a joint still built (one never
    // unregistered): it may run on the batch-delete thread.
    ~Joint2D() override;

    // The main-thread clean-up before the object goes: the library's joint
    // and the breakable-joint entry (under the ID it still has) go.
    void WillUnregister() override;

    // Clones (mode 0) and components added from code re-create the joint;
    // every mode remembers the connected body it was loaded with.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // A negative break force or torque becomes 0.
    void CheckConsistency() override;
    void Reset() override;
    // Destroying (codes 1 and 2) forgets what the joint was built for.
    void Deactivate(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the library's joint (nothing when it cannot exist).
    virtual void CreateJoint() = 0;
    // Drops the library's joint; connectedBodyChanged tells a joint that
    // what it was built for is gone for good.
    virtual void DestroyJoint(bool connectedBodyChanged);
    virtual bool SwapsBodies() const { return false; }
    virtual bool CanSetConnectedBody() const { return true; }

    // DestroyJoint, then CreateJoint when active and enabled.
    void ReCreate(bool connectedBodyChanged);

    Rigidbody2D* GetConnectedBody() const;
    // The stored reference (0 for none), live or not.
    InstanceID GetConnectedBodyInstanceID() const { return m_ConnectedRigidBody.GetInstanceID(); }
    // 0 for none; re-creates with a new reference.
    void SetConnectedBody(InstanceID rigidbody);
    bool GetEnableCollision() const { return m_EnableCollision; }
    void SetEnableCollision(bool enable);
    float GetBreakForce() const { return m_BreakForce; }
    void SetBreakForce(float force);
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetBreakTorque(float torque);

    b2Joint* GetJoint() const { return m_Joint; }
    // The reaction of the last step at the fixed time step (0 without a joint
    // or below a step of 1e-4).
    Vector2f GetReactionForce(float dt) const;
    float GetReactionTorque(float dt) const;
    // Whether the reaction exceeds a finite threshold: the force's length,
    // else the torque taken with its sign.
    bool ShouldBreak(const Vector2f& force, float torque) const;

    static void RegisterClass();
    // Class start-up: the stored name of the collision flag, and the joint
    // layer's hooks into the step and the rigid bodies.
    static void InitializeClass();
    static void CleanupClass();

    // The break pass of a step.
    static void BreakJoints();
    // How many joints are tested for breaking; for tests.
    static size_t GetBreakableJointCount();

protected:
    // The shared end of every creation: bodies, self-connection, the world's
    // joint, waking, the breakable list. The definition's bodies are filled
    // here.
    void FinishCreation(b2JointDef& def, b2Body* bodyA, b2Body* bodyB);
    // The joint's own body (made on demand), or null (logged) without one.
    b2Body* OwnBody();
    // The connected rigid body's body (made on demand), else the ground.
    b2Body* ConnectedBodyOrGround();
    bool CanCreate() const;

    bool m_EnableCollision;
    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    float m_BreakForce;
    float m_BreakTorque;

    b2Joint* m_Joint;
    InstanceID m_LastConnectedBody;
};

class AnchoredJoint2D : public Joint2D
{
    QUARN_DECLARE_OBJECT_CLASS(AnchoredJoint2D, Joint2D, CLASS_AnchoredJoint2D)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    AnchoredJoint2D(MemoryLabel label, ObjectCreationMode mode);
    ~AnchoredJoint2D() override;

    // A non-finite anchor or connected anchor becomes (0, 0).
    void CheckConsistency() override;
    void Reset() override;

    const Vector2f& GetAnchor() const { return m_Anchor; }
    virtual void SetAnchor(const Vector2f& anchor);
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    virtual void SetConnectedAnchor(const Vector2f& anchor);
    bool GetAutoConfigureConnectedAnchor() const { return m_AutoConfigureConnectedAnchor; }
    void SetAutoConfigureConnectedAnchor(bool autoConfigure) { m_AutoConfigureConnectedAnchor = autoConfigure; }

    static void RegisterClass();

protected:
    // The local anchors of body A and body B; with automatic configuration
    // the connected anchor is pinned where the anchor is now.
    void ConfigureAnchors(b2Body* bodyA, b2Body* bodyB, Vector2f& outLocalA, Vector2f& outLocalB);

    bool m_AutoConfigureConnectedAnchor;
    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
};
