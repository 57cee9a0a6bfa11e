// Test support for lighting: a generator of small tetrahedralisations (inner
// cells with their weight matrices, hull cells with their hull equations and
// rays), byte writers for hand-built stored forms, a fixture with a class
// registry holding the lighting and texture classes, and doubles of the
// renderers' indices and the built-in black texture. Included by tests and benchmarks only.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/LightmapSettingsServices.h"
#include "Runtime/Textures/Texture2D.h"

namespace lightingtest
{
struct Vec3d
{
    double x, y, z;
};
inline Vec3d ToD(const Vector3f& v) { return Vec3d{v.x, v.y, v.z}; }
inline Vec3d Sub(const Vec3d& a, const Vec3d& b) { return Vec3d{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3d Add(const Vec3d& a, const Vec3d& b) { return Vec3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3d Mul(const Vec3d& a, double s) { return Vec3d{a.x * s, a.y * s, a.z * s}; }
inline double DotD(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d CrossD(const Vec3d& a, const Vec3d& b)
{
    return Vec3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3d NormalizeD(const Vec3d& v)
{
    const double length = std::sqrt(DotD(v, v));
    return length > 0 ? Mul(v, 1.0 / length) : v;
}

// Builds the tetrahedralisation of `points` from its inner cells (four point
// indices each, any orientation): inner cells first, in the given order, then
// one hull cell per boundary face. Neighbours are found by shared faces and
// hull edges; each hull probe's ray is the normalised sum of the distinct
// hull face normals around it. Hull cells get a cubic equation (-1) unless its
// cubic term vanishes, then a quadratic one (-2).
inline void BuildTetrahedralization(const std::vector<Vector3f>& points, const std::vector<std::array<int, 4>>& inner,
                                    LightProbeData& data)
{
    data.m_Positions.clear();
    for (const Vector3f& p : points)
        data.m_Positions.push_back(p);
    dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    cells.clear();

    std::map<std::array<int, 3>, std::vector<std::pair<int, int>>> faces;
    for (size_t t = 0; t < inner.size(); ++t)
    {
        Tetrahedron cell;
        for (int i = 0; i < 4; ++i)
            cell.indices[i] = inner[t][i];
        // Rows of the inverse of the matrix whose columns are P0-P3, P1-P3, P2-P3.
        const Vec3d p3 = ToD(points[inner[t][3]]);
        const Vec3d c0 = Sub(ToD(points[inner[t][0]]), p3), c1 = Sub(ToD(points[inner[t][1]]), p3),
                    c2 = Sub(ToD(points[inner[t][2]]), p3);
        const double det = DotD(c0, CrossD(c1, c2));
        const Vec3d rows[3] = {Mul(CrossD(c1, c2), 1.0 / det), Mul(CrossD(c2, c0), 1.0 / det),
                               Mul(CrossD(c0, c1), 1.0 / det)};
        for (int r = 0; r < 3; ++r)
        {
            cell.matrix.Get(r, 0) = static_cast<float>(rows[r].x);
            cell.matrix.Get(r, 1) = static_cast<float>(rows[r].y);
            cell.matrix.Get(r, 2) = static_cast<float>(rows[r].z);
        }
        cells.push_back(cell);
        for (int i = 0; i < 4; ++i)
        {
            std::array<int, 3> key;
            int k = 0;
            for (int j = 0; j < 4; ++j)
            {
                if (j != i)
                    key[k++] = inner[t][j];
            }
            std::sort(key.begin(), key.end());
            faces[key].push_back(std::make_pair(static_cast<int>(t), i));
        }
    }

    // Shared faces link inner cells; boundary faces become hull cells.
    std::vector<std::pair<int, int>> boundary;
    for (const auto& face : faces)
    {
        if (face.second.size() == 2)
        {
            const auto a = face.second[0], b = face.second[1];
            cells[a.first].neighbors[a.second] = b.first;
            cells[b.first].neighbors[b.second] = a.first;
        }
        else
        {
            boundary.push_back(face.second[0]);
        }
    }
    std::vector<Vec3d> faceNormals;
    std::map<int, std::vector<Vec3d>> normalsAtProbe;
    for (const auto& owner : boundary)
    {
        const Tetrahedron& innerCell = cells[owner.first];
        int v[3], k = 0;
        for (int j = 0; j < 4; ++j)
        {
            if (j != owner.second)
                v[k++] = innerCell.indices[j];
        }
        const Vec3d p0 = ToD(points[v[0]]);
        Vec3d n = CrossD(Sub(ToD(points[v[2]]), p0), Sub(ToD(points[v[1]]), p0));
        if (DotD(n, Sub(p0, ToD(points[innerCell.indices[owner.second]]))) < 0)
        {
            std::swap(v[1], v[2]);
            n = Mul(n, -1.0);
        }
        Tetrahedron hull;
        hull.indices[0] = v[0];
        hull.indices[1] = v[1];
        hull.indices[2] = v[2];
        hull.indices[3] = -1;
        hull.neighbors[3] = owner.first;
        cells[owner.first].neighbors[owner.second] = static_cast<int>(cells.size());
        cells.push_back(hull);
        const Vec3d unit = NormalizeD(n);
        for (int j = 0; j < 3; ++j)
        {
            std::vector<Vec3d>& normals = normalsAtProbe[v[j]];
            bool seen = false;
            for (const Vec3d& other : normals)
                seen = seen || DotD(other, unit) > 0.9999;
            if (!seen)
                normals.push_back(unit);
        }
    }

    data.m_Tetrahedralization.m_HullRays.clear();
    data.m_Tetrahedralization.m_HullRays.resize_initialized(points.size());
    std::vector<Vec3d> rays(points.size(), Vec3d{0, 0, 0});
    for (const auto& entry : normalsAtProbe)
    {
        Vec3d sum{0, 0, 0};
        for (const Vec3d& n : entry.second)
            sum = Add(sum, n);
        rays[entry.first] = NormalizeD(sum);
        data.m_Tetrahedralization.m_HullRays[entry.first] =
            Vector3f(static_cast<float>(rays[entry.first].x), static_cast<float>(rays[entry.first].y),
                     static_cast<float>(rays[entry.first].z));
    }

    // Hull edges link hull cells; then each hull cell's equation.
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> edges;
    for (size_t h = inner.size(); h < cells.size(); ++h)
    {
        for (int j = 0; j < 3; ++j)
        {
            const int a = cells[h].indices[(j + 1) % 3], b = cells[h].indices[(j + 2) % 3];
            edges[std::make_pair(std::min(a, b), std::max(a, b))].push_back(std::make_pair(static_cast<int>(h), j));
        }
    }
    for (const auto& edge : edges)
    {
        if (edge.second.size() != 2)
            continue;
        cells[edge.second[0].first].neighbors[edge.second[0].second] = edge.second[1].first;
        cells[edge.second[1].first].neighbors[edge.second[1].second] = edge.second[0].first;
    }
    for (size_t h = inner.size(); h < cells.size(); ++h)
    {
        Tetrahedron& hull = cells[h];
        const Vec3d P0 = ToD(points[hull.indices[0]]);
        const Vec3d e1 = Sub(ToD(points[hull.indices[1]]), P0), e2 = Sub(ToD(points[hull.indices[2]]), P0);
        const Vec3d R0 = rays[hull.indices[0]];
        const Vec3d d1 = Sub(rays[hull.indices[1]], R0), d2 = Sub(rays[hull.indices[2]], R0);
        const Vec3d C0 = CrossD(e1, e2), C1 = Add(CrossD(e1, d2), CrossD(d1, e2)), C2 = CrossD(d1, d2);
        // det(E1(t), E2(t), p - P0 - t R0) = k3 t^3 + (C2.p + h2) t^2 + (C1.p + h1) t + (C0.p + h0).
        const double k3 = -DotD(C2, R0);
        const Vec3d g[3] = {C2, C1, C0};
        const double h0[3] = {-DotD(C2, P0) - DotD(C1, R0), -DotD(C1, P0) - DotD(C0, R0), -DotD(C0, P0)};
        const bool cubic = std::fabs(k3) > 1e-4;
        const double scale = cubic ? 1.0 / k3 : 1.0;
        hull.indices[3] = cubic ? -1 : -2;
        for (int r = 0; r < 3; ++r)
        {
            hull.matrix.Get(r, 0) = static_cast<float>(g[r].x * scale);
            hull.matrix.Get(r, 1) = static_cast<float>(g[r].y * scale);
            hull.matrix.Get(r, 2) = static_cast<float>(g[r].z * scale);
            hull.matrix.Get(r, 3) = static_cast<float>(h0[r] * scale);
        }
    }
}

// The unit cube (plus an offset and a scale) split into six tetrahedra
// around its diagonal from corner 0 to corner 7 (corner i has x = bit 0,
// y = bit 1, z = bit 2): 6 inner cells and 12 hull cells.
inline void BuildCubeTetrahedralization(LightProbeData& data, const Vector3f& offset = Vector3f(0, 0, 0),
                                        float size = 1.0f)
{
    std::vector<Vector3f> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(Vector3f(offset.x + size * (i & 1), offset.y + size * ((i >> 1) & 1),
                                  offset.z + size * ((i >> 2) & 1)));
    const int axes[6][3] = {{1, 2, 4}, {1, 4, 2}, {2, 1, 4}, {2, 4, 1}, {4, 1, 2}, {4, 2, 1}};
    std::vector<std::array<int, 4>> inner;
    for (const auto& order : axes)
        inner.push_back({0, order[0], order[0] | order[1], 7});
    BuildTetrahedralization(points, inner, data);
}

// Little- or big-endian bytes of a hand-built stored form.
class ByteWriter
{
public:
    explicit ByteWriter(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    ByteWriter& I32(int32_t value) { return Raw32(static_cast<uint32_t>(value)); }
    ByteWriter& U32(uint32_t value) { return Raw32(value); }
    ByteWriter& F32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Raw32(bits);
    }
    ByteWriter& I64(int64_t value)
    {
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * (m_BigEndian ? 7 - i : i))));
        return *this;
    }
    ByteWriter& U8(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    ByteWriter& Hash(uint8_t first)
    {
        for (int i = 0; i < 16; ++i)
            bytes.push_back(static_cast<uint8_t>(first + i));
        return *this;
    }
    ByteWriter& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // A PPtr written without file remapping: the instance ID and path 0.
    ByteWriter& Reference(int32_t instanceID) { return I32(instanceID).I64(0); }
    ByteWriter& EmptyName() { return I32(0); }

    std::vector<uint8_t> bytes;

private:
    ByteWriter& Raw32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * (m_BigEndian ? 3 - i : i))));
        return *this;
    }
    bool m_BigEndian;
};

inline Hash128 MakeHash(uint8_t first)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = static_cast<uint8_t>(first + i);
    return hash;
}

// A class registry of its own with the lighting classes (and the test
// classes of the object core, whose TestBase objects stand in for renderers).
class LightingTest : public basetest::ObjectCoreTest
{
protected:
    void SetUp() override
    {
        basetest::ObjectCoreTest::SetUp();
        LightProbes::RegisterClass();
        LightmapSettings::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        ClassRegistry::BuildDerivedRanges();
        m_PreviousManager = GetManagerContext().GetManager(ManagerContext::kLightmapSettings);
    }
    void TearDown() override
    {
        GetManagerContext().SetManager(ManagerContext::kLightmapSettings, m_PreviousManager);
        basetest::ObjectCoreTest::TearDown();
    }

    LightmapSettings* MakeCurrentSettings()
    {
        LightmapSettings* settings = Create<LightmapSettings>();
        GetManagerContext().SetManager(ManagerContext::kLightmapSettings, settings);
        return settings;
    }

private:
    Object* m_PreviousManager = nullptr;
};

// Renderers' lightmap indices by instance ID; objects not added are not
// renderers.
class FakeRendererIndices : public RendererLightmapIndexServices
{
public:
    FakeRendererIndices() : m_Previous(SetRendererLightmapIndexServices(this)) {}
    ~FakeRendererIndices() override { SetRendererLightmapIndexServices(m_Previous); }
    FakeRendererIndices(const FakeRendererIndices&) = delete;
    FakeRendererIndices& operator=(const FakeRendererIndices&) = delete;

    void Add(Object& renderer, uint16_t index, uint16_t dynamicIndex)
    {
        indices[renderer.GetInstanceID()] = std::make_pair(index, dynamicIndex);
    }
    bool GetLightmapIndices(Object& object, uint16_t& index, uint16_t& dynamicIndex) override
    {
        auto found = indices.find(object.GetInstanceID());
        if (found == indices.end())
            return false;
        index = found->second.first;
        dynamicIndex = found->second.second;
        return true;
    }
    void SetLightmapIndices(Object& object, uint16_t index, uint16_t dynamicIndex) override
    {
        indices[object.GetInstanceID()] = std::make_pair(index, dynamicIndex);
    }
    void CollectRenderers(dynamic_array<Object*>& renderers) override
    {
        for (const auto& entry : indices)
        {
            if (Object* object = Object::IDToPointer(entry.first))
                renderers.push_back(object);
        }
    }

    std::map<InstanceID, std::pair<uint16_t, uint16_t>> indices;

private:
    RendererLightmapIndexServices* m_Previous;
};

// The built-in black texture's ID is 7 for the scope.
class ScopedBlackTexture
{
public:
    enum : GfxTextureId { kBlackID = 7 };
    ScopedBlackTexture() : m_Previous(SetBuiltinBlackTextureQuery(&BlackID)) {}
    ~ScopedBlackTexture() { SetBuiltinBlackTextureQuery(m_Previous); }
    ScopedBlackTexture(const ScopedBlackTexture&) = delete;
    ScopedBlackTexture& operator=(const ScopedBlackTexture&) = delete;

private:
    static GfxTextureId BlackID() { return kBlackID; }
    BuiltinBlackTextureQuery m_Previous;
};
}  // namespace lightingtest
