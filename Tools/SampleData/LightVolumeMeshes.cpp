#include "Tools/SampleData/LightVolumeMeshes.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

namespace
{
struct VolumeGeometry
{
    std::vector<Vector3f> positions;
    std::vector<uint32_t> triangles;
};

// Turns every triangle so that (b - a) x (c - a) points out of the volume,
// the front faces the light draws keep under back-face culling; `inside` is
// a point within the volume.
void WindFrontFacesOutwards(VolumeGeometry& g, const Vector3f& inside)
{
    for (size_t t = 0; t + 2 < g.triangles.size(); t += 3)
    {
        const Vector3f& a = g.positions[g.triangles[t]];
        const Vector3f& b = g.positions[g.triangles[t + 1]];
        const Vector3f& c = g.positions[g.triangles[t + 2]];
        const Vector3f centre = (a + b + c) * (1.0f / 3.0f);
        if (Dot(Cross(b - a, c - a), centre - inside) < 0.0f)
            std::swap(g.triangles[t + 1], g.triangles[t + 2]);
    }
}

VolumeGeometry Icosahedron()
{
    const float p = (1.0f + std::sqrt(5.0f)) * 0.5f;
    VolumeGeometry g;
    const float v[12][3] = {{-1, p, 0}, {1, p, 0},  {-1, -p, 0}, {1, -p, 0}, {0, -1, p},  {0, 1, p},
                            {0, -1, -p}, {0, 1, -p}, {p, 0, -1},  {p, 0, 1},  {-p, 0, -1}, {-p, 0, 1}};
    for (const auto& q : v)
        g.positions.push_back(Normalize(Vector3f(q[0], q[1], q[2])));
    g.triangles = {0, 11, 5, 0, 5, 1,  0, 1, 7,  0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,  11, 10, 2,  10, 7, 6, 7, 1, 8,
                   3, 9, 4, 3, 4, 2,  3, 2, 6,  3, 6, 8,  3, 8, 9,   4, 9, 5, 2, 4, 11, 6, 2, 10,  8, 6, 7, 9, 8, 1};
    return g;
}

// Each triangle split in four, the new corners pushed out onto the sphere.
VolumeGeometry Subdivided(const VolumeGeometry& in)
{
    VolumeGeometry g;
    g.positions = in.positions;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> middles;
    auto middle = [&](uint32_t a, uint32_t b) {
        const std::pair<uint32_t, uint32_t> key(std::min(a, b), std::max(a, b));
        auto found = middles.find(key);
        if (found != middles.end())
            return found->second;
        g.positions.push_back(Normalize(g.positions[a] + g.positions[b]));
        const uint32_t index = static_cast<uint32_t>(g.positions.size() - 1);
        middles[key] = index;
        return index;
    };
    for (size_t t = 0; t + 2 < in.triangles.size(); t += 3)
    {
        const uint32_t a = in.triangles[t];
        const uint32_t b = in.triangles[t + 1];
        const uint32_t c = in.triangles[t + 2];
        const uint32_t ab = middle(a, b);
        const uint32_t bc = middle(b, c);
        const uint32_t ca = middle(c, a);
        g.triangles.insert(g.triangles.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
    }
    return g;
}

// Scales a sphere of corners on the unit sphere so that its nearest face
// plane lies at distance 1.
void ScaleToHoldTheUnitSphere(VolumeGeometry& g)
{
    float nearest = 1.0f;
    for (size_t t = 0; t + 2 < g.triangles.size(); t += 3)
    {
        const Vector3f& a = g.positions[g.triangles[t]];
        const Vector3f n = Normalize(Cross(g.positions[g.triangles[t + 1]] - a, g.positions[g.triangles[t + 2]] - a));
        nearest = std::min(nearest, std::fabs(Dot(n, a)));
    }
    for (Vector3f& p : g.positions)
        p = p * (1.0f / nearest);
}

VolumeGeometry Pyramid()
{
    VolumeGeometry g;
    g.positions = {Vector3f(0, 0, 0), Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    g.triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 3, 2, 1, 4, 3};
    return g;
}

Mesh* MakeLightVolumeMesh(const char* name, VolumeGeometry g, const Vector3f& inside)
{
    WindFrontFacesOutwards(g, inside);
    std::vector<Vector3f> normals;
    for (const Vector3f& p : g.positions)
    {
        const Vector3f out = p - inside;
        normals.push_back(Normalize(out));
    }
    Mesh* mesh = static_cast<Mesh*>(
        ClassRegistry::CreateObject(CLASS_Mesh, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->SetName(name);
    if (!mesh->SetVertices(g.positions.data(), static_cast<uint32_t>(g.positions.size())) ||
        !mesh->SetNormals(normals.data(), static_cast<uint32_t>(normals.size())) ||
        !mesh->SetTriangles(g.triangles.data(), static_cast<uint32_t>(g.triangles.size()), 0, true))
    {
        DeleteObject(mesh);
        return nullptr;
    }
    return mesh;
}
}  // namespace

LightVolumeMeshes::~LightVolumeMeshes()
{
    for (Mesh* mesh : m_Made)
    {
        if (mesh != nullptr)
            DeleteObject(mesh);
    }
}

bool LightVolumeMeshes::AddTo(SerializedFileBuilder& builder)
{
    VolumeGeometry icosphere = Subdivided(Icosahedron());
    ScaleToHoldTheUnitSphere(icosphere);
    VolumeGeometry icosahedron = Icosahedron();
    ScaleToHoldTheUnitSphere(icosahedron);
    m_Made[0] = MakeLightVolumeMesh("icosphere", icosphere, Vector3f(0.0f, 0.0f, 0.0f));
    m_Made[1] = MakeLightVolumeMesh("icosahedron", icosahedron, Vector3f(0.0f, 0.0f, 0.0f));
    m_Made[2] = MakeLightVolumeMesh("pyramid", Pyramid(), Vector3f(0.0f, 0.0f, 0.75f));
    if (m_Made[0] == nullptr || m_Made[1] == nullptr || m_Made[2] == nullptr)
    {
        std::fprintf(stderr, "SampleData: the light-volume meshes cannot be made\n");
        return false;
    }
    builder.AddObject(kLightVolumeIcosphereIdentifier, *m_Made[0]);
    builder.AddObject(kLightVolumeIcosahedronIdentifier, *m_Made[1]);
    builder.AddObject(kLightVolumePyramidIdentifier, *m_Made[2]);
    return true;
}
