// Collider (class 56, abstract): the component base of every 3D collision
// shape. An enabled collider on an active game object owns exactly one kit
// shape. The shape sits on the dynamic actor of the Rigidbody of its own
// game object or of the nearest active ancestor that has one, with a local
// pose relative to that body; otherwise on a static actor made for this
// collider alone, placed from its Transform.
//
// The shape's two filter records carry what the scene's filter shader reads:
// word 0 the layer (bits 0-7) and the contact reports scripts want (bits 8
// and up), words 1 and 3 the two halves of this collider's address, and
// simulation word 2 the actor kind (1 static, 2 dynamic), continuous
// detection (4 against static, 8 against dynamic shapes) and collisions off
// (0x10). The ignore list is sorted by address, without duplicates, and
// symmetric (PhysicsManager::IgnoreCollision updates both sides).
//
// The kinds (BoxCollider, SphereCollider) supply the kit geometry; the rest
// is done here. Main thread only: the filter shader reads the records on
// the kit's workers during a step, and they are only written between steps.
#pragma once

#include <cstdint>

#include "Kits/Physics3D/PxPhysicsAPI.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/SerializeMacros.h"

class Rigidbody;
class Transform;
struct TransformTRS;

class Collider : public Component
{
    QUARN_DECLARE_OBJECT_CLASS(Collider, Component, CLASS_Collider)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    // Report requests of filter word 0 (kit pair flags shifted up by 8).
    enum : uint32_t
    {
        kReportEnterExit = 0x21400,
        kReportEnterStayExit = 0x21C00,
    };
    // Simulation filter word 2.
    enum : uint32_t
    {
        kFilterStaticActor = 1,
        kFilterDynamicActor = 2,
        kFilterContinuousStatic = 4,
        kFilterContinuousDynamic = 8,
        kFilterCollisionsOff = 0x10,
    };

    Collider(MemoryLabel label, ObjectCreationMode mode);
    // The shape is already gone (Deactivate or WillUnregister ran).
    ~Collider() override;

    // With the game object inactive or the collider disabled: no shape.
    // Otherwise an existing shape takes the loaded material and trigger
    // flag, a missing one is made, and the body's mass is updated.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Trigger pairs ended without exit messages, the shape released, and
    // this collider taken off every ignore list it is on.
    void Deactivate(int32_t kind) override;
    // The same, on the thread that unregisters it, never where the object is
    // freed (the batch-delete thread): a collider destroyed without its
    // deactivation (its game object inactive) leaves the kit and the other
    // colliders' lists there.
    void WillUnregister() override;
    // A shape on a static actor takes the new report request (a body's
    // shapes are re-tagged by the body).
    void MessageInterestChanged(uint32_t mask) override;
    uint32_t GetMessageInterest() const override { return kInterestTransformChanged; }

    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled; }
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    // The body whose actor carries the shape; null for a static actor or
    // without a shape.
    Rigidbody* GetRigidbody() const;
    // Without a shape: the world position with zero extent; with one: the
    // kit's world bounds of the shape.
    virtual AABB GetBounds() const;

    // Each kind builds its geometry and calls CreateWithGeometry.
    virtual void Create(Rigidbody* ignoredBody) = 0;
    // Each kind replaces its geometry in place from the current scale.
    virtual void ScaleChanged() = 0;
    // Releases the shape (a static actor goes with it; a body's actor only
    // loses the shape).
    virtual void Cleanup();
    void Recreate();
    void CreateIfActive();
    // The world rotation and position (no scale) of the collider; the kinds
    // use their centre.
    virtual Matrix4x4f CalculateTransform(const Transform& transform) const;
    // "OnTransformChanged": a changed body under a new parent re-creates the
    // shape; the kinds then handle scale, pose and mass.
    virtual void TransformChanged(uint32_t mask);
    // The static actor's pose from the Transform.
    virtual void FetchPoseFromTransform();

    void CreateWithGeometry(const physx::PxGeometry& geometry, Rigidbody* ignoredBody);
    // The own game object's Rigidbody when it is active and not ignored,
    // else the nearest such one of an ancestor.
    Rigidbody* FindNewAttachedRigidbody(Rigidbody* ignoredBody) const;
    void CreateShape(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int32_t collisionDetectionMode,
                     bool collisionsOff);
    // The collider's pose in the body's unscaled space; false (the error
    // logged) when not finite.
    bool CalculateRelativeMatrix(const Transform& bodyTransform, Matrix4x4f& outMatrix) const;
    void SetMaterial(PPtr<PhysicMaterial> material);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    void UpdateMassOfRigidbody();
    void SetIgnoreCollision(Collider* other, bool ignore);
    bool IsIgnoring(const Collider* other) const;
    const dynamic_array<Collider*>& GetIgnoredColliders() const { return m_IgnoredColliders; }
    // The body goes away: the shape goes to another body or a static actor.
    void ReattachAfterBodyRemoval(Rigidbody* body);
    // "OnLayersChanged": both filter records take the game object's layer.
    void LayersChanged();
    // "ForceRecreateCollider".
    void ForceRecreate();

    physx::PxShape* GetShape() const { return m_Shape; }
    // The transform's lossy world scale; (1, 1, 1) without a transform.
    Vector3f GetTransformLossyScale() const;
    // The world position of a point in the transform's space (TransformPoint)
    // and the world rotation; false without a transform.
    bool GetTransformPose(const Vector3f& point, Vector3f& outPosition, Quaternionf& outRotation) const;
    float GetContactOffset() const { return m_ContactOffset; }
    // The report request of a message-interest mask (filter word 0 bits 8 and up).
    static uint32_t ReportRequestOfInterest(uint32_t mask);
    // The collider named by a shape's filter words 1 and 3.
    static Collider* FromFilterData(const physx::PxFilterData& data);

    static void RegisterClass();
    // Class start-up: the message handlers.
    static void InitializeClass();

protected:
    // Asks the memory for what making the shape reads of the game object,
    // the transform and the collider's own fields before they are read, so
    // that they arrive together rather than one after the other as each
    // read names the next. Changes nothing.
    virtual void PrefetchShapeInputs() const;
    bool IsActiveAndEnabled() const;
    Transform* GetColliderTransform() const;
    // The shape flags of the trigger rule for the shape as it stands.
    physx::PxShapeFlags AdjustedFlags(physx::PxShapeFlags flags, physx::PxGeometryType::Enum kind,
                                      const physx::PxRigidActor& actor) const;
    physx::PxMaterial* ChooseMaterial() const;

    // What a switch on or off reads first, right after the component's game
    // object: the shape, the flags and the contact offset.
    physx::PxShape* m_Shape;
    bool m_Enabled;
    bool m_IsTrigger;
    // Set by a kind when it posts a deferred message of its own, cleared
    // when it withdraws it: while clear there is nothing to withdraw, and
    // the message, further along the kind's fields, is not read.
    bool m_DeferredMessageMayWait;
    float m_ContactOffset;

private:
    // The collider's transform as last found, with what a shape's making
    // reads through it, so that a switch on does not walk the game object's
    // component list and the transform's record again: the first three are
    // kept while the component lists' version stands (it moves with every
    // change of a list and of a component's link to its game object), the
    // node's slots while the records' layout count stands as well (it moves
    // whenever a transform gets another record or node, or a node another
    // parent; the values in the slots are read when used).
    struct TransformLink
    {
        uint64_t componentsVersion = ~uint64_t(0);
        uint64_t layoutVersion = ~uint64_t(0);
        Transform* transform = nullptr;
        GameObject* transformGameObject = nullptr;
        // The Rigidbody of the transform's game object (null for none).
        Rigidbody* ownBody = nullptr;
        // The node's slots when its walk up has no parent node (its world
        // values are its local ones); null otherwise.
        const TransformTRS* rootSlots = nullptr;
    };
    // The link with its first three fields current.
    const TransformLink& LinkedTransform() const;
    // The link with all of it current (the transform's record is built
    // when it has none, as the transform's own queries do).
    const TransformLink& LinkedTransformAndSlots() const;

    mutable TransformLink m_TransformLink;

protected:
    PPtr<PhysicMaterial> m_Material;
    dynamic_array<Collider*> m_IgnoredColliders;
};
