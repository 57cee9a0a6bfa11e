#pragma once

// ShapeModule: where a new particle starts and in which direction it
// leaves. After the initial module has written a particle at the emitter's
// origin moving along the emitter's z axis, the shape module draws a point
// and a direction in the space of one of fifteen shapes, scales the point by
// the system's shape scale, turns both by the emitter matrix, adds the point
// to the particle's position and replaces its direction (keeping the
// velocity's length). It also reports the box its particles can reach.
//
// The mesh shapes (mesh, mesh renderer, skinned mesh renderer) keep their
// settings and references here; until they sample meshes they leave
// particles as the initial module wrote them.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class Mesh;
class ParticleBuffer;
namespace Quarn
{
class MeshRenderer;
}

// The class a skinned-mesh reference names in the stored form.
struct ShapeSkinnedMeshRendererClass
{
    static const char* GetClassStringStatic() { return "SkinnedMeshRenderer"; }
};

enum ParticleShapeType : int32_t
{
    kShapeSphere = 0,
    kShapeSphereSurface = 1,
    kShapeHemisphere = 2,
    kShapeHemisphereSurface = 3,
    kShapeConeBase = 4,
    kShapeBox = 5,
    kShapeMesh = 6,
    kShapeConeBaseEdge = 7,
    kShapeConeVolume = 8,
    kShapeConeVolumeEdge = 9,
    kShapeCircle = 10,
    kShapeCircleEdge = 11,
    kShapeLine = 12,
    kShapeMeshRenderer = 13,
    kShapeSkinnedMeshRenderer = 14,
    kShapeTypeCount = 15,
};

class ShapeModule : public ParticleSystemModule
{
public:
    int32_t type;
    float radius;
    // Degrees.
    float angle;
    float length;
    float boxX, boxY, boxZ;
    // Degrees.
    float arc;
    int32_t placementMode;
    PPtr<Mesh> m_Mesh;
    PPtr<Quarn::MeshRenderer> m_MeshRenderer;
    PPtr<ShapeSkinnedMeshRendererClass> m_SkinnedMeshRenderer;
    int32_t m_MeshMaterialIndex;
    float m_MeshNormalOffset;
    bool m_UseMeshMaterialIndex;
    bool m_UseMeshColors;
    bool randomDirection;

    // Cone base of radius 1 and angle 25, length 5, unit box, full arc.
    ShapeModule();
    static const char* GetTypeString() { return "ShapeModule"; }

    void ResetSeed(uint32_t randomSeed) { m_Random.Seed(randomSeed); }
    // Copies the shape settings (type to randomDirection), not the generator.
    void CopyFrom(const ShapeModule& other);

    // Places and aims particles [first, count) of the buffer emitted through
    // matrix, with the system's shape scale.
    void Start(ParticleBuffer& buffer, const Matrix4x4f& matrix, size_t first, const Vector3f& shapeScale,
               bool computeAxis);
    // The final step shared by every shape: point p and direction d in shape
    // space (randomDirection: d drawn anew), point scaled by shapeScale and
    // turned by matrix onto the position, d turned onto the velocity with
    // the velocity's length kept, and the rotation axis.
    void ApplySample(ParticleBuffer& buffer, size_t i, const Matrix4x4f& matrix, const Vector3f& shapeScale,
                     const Vector3f& p, const Vector3f& d, bool randomDirection, bool computeAxis);

    // Widens boundsMin/boundsMax (shape space, scaled by shapeScale) by the
    // reach of directions over the near and far distances.
    void GetProceduralBounds(Vector3f& boundsMin, Vector3f& boundsMax, const Vector3f& shapeScale, float nearDistance,
                             float farDistance) const;

    // type [0, 14], placementMode [0, 2], angle [0, 90], radius above 0.01
    // (NaN: 0.01), length and box sizes at least 0, arc [0, 360].
    void CheckConsistency();

    // Version 2; reading version 1 data with the cone base type turns
    // randomDirection on.
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<class Sampler>
    void EachParticle(ParticleBuffer& buffer, const Matrix4x4f& matrix, size_t first, const Vector3f& shapeScale,
                      bool computeAxis, Sampler sampler);
    Vector3f UnitSpherePoint(float u1, float u2) const;
    void DiscPoint(float& x, float& y);

    ParticleRandom m_Random;
};
