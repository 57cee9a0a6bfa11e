// Collider2D (class 53, abstract): gives a game object a shape in the 2D
// world. It owns the Box2D fixtures that carry the shape, picks the body they
// hang on (its own game object's Rigidbody2D, else the nearest ancestor's,
// else the world's static ground body), and keeps them in step with the
// component: enabling and disabling, property changes, transform and scale
// changes, and bodies appearing or going away. The concrete shapes (box,
// circle, polygon) only build their Box2D shapes in body space
// (CreateShapes) and hand them to CreateFixtures.
//
// Every rebuild destroys the fixtures and makes them again (mass recomputed
// once). Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Serialize/SerializeMacros.h"

class b2Body;
class b2Fixture;
class b2Shape;
struct b2FixtureDef;
class Polygon2D;
class Rigidbody2D;
class Transform;
class Collider2D;

// What the contact layer does for colliders: when a collider's fixtures go
// (pairs kept to wait for their contacts to come back, or dropped without
// reports, with pending reports naming the collider cancelled) and when the
// collider goes away (every pair naming it erased). With none installed no
// pair is recorded, so there is nothing to mark.
struct Collider2DContactHooks
{
    void (*markPairs)(Collider2D& collider, bool keepContacts) = nullptr;
    void (*erasePairs)(Collider2D& collider) = nullptr;
};
const Collider2DContactHooks& GetCollider2DContactHooks();
void SetCollider2DContactHooks(const Collider2DContactHooks& hooks);

class Collider2D : public Behaviour
{
    QUARN_DECLARE_OBJECT_CLASS(Collider2D, Behaviour, CLASS_Collider2D)
    QUARN_DECLARE_OBJECT_SERIALIZE()
public:
    Collider2D(MemoryLabel label, ObjectCreationMode mode);
    ~Collider2D() override;

    // Builds (keeping contacts) for clones, components added from code and
    // animated properties; a loaded collider builds when it enters its
    // manager.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Density clamped to [0, 1e6]; a non-finite offset becomes (0, 0).
    void CheckConsistency() override;
    void Reset() override;
    // Called once by AddComponent after Reset: the shapes fit themselves to
    // the game object's renderer (FitToRenderer).
    void ResetFromContext() override {}
    uint32_t GetMessageInterest() const override;
    // Leaves the manager, drops the fixtures without keeping contacts, and
    // forgets the collider's contact pairs and ignored pairs.
    void Deactivate(int32_t mode) override;
    // Builds when there are no fixtures.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Each shape builds its pieces in body space and calls CreateFixtures.
    virtual void CreateShapes(const Rigidbody2D* excluded) = 0;
    // "OnSetPolygon2D": nothing here; the box and the polygon fit to it.
    virtual void OnSetPolygon2D(const Polygon2D& polygon) {}

    void FitToRenderer() { ResetFromContext(); }

    // Rebuilds the fixtures: the entry point of property setters and body
    // changes. The excluded body (one going away) is passed over when the
    // body is looked for.
    void Recreate(bool keepContacts, const Rigidbody2D* excluded);
    void DestroyFixtures(bool keepContacts);
    // With pieces, one fixture per piece (mass recomputed once after all);
    // without, one fixture from the definition's own shape.
    void CreateFixtures(const Matrix4x4f& matrix, b2FixtureDef& def, b2Body* body, const b2Shape* const* pieces,
                        int32_t pieceCount);
    // The body the fixtures go on and the collider-to-body matrix: the own
    // game object's active Rigidbody2D with a body (not excluded), else the
    // nearest such ancestor's, else the ground body (null without a world).
    b2Body* CalculateBodyTransform(const Rigidbody2D* excluded, Matrix4x4f& outMatrix) const;
    // The rigid body of the fixtures' body when that is not static; else,
    // with search, the own or nearest ancestor's Rigidbody2D whatever its
    // state; else null.
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    // Existing contacts are filtered again and the body woken.
    void Refilter();
    bool OverlapPoint(const Vector2f& point) const;
    // Wakes both bodies of every contact of the fixtures' body.
    void WakeTouchingBodies();
    // The world went with its bodies and fixtures: drop the pointers.
    void ForgetFixturesOfDestroyedWorld();

    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    const Vector2f& GetOffset() const { return m_Offset; }
    // Changes of a squared length of at most 1e-10 do nothing.
    void SetOffset(const Vector2f& offset);
    float GetDensity() const { return m_Density; }
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    InstanceID GetMaterialInstanceID() const { return m_Material.GetInstanceID(); }

    // "OnTransformChanged".
    void OnTransformChanged(uint32_t changeMask);

    const dynamic_array<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    bool HasFixtures() const { return !m_Fixtures.empty(); }
    const Matrix4x4f& GetBuildMatrix() const { return m_BuildMatrix; }
    const Vector3f& GetBodyScale() const { return m_BodyScale; }
    // How many times fixtures were made; for tests and diagnostics.
    uint32_t GetFixtureBuildCount() const { return m_FixtureBuildCount; }

    static void RegisterClass();
    // Class start-up: the message handlers and the manager's access.
    static void InitializeClass();
    static void CleanupClass();

protected:
    // The GameObject exists and is active.
    bool IsInActiveGameObject() const;
    Transform* GetColliderTransform() const;
    // The polygon skin radius of the 2D settings.
    static float GetPolygonSkinRadius();

    float m_Density;
    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger;
    bool m_UsedByEffector;
    Vector2f m_Offset;

private:
    b2Body* GetFixtureBody() const;
    Rigidbody2D* GetBodyOwner() const;

    dynamic_array<b2Fixture*> m_Fixtures;
    Matrix4x4f m_BuildMatrix;
    Vector3f m_BodyScale;
    uint32_t m_FixtureBuildCount;
};

// The stored form of the shapes' vectors: "Vector2f" with "x", "y" (the
// node carrying meta flag 0x200000).
struct Collider2DVector
{
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
    }
    Vector2f* value;
};

// Meta flag of the shapes' vector nodes.
constexpr uint32_t kCollider2DVectorMetaFlags = 0x200000;
