/*
 * Runs a skinned mesh as a PhysX cloth and writes the simulated shape back over the skinned
 * vertices. Setup welds the mesh into particles, cooks a fabric, creates the kit cloth and pushes
 * the stored settings and colliders into it. Each frame UpdateFromSkinning turns the skinned
 * vertices into a target pose and constraints and remembers the buffers; after the scene has
 * stepped, FetchResults overwrites those same buffers. m_Remap (vertex to particle) links the two
 * sides, and m_KitCloth being null means there is nothing to simulate. Settings live in members,
 * so they survive Release and a new Setup.
 */
#include "Runtime/Physics/Cloth.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/SkinnedMeshRenderer.h"
#include "Runtime/Physics/CollisionMeshData.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsManager.h"

using namespace physx;

const char* const kClothMissingRendererMessage = "Cannot initialize Cloth: Missing SkinnedMeshRenderer component";
const char* const kClothNoCollisionMeshMessage = "Cannot initialize Cloth: Unable to extract collision mesh";
const char* const kClothNoFabricMessage = "Cannot initialize Cloth: Could not create PhysX PxClothFabric";
const char* const kClothAllParticlesFixedMessage =
    "All cloth particles are fixed so the Cloth component is not initialized";

namespace
{
// Stands for "no limit" in both coefficients; code below compares against it before scaling, so an
// unlimited value stays recognisable.
const float kLargestFloat = std::numeric_limits<float>::max();

// The range messages of the setters.
float AtLeastZero(float value)
{
    if (value < 0.0f)
    {
        LogFormat(kLogModeError, 0, "value must be greater than or equal to 0");
        return 0.0f;
    }
    return value;
}

float AtMostOne(float value)
{
    if (value > 1.0f)
    {
        LogFormat(kLogModeError, 0, "value must be smaller than or equal to 1");
        return 1.0f;
    }
    return value;
}

// base points at the first vertex's vector inside an interleaved buffer, so with stride 40 vertex
// 3 is read at byte 120. memcpy makes no demand on the alignment of base or stride, and the size_t
// casts keep the product from overflowing an int.
Vector3f ReadVector(const uint8_t* base, int stride, int32_t i)
{
    Vector3f v;
    std::memcpy(&v, base + static_cast<size_t>(i) * static_cast<size_t>(stride), sizeof(v));
    return v;
}

void WriteVector(uint8_t* base, int stride, int32_t i, const Vector3f& v)
{
    std::memcpy(base + static_cast<size_t>(i) * static_cast<size_t>(stride), &v, sizeof(v));
}

Transform* ComponentTransform(const Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? static_cast<Transform*>(go->GetTransform()) : nullptr;
}

Transform* RendererTransform(const SkinnedMeshRenderer& renderer)
{
    return ComponentTransform(renderer);
}

// False for NaN as well as for either infinity in any component.
bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

// The game object is held by instance ID and looked up again at each use, so callers test the
// result for null. GetInstanceID needs no lookup and can still label messages when the object
// cannot be found.
Cloth::Cloth(GameObject& gameObject)
    : m_Coefficients(kMemPhysics),
      m_CapsuleColliders(kMemPhysics),
      m_SphereColliders(kMemPhysics),
      m_UniqueSpheres(kMemPhysics),
      m_CollisionSpheres(kMemPhysics),
      m_NotedCapsules(kMemPhysics),
      m_Remap(kMemPhysics),
      m_Triangles(kMemPhysics),
      m_ParticlePositions(kMemPhysics),
      m_ParticleNormals(kMemPhysics)
{
    m_GameObject.SetInstanceID(gameObject.GetInstanceID());
}

Cloth::~Cloth()
{
    Release();
}

GameObject* Cloth::GetGameObject() const
{
    return m_GameObject.Dereference();
}

int32_t Cloth::GetInstanceID() const
{
    return m_GameObject.GetInstanceID();
}

SkinnedMeshRenderer* Cloth::GetRenderer() const
{
    GameObject* go = GetGameObject();
    return go != nullptr ? go->QueryComponent<SkinnedMeshRenderer>() : nullptr;
}

// --- settings ------------------------------------------------------------------

void Cloth::SetBendingStiffness(float value)
{
    // The lower bound is tested first, so one call logs at most one message: -0.5 is stored as 0
    // and 1.7 as 1. Without a kit cloth the value just waits in the member for ApplySettings.
    m_BendingStiffness = AtMostOne(AtLeastZero(value));
    if (m_KitCloth != nullptr)
        ApplyStiffness(PxClothFabricPhaseType::eBENDING, m_BendingStiffness);
}

void Cloth::SetStretchingStiffness(float value)
{
    if (value <= 0.0f)
    {
        LogFormat(kLogModeError, 0, "value must be greater than 0");
        value = 0.0f;
    }
    m_StretchingStiffness = AtMostOne(value);
    if (m_KitCloth != nullptr)
    {
        // The fabric sorts its stretch constraints into vertical and horizontal phases, and the
        // one setting drives both; ApplySettings has to do the same.
        ApplyStiffness(PxClothFabricPhaseType::eVERTICAL, m_StretchingStiffness);
        ApplyStiffness(PxClothFabricPhaseType::eHORIZONTAL, m_StretchingStiffness);
    }
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    if (m_KitCloth != nullptr)
        ApplyTethers();
}

void Cloth::SetDamping(float value)
{
    m_Damping = AtMostOne(AtLeastZero(value));
    if (m_KitCloth != nullptr)
        m_KitCloth->setDampingCoefficient(PxVec3(m_Damping));
}

void Cloth::SetFriction(float value)
{
    m_Friction = AtMostOne(AtLeastZero(value));
    if (m_KitCloth != nullptr)
        m_KitCloth->setFrictionCoefficient(m_Friction);
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = AtLeastZero(value);
    if (m_KitCloth != nullptr)
        m_KitCloth->setCollisionMassScale(m_CollisionMassScale);
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    if (m_KitCloth != nullptr)
        ApplyVirtualParticles();
}

void Cloth::SetSolverFrequency(float value)
{
    if (value < 1.0f)
    {
        LogFormat(kLogModeError, 0, "value must be greater than or equal to 1");
        value = 1.0f;
    }
    m_SolverFrequency = value;
    if (m_KitCloth != nullptr)
        m_KitCloth->setSolverFrequency(m_SolverFrequency);
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = AtLeastZero(value);
    if (m_KitCloth != nullptr)
        m_KitCloth->setSleepLinearVelocity(m_SleepThreshold);
}

bool Cloth::SetCoefficients(const dynamic_array<ClothConstrainCoefficients>& coefficients)
{
    // The kit cloth indexes them by particle: another length cannot be used.
    if (coefficients.size() != static_cast<size_t>(m_ParticleCount))
    {
        LogFormat(kLogModeError, GetInstanceID(),
                  "Cloth coefficients: %zu entries given for %d particles; the coefficients are unchanged",
                  coefficients.size(), static_cast<int>(m_ParticleCount));
        return false;
    }
    // The new distances reach the motion and separation constraints at the next
    // UpdateFromSkinning. Whether a particle is fixed is decided in Setup, through its inverse
    // weight, so changing a maxDistance between 0 and a positive value does not alter that weight
    // until Setup runs again.
    m_Coefficients = coefficients;
    return true;
}

void Cloth::ApplyStiffness(PxClothFabricPhaseType::Enum phase, float stiffness)
{
    // The config is read back first so that its other fields keep their values; just the stiffness
    // is replaced. m_KitCloth must exist, which the callers check.
    PxClothStretchConfig config = m_KitCloth->getStretchConfig(phase);
    config.stiffness = stiffness;
    m_KitCloth->setStretchConfig(phase, config);
}

void Cloth::ApplyTethers()
{
    // Tethers tie free particles to fixed ones, so without a fixed particle the stiffness is 0
    // whatever the setting says. This depends on m_HasFixedParticles, which Setup fills in before
    // it calls ApplySettings. The second argument is the stretch limit: 1 lets a tether reach its
    // rest length and no further.
    m_KitCloth->setTetherConfig(PxClothTetherConfig(m_UseTethers && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f));
}

void Cloth::ApplyVirtualParticles()
{
    // One weight triple serves every virtual particle: a third of each corner, which is the
    // triangle's centre.
    const PxVec3 weight(1.0f / 3.0f);
    if (!m_UseVirtualParticles)
    {
        // Zero virtual particles removes those set earlier, so the setting can be turned off on a
        // live cloth.
        m_KitCloth->setVirtualParticles(0, nullptr, 1, &weight);
        return;
    }
    const size_t triangles = m_Triangles.size() / 3;
    dynamic_array<PxU32> indices(kMemTempAlloc);
    // Each virtual particle takes four indices: the three corner particles and then the row of the
    // weight table, here 0. Two triangles (0,1,2) and (2,1,3) give 0,1,2,0, 2,1,3,0.
    indices.resize_uninitialized(triangles * 4);
    for (size_t t = 0; t < triangles; ++t)
    {
        indices[4 * t] = m_Triangles[3 * t];
        indices[4 * t + 1] = m_Triangles[3 * t + 1];
        indices[4 * t + 2] = m_Triangles[3 * t + 2];
        indices[4 * t + 3] = 0;
    }
    m_KitCloth->setVirtualParticles(static_cast<PxU32>(triangles), indices.data(), 1, &weight);
}

void Cloth::ApplySettings()
{
    // A new kit cloth starts with the kit's own defaults, so Setup ends by calling this. The
    // setters for gravity, inertia scale and continuous collision just store their value; this is
    // where it reaches the kit.
    if (m_KitCloth == nullptr)
        return;
    ApplyStiffness(PxClothFabricPhaseType::eBENDING, m_BendingStiffness);
    ApplyStiffness(PxClothFabricPhaseType::eVERTICAL, m_StretchingStiffness);
    ApplyStiffness(PxClothFabricPhaseType::eHORIZONTAL, m_StretchingStiffness);
    ApplyTethers();
    m_KitCloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
    m_KitCloth->setDampingCoefficient(PxVec3(m_Damping));
    m_KitCloth->setLinearInertiaScale(PxVec3(m_InertiaScale));
    m_KitCloth->setAngularInertiaScale(PxVec3(m_InertiaScale));
    m_KitCloth->setFrictionCoefficient(m_Friction);
    m_KitCloth->setCollisionMassScale(m_CollisionMassScale);
    m_KitCloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, m_UseContinuousCollision);
    ApplyVirtualParticles();
    m_KitCloth->setSolverFrequency(m_SolverFrequency);
    m_KitCloth->setSleepLinearVelocity(m_SleepThreshold);
}

// --- set-up and release --------------------------------------------------------

void Cloth::ComputeClothNormals(const dynamic_array<Vector3f>& positions, const dynamic_array<uint16_t>& triangles,
                                dynamic_array<Vector3f>& normals)
{
    // normals is cleared before positions is read, so the two must not be the same array. Each
    // index in triangles must be below positions.size().
    normals.resize_uninitialized(positions.size());
    for (Vector3f& n : normals)
        n = Vector3f(0.0f, 0.0f, 0.0f);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const uint16_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        // The cross product's length is twice the triangle's area, so larger triangles weigh more
        // in the sum. Right-angled legs of 1 give length 1, legs of 2 give length 4.
        const Vector3f n = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3f& n : normals)
    {
        const float length = Magnitude(n);
        // A particle in no triangle, or one whose triangles cancel out, has a sum near zero; the
        // test avoids dividing by it.
        n = length > 1e-5f ? n / length : Vector3f(0.0f, 0.0f, 0.0f);
    }
}

void Cloth::Release()
{
    if (m_KitCloth != nullptr)
    {
        // The fabric can be asked for only while the cloth lives, so it is fetched before the
        // release. It goes after the cloth that uses it. Releasing the cloth also takes it out of
        // its scene.
        PxClothFabric* fabric = m_KitCloth->getFabric();
        m_KitCloth->release();
        if (fabric != nullptr)
            fabric->release();
        m_KitCloth = nullptr;
    }
    // The scene belongs to the physics manager; just the pointer is dropped.
    m_Scene = nullptr;
    if (SkinnedMeshRenderer* renderer = GetRenderer())
    {
        // Another cloth may have been given to the renderer since; its link must stay.
        if (renderer->GetCloth() == this)
            renderer->SetCloth(nullptr);
    }
    // The particle arrays keep their contents, but with a count of 0 SetCoefficients accepts
    // nothing except an empty array until a set-up succeeds.
    m_ParticleCount = 0;
    m_VertexCount = 0;
}

void Cloth::Setup()
{
    // 1.
    Release();
    // 2.
    SkinnedMeshRenderer* renderer = GetRenderer();
    if (renderer == nullptr)
    {
        // Nothing has been recorded yet at this point; the renderer is needed both for the mesh
        // and for the link that brings skinned vertices here.
        LogFormat(kLogModeError, GetInstanceID(), "%s", kClothMissingRendererMessage);
        return;
    }
    // 3.
    renderer->SetCloth(this);
    Mesh* mesh = renderer->GetMesh();
    if (mesh == nullptr)
        return;
    // Recorded before the steps that can fail, so UpdateFromSkinning can tell a mesh that was
    // already tried from a new one. The renderer keeps its link to this cloth after a later
    // failure, which lets a changed mesh start another attempt.
    m_TriedMesh = mesh->GetInstanceID();
    m_TriedVertexCount = mesh->GetVertexCount();
    // 4.
    Transform* transform = RendererTransform(*renderer);
    if (transform == nullptr)
        return;
    m_SetupPosition = transform->GetPosition();
    // 5.
    Mesh* stored = m_Mesh.Dereference();
    // Coefficients are indexed by particle, so those of another mesh mean nothing here. Setting up
    // the same mesh again keeps them.
    if (stored != nullptr && stored != mesh)
        m_Coefficients.clear();
    m_Mesh.SetInstanceID(mesh->GetInstanceID());
    // 6.
    if (!ExtractCollisionMesh(*mesh, m_ParticlePositions, m_Triangles, m_Remap))
    {
        LogFormat(kLogModeError, GetInstanceID(), "%s", kClothNoCollisionMeshMessage);
        m_ParticlePositions.clear();
        m_Triangles.clear();
        m_Remap.clear();
        return;
    }
    // Vertices that share a particle make the particle count smaller than the vertex count. Remap
    // {0,1,0} is three vertices on two particles, with vertices 0 and 2 moving together.
    m_ParticleCount = static_cast<int32_t>(m_ParticlePositions.size());
    m_VertexCount = static_cast<int32_t>(m_Remap.size());
    // 7. Degenerate triangles go; the last one takes each one's place.
    for (size_t t = 0; t < m_Triangles.size();)
    {
        // t does not advance after a removal, because the triangle moved into the slot has not
        // been tested yet. With three triangles and the second degenerate, the third moves to t =
        // 3, the array shrinks from 9 to 6 indices and t = 3 is tested again. If the last triangle
        // is the degenerate one, it is copied onto itself and cut off.
        const uint16_t a = m_Triangles[t], b = m_Triangles[t + 1], c = m_Triangles[t + 2];
        if (a == b || b == c || a == c)
        {
            const size_t last = m_Triangles.size() - 3;
            m_Triangles[t] = m_Triangles[last];
            m_Triangles[t + 1] = m_Triangles[last + 1];
            m_Triangles[t + 2] = m_Triangles[last + 2];
            m_Triangles.resize_uninitialized(last);
            continue;
        }
        t += 3;
    }
    // 8.
    ComputeClothNormals(m_ParticlePositions, m_Triangles, m_ParticleNormals);
    // 9.
    m_Scene = PhysicsManager::GetOrCreateClothScene();
    PxPhysics* physics = GetPxPhysics();
    if (m_Scene == nullptr || physics == nullptr)
    {
        // From here on a failure resets the counts and the scene pointer, leaving the same state
        // as Release does, apart from the renderer's link and the arrays.
        m_ParticleCount = m_VertexCount = 0;
        m_Scene = nullptr;
        return;
    }
    // Particles live in the renderer's unscaled local frame, so world gravity is turned into that
    // frame for the cooker. With the transform upside down, gravity points along local +Y.
    const Vector3f gravity = RotateVectorByQuat(Inverse(transform->GetRotation()), FromPx(m_Scene->getGravity()));
    // 10.
    const ClothConstrainCoefficients fresh = {kLargestFloat, kLargestFloat};
    // Missing entries are filled in as unlimited on both distances: such a particle is free and
    // has neither a motion limit nor a separation sphere. Existing entries stay as they are.
    while (m_Coefficients.size() < static_cast<size_t>(m_ParticleCount))
        m_Coefficients.push_back(fresh);
    m_HasFixedParticles = false;
    // 11.
    const Matrix3x3f scale = transform->GetWorldScaleMatrix();
    // A PhysX pose holds rotation and position but no scale, so the scale is worked into the
    // particle positions, and the fabric's rest lengths come out at world size.
    for (Vector3f& p : m_ParticlePositions)
        p = scale.MultiplyVector3(p);
    // 12.
    dynamic_array<PxClothParticle> particles(kMemTempAlloc);
    particles.resize_uninitialized(m_ParticlePositions.size());
    bool anyFree = false;
    for (size_t i = 0; i < m_ParticlePositions.size(); ++i)
    {
        const bool free = m_Coefficients[i].maxDistance > 0.0f;
        // Inverse weight 0 is infinite mass: the solver cannot move that particle. A maxDistance
        // of 0 or below fixes it, anything above 0 gives weight 1.
        particles[i] = PxClothParticle(ToPx(m_ParticlePositions[i]), free ? 1.0f : 0.0f);
        anyFree |= free;
        m_HasFixedParticles |= !free;
    }
    // 13.
    if (!anyFree)
    {
        LogFormat(kLogModeLog, GetInstanceID(), "%s", kClothAllParticlesFixedMessage);
        m_ParticleCount = m_VertexCount = 0;
        m_Scene = nullptr;
        return;
    }
    // 14.
    PxClothMeshDesc desc;
    // Positions and inverse masses are read out of the same particle array, each with the
    // particle's size as stride, so no separate copies are built.
    desc.points.data = &particles[0].pos;
    desc.points.count = static_cast<PxU32>(particles.size());
    desc.points.stride = sizeof(PxClothParticle);
    desc.invMasses.data = &particles[0].invWeight;
    desc.invMasses.stride = sizeof(PxClothParticle);
    desc.triangles.data = m_Triangles.empty() ? nullptr : m_Triangles.data();
    desc.triangles.count = static_cast<PxU32>(m_Triangles.size() / 3);
    desc.triangles.stride = 3 * sizeof(uint16_t);
    desc.flags = PxMeshFlags(PxMeshFlag::e16_BIT_INDICES);
    // The cooker uses the gravity direction to tell vertical from horizontal constraints. The last
    // argument asks for tether lengths measured along the surface rather than in a straight line.
    PxClothFabricCooker cooker(desc, ToPx(gravity), true);
    PxClothFabric* fabric = cooker.createFabric(*physics);
    if (fabric == nullptr)
    {
        LogFormat(kLogModeError, GetInstanceID(), "%s", kClothNoFabricMessage);
        m_ParticleCount = m_VertexCount = 0;
        m_Scene = nullptr;
        return;
    }
    // 15.
    m_KitCloth = PxCreateCloth(*physics, PxTransform(PxVec3(0.0f)), *fabric, particles.data(), PxClothFlags());
    // Until the cloth exists nothing else owns the fabric, so it is released here; later Release
    // gets it back from the cloth.
    if (m_KitCloth == nullptr)
    {
        fabric->release();
        LogFormat(kLogModeError, GetInstanceID(), "%s", kClothNoFabricMessage);
        m_ParticleCount = m_VertexCount = 0;
        m_Scene = nullptr;
        return;
    }
    ApplyColliders();
    m_KitCloth->userData = this;
    m_Scene->addActor(*m_KitCloth);
    // Buffers from before this set-up may hold another number of vertices. Null makes FetchResults
    // do nothing until UpdateFromSkinning has supplied new ones.
    m_SkinnedPositions = m_SkinnedNormals = nullptr;
    m_SkinnedStride = 0;
    // 16.
    StoreBounds();
    // 17.
    ApplySettings();
}

void Cloth::StoreBounds()
{
    // A factor of 1 leaves the bounds at their true size. They are kept in world space as centre
    // and half size: a minimum of 0 and a maximum of 4 on an axis give 2 and 2.
    const PxBounds3 bounds = m_KitCloth->getWorldBounds(1.0f);
    m_BoundsCenter = FromPx((bounds.minimum + bounds.maximum) * 0.5f);
    m_BoundsExtent = FromPx((bounds.maximum - bounds.minimum) * 0.5f);
}

// --- colliders -----------------------------------------------------------------

void Cloth::ApplyColliders()
{
    // 1.
    m_UniqueSpheres.clear();
    m_NotedCapsules.clear();
    // Returns a sphere's index in m_UniqueSpheres, adding it on first sight, so a sphere shared by
    // several pairs is sent to the kit once. Pairs (A,B) and (B,C) give spheres A,B,C and capsules
    // (0,1) and (1,2).
    auto position = [this](int32_t id) -> int32_t {
        for (size_t i = 0; i < m_UniqueSpheres.size(); ++i)
            if (m_UniqueSpheres[i] == id)
                return static_cast<int32_t>(i);
        m_UniqueSpheres.push_back(id);
        return static_cast<int32_t>(m_UniqueSpheres.size() - 1);
    };
    for (const ClothSphereColliderPair& pair : m_SphereColliders)
    {
        SphereCollider* first = pair.first.Dereference();
        SphereCollider* second = pair.second.Dereference();
        // The index is looked up even when the pair makes no capsule: a pair with one collider
        // set, or the same one twice, still adds that collider as a plain sphere.
        const int32_t a = first != nullptr ? position(first->GetInstanceID()) : -1;
        const int32_t b = second != nullptr ? position(second->GetInstanceID()) : -1;
        if (first != nullptr && second != nullptr && first != second)
        {
            m_NotedCapsules.push_back(static_cast<uint32_t>(a));
            m_NotedCapsules.push_back(static_cast<uint32_t>(b));
        }
    }
    // 2.
    uint32_t next = static_cast<uint32_t>(m_UniqueSpheres.size());
    for (const ClothCapsuleCollider& capsule : m_CapsuleColliders)
    {
        if (capsule.transform.Dereference() == nullptr)
            continue;
        // Each transform capsule takes two spheres after the unique ones. With three unique
        // spheres, the first capsule is (3,4) and the second (5,6). UpdateCollisionSpheres must
        // append in this same order, as the kit's capsules refer to spheres by index.
        m_NotedCapsules.push_back(next);
        m_NotedCapsules.push_back(next + 1);
        next += 2;
    }
    // 3.
    UpdateCollisionSpheres();
    m_KitCloth->setCollisionSpheres(m_CollisionSpheres.empty() ? nullptr : m_CollisionSpheres.data(),
                                    static_cast<PxU32>(m_CollisionSpheres.size()));
    // A capsule names spheres by index, so the spheres are handed over first.
    for (size_t i = 0; i + 1 < m_NotedCapsules.size(); i += 2)
        m_KitCloth->addCollisionCapsule(m_NotedCapsules[i], m_NotedCapsules[i + 1]);
}

void Cloth::UpdateCollisionSpheres()
{
    m_CollisionSpheres.clear();
    SkinnedMeshRenderer* renderer = GetRenderer();
    Transform* frame = renderer != nullptr ? RendererTransform(*renderer) : nullptr;
    if (frame == nullptr)
        return;
    // The kit expects collision spheres in the cloth's local frame. The matrix leaves out scale
    // because the particles already carry it.
    const Matrix4x4f toLocal = frame->GetWorldToLocalMatrixNoScale();
    for (int32_t id : m_UniqueSpheres)
    {
        PPtr<SphereCollider> reference;
        reference.SetInstanceID(id);
        SphereCollider* sphere = reference.Dereference();
        Transform* t = sphere != nullptr ? ComponentTransform(*sphere) : nullptr;
        if (t == nullptr)
            continue;
        // The centre passes from the collider's space to the world and then to the cloth's frame;
        // the radius is already scaled and needs no further change.
        const Vector3f centre = toLocal.MultiplyPoint3(t->TransformPoint(sphere->GetCenter()));
        m_CollisionSpheres.push_back(PxClothCollisionSphere(ToPx(centre), sphere->GetScaledRadius()));
    }
    for (const ClothCapsuleCollider& capsule : m_CapsuleColliders)
    {
        Transform* t = capsule.transform.Dereference();
        if (t == nullptr)
            continue;
        float radius = 0.0f, length = 0.0f;
        CapsuleGeometry::GetScaledRadiusAndLength(capsule.capsule, t->GetWorldScaleLossy(), radius, length);
        const Matrix4x4f pose = toLocal * CapsuleGeometry::GetWorldPose(capsule.capsule, *t);
        const Vector3f centre = pose.GetPosition();
        // The capsule lies along its pose's X axis, and each end sphere sits half the length from
        // the centre. Length 2 around the origin puts the spheres at x = 1 and x = -1.
        const Vector3f axis = pose.GetAxisX() * (length * 0.5f);
        m_CollisionSpheres.push_back(PxClothCollisionSphere(ToPx(centre + axis), radius));
        m_CollisionSpheres.push_back(PxClothCollisionSphere(ToPx(centre - axis), radius));
    }
}

// --- the frame's round trip ----------------------------------------------------

void Cloth::UpdateFromSkinning(void* positionsIn, void* normalsIn, void* tangents, int stride)
{
    (void)tangents;
    uint8_t* positions = static_cast<uint8_t*>(positionsIn);
    uint8_t* normals = static_cast<uint8_t*>(normalsIn);
    SkinnedMeshRenderer* renderer = GetRenderer();
    if (renderer == nullptr || positions == nullptr)
        return;
    // 1. A changed mesh sets up again; a failed set-up waits for a change.
    Mesh* mesh = renderer->GetMesh();
    const int32_t meshID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    const uint32_t vertexCount = mesh != nullptr ? mesh->GetVertexCount() : 0;
    // The kit cloth test matters in the last condition: a failed set-up leaves m_VertexCount at 0,
    // which would differ from the mesh's count and run Setup again every frame.
    if (meshID != m_TriedMesh || vertexCount != m_TriedVertexCount ||
        (m_KitCloth != nullptr && vertexCount != static_cast<uint32_t>(m_VertexCount)))
        Setup();
    // 2.
    if (m_KitCloth == nullptr)
        return;
    Transform* transform = RendererTransform(*renderer);
    if (transform == nullptr)
        return;
    // Vertices that are not finite would poison the particles: this frame
    // keeps the cloth's last state (written back over them).
    for (int32_t i = 0; i < m_VertexCount; ++i)
    {
        if (!Finite(ReadVector(positions, stride, i)))
        {
            LogOnce("Cloth: skinned positions that are not finite were refused; the cloth keeps its last state",
                    kLogModeError, GetInstanceID());
            // The buffers are recorded even so, because FetchResults must overwrite this frame's
            // vertices and not those of an earlier frame. The kit's pose and constraints are left
            // untouched.
            m_SkinnedPositions = positions;
            m_SkinnedNormals = normals;
            m_SkinnedStride = stride;
            return;
        }
    }
    // 3.
    const PxTransform pose = ToPxPose(transform->GetPosition(), transform->GetRotation());
    // A target pose is reached over the next simulation step, so the movement acts on the
    // particles as inertia, unlike the global pose set below for a teleport.
    m_KitCloth->setTargetPose(pose);
    // 4.
    if (m_TeleportRequested || !IsWorldPlaying())
    {
        m_TeleportRequested = false;
        if (PxClothParticleData* data = m_KitCloth->lockParticleData(PxDataAccessFlags(PxDataAccessFlag::eWRITABLE)))
        {
            dynamic_array<PxClothParticle> copy(kMemTempAlloc);
            // The particles are copied whole so that each keeps its inverse weight; just the
            // positions are replaced.
            copy.assign(data->particles, data->particles + m_ParticleCount);
            for (int32_t i = 0; i < m_VertexCount; ++i)
                copy[m_Remap[static_cast<size_t>(i)]].pos = ToPx(ReadVector(positions, stride, i));
            data->unlock();
            // The same array serves as current and previous particles, so the jump produces no
            // velocity. Clearing the interpolation afterwards keeps the next step from blending in
            // the old pose's constraints and spheres.
            m_KitCloth->setParticles(copy.data(), copy.data());
            m_KitCloth->setGlobalPose(pose);
            m_KitCloth->clearInterpolation();
        }
    }
    // 5.
    const Vector3f lossy = transform->GetWorldScaleLossy();
    // Constraint radii are single numbers, so an uneven scale is averaged: (1,2,3) gives 2, and a
    // maxDistance of 0.5 becomes a radius of 1.
    const float u = (lossy.x + lossy.y + lossy.z) / 3.0f;
    dynamic_array<PxClothParticleMotionConstraint> constraints(kMemTempAlloc);
    constraints.resize_initialized(static_cast<size_t>(m_ParticleCount), PxClothParticleMotionConstraint());
    bool constrained = false;
    for (int32_t i = 0; i < m_VertexCount; ++i)
    {
        const uint16_t p = m_Remap[static_cast<size_t>(i)];
        const float maxDistance = m_Coefficients[p].maxDistance;
        PxClothParticleMotionConstraint& c = constraints[p];
        // Where several vertices share a particle, the last one written decides its constraint.
        c.pos = ToPx(ReadVector(positions, stride, i));
        c.radius = maxDistance;
        // An unlimited distance is left unscaled, since multiplying it could overflow.
        if (maxDistance < kLargestFloat)
        {
            c.radius = u * maxDistance;
            constrained = true;
        }
    }
    // 6.
    if (constrained || m_SimulationBlend != 1.0f)
        m_KitCloth->setMotionConstraints(constraints.data());
    else if (m_KitCloth->getNbMotionConstraints() > 0)
        m_KitCloth->setMotionConstraints(nullptr);
    // 7.
    bool separated = false;
    if (normals != nullptr)
    {
        // The mesh's half diagonal caps the sphere radius, so an unlimited maxDistance, whose
        // double overflows to infinity, still gives a finite e.
        const float r = Magnitude(mesh->GetLocalAABB().m_Extent);
        for (int32_t i = 0; i < m_VertexCount; ++i)
        {
            const uint16_t p = m_Remap[static_cast<size_t>(i)];
            // The sphere sits behind the vertex along its normal, with its surface
            // collisionSphereDistance away. At scale 1 with r = 1, maxDistance 0.2 and
            // collisionSphereDistance 0.1, e is 0.4 and d is 0.5: the centre is 0.5 behind and the
            // surface 0.1 behind.
            const float e = std::min(r, 2.0f * m_Coefficients[p].maxDistance);
            const float d = m_Coefficients[p].collisionSphereDistance + e;
            PxClothParticleSeparationConstraint& c = constraints[p];
            // From the vertex's own skinned position: a particle that several
            // vertices share is not moved once per vertex.
            c.pos = ToPx(ReadVector(positions, stride, i) - ReadVector(normals, stride, i) * d);
            // An unlimited collisionSphereDistance stays at the largest float after e is added, so
            // it does not count as a separation.
            if (d < kLargestFloat)
            {
                c.radius = u * e;
                separated = true;
            }
            else
                c.radius = e;
        }
    }
    if (separated)
        m_KitCloth->setSeparationConstraints(constraints.data());
    else if (m_KitCloth->getNbSeparationConstraints() > 0)
        m_KitCloth->setSeparationConstraints(nullptr);
    // 8.
    m_SkinnedPositions = positions;
    m_SkinnedNormals = normals;
    m_SkinnedStride = stride;
    // The colliders may have moved since the last frame. Just the spheres are renewed; the
    // capsules added by ApplyColliders keep their indices.
    UpdateCollisionSpheres();
    if (!m_CollisionSpheres.empty())
        m_KitCloth->setCollisionSpheres(m_CollisionSpheres.data(), static_cast<PxU32>(m_CollisionSpheres.size()));
}

void Cloth::FetchResults()
{
    // 1.
    if (m_SkinnedPositions == nullptr || m_KitCloth == nullptr)
        return;
    PxClothParticleData* data = m_KitCloth->lockParticleData(PxDataAccessFlags(PxDataAccessFlag::eREADABLE));
    if (data == nullptr)
        return;
    // 2.
    dynamic_array<PxClothParticleMotionConstraint> motion(kMemTempAlloc);
    // Without stored motion constraints there are no skinned positions to mix in, so the simulated
    // ones are used alone.
    const bool blend = m_SimulationBlend != 1.0f && m_KitCloth->getNbMotionConstraints() > 0;
    if (blend)
    {
        motion.resize_uninitialized(static_cast<size_t>(m_ParticleCount));
        m_KitCloth->getMotionConstraints(motion.data());
    }
    // 3.
    for (int32_t p = 0; p < m_ParticleCount; ++p)
    {
        // A blend of 0.25 with a simulated coordinate of 4 and a skinned one of 8 gives 4 * 0.25 +
        // 8 * 0.75 = 7.
        PxVec3 position = data->particles[p].pos;
        if (blend)
            position = position * m_SimulationBlend + motion[static_cast<size_t>(p)].pos * (1.0f - m_SimulationBlend);
        m_ParticlePositions[static_cast<size_t>(p)] = FromPx(position);
    }
    // Vertices that share a particle receive the same position, so mesh seams stay closed.
    for (int32_t i = 0; i < m_VertexCount; ++i)
        WriteVector(m_SkinnedPositions, m_SkinnedStride, i, m_ParticlePositions[m_Remap[static_cast<size_t>(i)]]);
    // 4.
    if (m_SkinnedNormals != nullptr)
    {
        // Computed from the blended positions just stored, so the normals match the surface that
        // is written out.
        ComputeClothNormals(m_ParticlePositions, m_Triangles, m_ParticleNormals);
        for (int32_t i = 0; i < m_VertexCount; ++i)
            WriteVector(m_SkinnedNormals, m_SkinnedStride, i, m_ParticleNormals[m_Remap[static_cast<size_t>(i)]]);
    }
    // 5.
    data->unlock();
    StoreBounds();
}
