/*
 * Checks where the mesh shapes place particles, how they colour them and how they follow changes
 * to their mesh. Most tests build a small mesh, let UseMesh cache it and build the triangle table,
 * then call Sample, which runs one acquire, start and release cycle on particles resting at the
 * origin, so a final position is the sampled point itself. Placement odds are compared with exact
 * fractions over many draws from a fixed seed. Two fakes install themselves as global services for
 * materials and skinned renderers while they live. The last tests run whole particle systems
 * through the world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Meshes/Renderer/RendererMaterialServices.h"
#include "Runtime/Particles/ParticleSkinnedMeshServices.h"
#include "Runtime/Particles/ShapeModule.h"
#include "Runtime/Particles/Testing/ParticleTestSupport.h"

namespace
{
using particlestest::ParticleTest;

// Divisible by 24, so the expected counts are whole numbers: 4000 and 8000 for the quad corners,
// 1000 for each square cell and 8000 for the lone triangle.
constexpr size_t kMeshDraws = 24000;

// Materials by instance ID with the vector properties they have.
class ColourMaterials : public RendererMaterialServices
{
public:
    // Installs itself for its lifetime and puts the previous services back at the end, so fakes
    // have to be destroyed in reverse order of creation. It must exist before RefreshMesh, which
    // is when material colours are copied into the table.
    ColourMaterials() : m_Previous(SetRendererMaterialServices(this)) {}
    ~ColourMaterials() override { SetRendererMaterialServices(m_Previous); }

    // The shape code asks this interface for nothing but GetVector. The other overrides complete
    // the interface with empty answers.
    SharedMaterialData* RetainSharedData(InstanceID, int32_t&) override { return nullptr; }
    SharedMaterialData* TryRetainBuiltSharedData(InstanceID, int32_t&) override { return nullptr; }
    SharedMaterialData* RetainDefaultSharedData() override { return nullptr; }
    void ReleaseSharedData(SharedMaterialData*) override {}
    void AddSharedDataReferences(SharedMaterialData*, int32_t) override {}
    InstanceID GetDefaultMaterial() override { return kInstanceIDNone; }
    InstanceID GetInstanceForRenderer(InstanceID material, Object&) override { return material; }
    bool GetFloat(InstanceID, FastPropertyName, float&) override { return false; }
    bool GetVector(InstanceID material, FastPropertyName name, Vector4f& out) override
    {
        // Keyed by material and property together, so a material that has only "_TintColor" fails
        // the "_Color" lookup and exercises the fallback.
        auto it = vectors.find({material, name.index});
        if (it == vectors.end())
            return false;
        out = it->second;
        return true;
    }

    std::map<std::pair<InstanceID, int>, Vector4f> vectors;

private:
    RendererMaterialServices* m_Previous;
};

// One skinned renderer: a mesh renderer standing in, its mesh, and the
// record it hands out.
class OneSkinnedRenderer : public ParticleSkinnedMeshServices
{
public:
    // m_Previous is declared last, so the mesh, record and counters are already constructed when
    // this object becomes visible as the global services.
    OneSkinnedRenderer() : m_Previous(SetParticleSkinnedMeshServices(this)) {}
    ~OneSkinnedRenderer() override { SetParticleSkinnedMeshServices(m_Previous); }

    BaseRenderer* ResolveRenderer(InstanceID id) override
    {
        // Any other ID resolves to null, as does every ID before a test sets the renderer.
        return renderer != nullptr && id == renderer->GetInstanceID() ? renderer : nullptr;
    }
    Mesh* GetMesh(BaseRenderer&) override { return mesh; }
    ParticleSkinningRecord* PrepareSkinning(BaseRenderer&, const Matrix4x4f& matrix) override
    {
        // Records the matrix but does not apply it to the bones, so tests can check separately
        // what was passed in and which pose came out.
        ++prepared;
        given = matrix;
        return &record;
    }
    void ReleaseSkinning(ParticleSkinningRecord* released) override
    {
        // Counts only the record handed out by PrepareSkinning, so releasing a different pointer
        // would show up as a missing release.
        if (released == &record)
            ++releases;
    }

    Quarn::MeshRenderer* renderer = nullptr;
    Mesh* mesh = nullptr;
    ParticleSkinningRecord record;
    Matrix4x4f given;
    int prepared = 0;
    int releases = 0;

private:
    ParticleSkinnedMeshServices* m_Previous;
};

class Particles_MeshShapes : public ParticleTest
{
protected:
    // A mesh of those positions with one submesh per index list (triangle
    // lists unless a topology is given).
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<std::vector<uint16_t>>& subMeshes,
                   const std::vector<int32_t>& topologies = {})
    {
        Mesh* mesh = world->Make<Mesh>();
        EXPECT_TRUE(mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size())));
        mesh->SetSubMeshCount(static_cast<uint32_t>(subMeshes.size()));
        for (size_t s = 0; s < subMeshes.size(); ++s)
            EXPECT_TRUE(mesh->SetIndices(subMeshes[s].data(), static_cast<uint32_t>(subMeshes[s].size()),
                                         static_cast<int>(s), s < topologies.size() ? topologies[s] : 0,
                                         kMeshIndices16Bit));
        // RefreshMesh copies these bounds into the module, and the procedural bounds test depends
        // on them.
        mesh->RecalculateBounds();
        return mesh;
    }

    // The unit quad in the x-y plane as two triangles sharing corners 0
    // and 2.
    Mesh* MakeQuad()
    {
        return MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)},
                        {{0, 1, 2, 0, 2, 3}});
    }

    // Particles at the origin moving along z with speed 1, all white.
    static void FreshParticles(ParticleBuffer& b, size_t n)
    {
        b.Reserve(n + 8);
        b.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                b.position[axis][i] = b.velocity[axis][i] = 0.0f;
            // A speed of exactly 1 makes it easy to see that a new direction keeps the velocity's
            // length.
            b.velocity[2][i] = 1.0f;
            b.color[i] = ColorRGBA32(255, 255, 255, 255);
        }
    }

    // Samples n particles from the shape with an identity emitter.
    static void Sample(ShapeModule& shape, ParticleBuffer& b, size_t n)
    {
        FreshParticles(b, n);
        // The fixed seed makes each run draw the same sequence, so the statistical limits in the
        // tests give the same verdict every time.
        shape.ResetSeed(777);
        // Start samples nothing unless the data is held, so the acquire has to come first. If the
        // shape has no mesh yet, this call also resolves it.
        shape.AcquireMeshData(Matrix4x4f().SetIdentity());
        shape.Start(b, Matrix4x4f().SetIdentity(), 0, Vector3f(1, 1, 1), true);
        shape.ReleaseMeshData();
    }

    static void UseMesh(ShapeModule& shape, Mesh& mesh, int32_t placement)
    {
        shape.type = kShapeMesh;
        shape.placementMode = placement;
        shape.m_Mesh = PPtr<Mesh>::FromInstanceID(mesh.GetInstanceID());
        // Builds the table from the settings as they are now. Submesh choice and colour use must
        // therefore be set before this call, while the normal offset and the placement are read
        // again at sampling.
        shape.RefreshMesh();
    }

    static Vector3f At(const ParticleBuffer& b, size_t i)
    {
        return Vector3f(b.position[0][i], b.position[1][i], b.position[2][i]);
    }
};
}  // namespace

TEST_F(Particles_MeshShapes, VertexPlacementPicksTheSharedQuadCornersTwiceAsOften)
{
    Mesh* quad = MakeQuad();
    ShapeModule shape;
    UseMesh(shape, *quad, 0);
    ASSERT_EQ(shape.GetTriangleTable().size(), 2u);
    ParticleBuffer b;
    Sample(shape, b, kMeshDraws);
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    // Six corner slots, 0 1 2 0 2 3: corners 0 and 2 fill two slots each, or 2/6, and corners 1
    // and 3 fill one each, or 1/6.
    const double expected[4] = {1.0 / 3.0, 1.0 / 6.0, 1.0 / 3.0, 1.0 / 6.0};
    int counts[4] = {};
    for (size_t i = 0; i < kMeshDraws; ++i)
    {
        int found = -1;
        for (int c = 0; c < 4; ++c)
        {
            // Exact comparison works because a vertex position is copied rather than interpolated,
            // and the mesh has no normals, so the offset adds zero.
            if (At(b, i) == corners[c])
                found = c;
        }
        ASSERT_NE(found, -1) << "particle " << i << " is not on a corner";
        ++counts[found];
    }
    double chiSquared = 0.0;
    for (int c = 0; c < 4; ++c)
    {
        const double e = expected[c] * kMeshDraws;
        chiSquared += (counts[c] - e) * (counts[c] - e) / e;
    }
    // Three degrees of freedom: 16.27 is exceeded by chance once in 1000.
    EXPECT_LT(chiSquared, 16.27);
}

TEST_F(Particles_MeshShapes, SurfacePlacementIsUniformOverTrianglesOfDifferentAreas)
{
    // A 2 x 2 square as two triangles (split on its diagonal), and beside it
    // a triangle of area 2 (the table sorts it first, largest first).
    Mesh* mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 2, 0),
                           Vector3f(5, 0, 0), Vector3f(7, 0, 0), Vector3f(5, 2, 0)},
                          {{0, 1, 2, 0, 2, 3, 4, 5, 6}});
    ShapeModule shape;
    UseMesh(shape, *mesh, 2);
    // Three triangles of area 2 each. The square has 4 of the 6, spread over sixteen cells, which
    // gives 4 / 6 / 16 = 1/24 for a cell and 2/6 for the triangle.
    EXPECT_FLOAT_EQ(shape.GetMeshTotalArea(), 6.0f);
    ParticleBuffer b;
    Sample(shape, b, kMeshDraws);
    // Sixteen cells of the square (each 1/24 of the draws) and the triangle
    // (a third).
    int cells[16] = {};
    int onTriangle = 0;
    for (size_t i = 0; i < kMeshDraws; ++i)
    {
        const Vector3f p = At(b, i);
        ASSERT_EQ(p.z, 0.0f);
        // The gap between the square, which ends at x = 2, and the triangle, which starts at x =
        // 5, tells the two apart.
        if (p.x >= 4.0f)
        {
            // The slanted side runs from (7, 0) to (5, 2), where (x - 5) + y is 2. The tolerance
            // covers rounding in the interpolation.
            ASSERT_LE(p.x - 5.0f + p.y, 2.0f + 1e-5f);
            ++onTriangle;
            continue;
        }
        ASSERT_TRUE(p.x >= 0.0f && p.x <= 2.0f && p.y >= 0.0f && p.y <= 2.0f) << p.x << ", " << p.y;
        // Cells are half a unit wide, so x = 1.3 falls into column 2. The min keeps a point at
        // exactly 2.0 in column 3 instead of a fifth column.
        const int cx = std::min(static_cast<int>(p.x * 2.0f), 3);
        const int cy = std::min(static_cast<int>(p.y * 2.0f), 3);
        ++cells[cy * 4 + cx];
    }
    double chiSquared = 0.0;
    for (int cell = 0; cell < 16; ++cell)
    {
        const double e = kMeshDraws / 24.0;
        chiSquared += (cells[cell] - e) * (cells[cell] - e) / e;
    }
    const double e = kMeshDraws / 3.0;
    chiSquared += (onTriangle - e) * (onTriangle - e) / e;
    // Sixteen degrees of freedom: 39.25 is exceeded by chance once in 1000.
    EXPECT_LT(chiSquared, 39.25);
}

TEST_F(Particles_MeshShapes, EdgePlacementStaysOnTheEdgesAndReachesAllThree)
{
    Mesh* mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {{0, 1, 2}});
    ShapeModule shape;
    UseMesh(shape, *mesh, 1);
    ParticleBuffer b;
    Sample(shape, b, kMeshDraws);
    int edges[3] = {};  // 0-1 (y = 0), 1-2 (x + y = 1), 0-2 (x = 0)
    for (size_t i = 0; i < kMeshDraws; ++i)
    {
        const Vector3f p = At(b, i);
        // In this triangle x is the weight of corner 1 and y that of corner 2. Edge placement sets
        // the dropped weight to exactly 0, so two edges can be tested exactly; on the third the
        // sum of two rounded weights needs a tolerance.
        const bool e01 = p.y == 0.0f, e12 = std::fabs(p.x + p.y - 1.0f) < 1e-6f, e02 = p.x == 0.0f;
        ASSERT_TRUE(e01 || e12 || e02) << "strictly inside: " << p.x << ", " << p.y;
        edges[0] += e01;
        edges[1] += e12;
        edges[2] += e02;
    }
    // Half the draws on the edge of corners 0 and 2, a quarter on each other.
    EXPECT_NEAR(edges[2] / double(kMeshDraws), 0.5, 0.02);
    // Bit 0 of the draw decides half the cases for edge 0-2, and bit 1 splits the rest evenly. The
    // tolerance of 0.02 is more than six standard deviations at 24000 draws.
    EXPECT_NEAR(edges[0] / double(kMeshDraws), 0.25, 0.02);
    EXPECT_NEAR(edges[1] / double(kMeshDraws), 0.25, 0.02);
}

TEST_F(Particles_MeshShapes, TheChosenSubmeshAloneEmitsAndItsIndexIsClamped)
{
    // Submesh 0 at z = 0, submesh 1 at z = 5.
    Mesh* mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 5),
                           Vector3f(1, 0, 5), Vector3f(0, 1, 5)},
                          {{0, 1, 2}, {3, 4, 5}});
    struct Row
    {
        bool useIndex;
        int32_t index;
        int32_t clamped;
        int onZero, onFive;
    };
    // The first row has the index switched off, so both submeshes emit. The last two are out of
    // range: 5 comes down to 1, and -3 goes up to 0.
    const Row rows[] = {
        {false, 1, 1, 1, 1}, {true, 1, 1, 0, 1}, {true, 0, 0, 1, 0}, {true, 5, 1, 0, 1}, {true, -3, 0, 1, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.index);
        ShapeModule shape;
        // Both settings have to be in place before UseMesh, because RefreshMesh clamps the index
        // and selects the submeshes.
        shape.m_UseMeshMaterialIndex = row.useIndex;
        shape.m_MeshMaterialIndex = row.index;
        UseMesh(shape, *mesh, 0);
        EXPECT_EQ(shape.m_MeshMaterialIndex, row.clamped);
        ParticleBuffer b;
        Sample(shape, b, 400);
        int onZero = 0, onFive = 0;
        for (size_t i = 0; i < 400; ++i)
        {
            onZero += At(b, i).z == 0.0f;
            onFive += At(b, i).z == 5.0f;
        }
        // Each particle must sit on one of the two planes, so a sample that landed elsewhere
        // cannot go unnoticed.
        EXPECT_EQ(onZero + onFive, 400);
        EXPECT_EQ(onZero > 0, row.onZero == 1);
        EXPECT_EQ(onFive > 0, row.onFive == 1);
    }
}

TEST_F(Particles_MeshShapes, StripsEmitTheirTrianglesAndUnusableSubmeshesDropTheMesh)
{
    // A strip of four corners is the quad's two triangles.
    Mesh* strip = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)},
                           {{0, 1, 2, 3}}, {1});
    ShapeModule shape;
    UseMesh(shape, *strip, 2);
    // Two triangles of area 0.5 each, so the strip has to be expanded without losing or repeating
    // one.
    EXPECT_EQ(shape.GetTriangleTable().size(), 2u);
    EXPECT_FLOAT_EQ(shape.GetMeshTotalArea(), 1.0f);

    // Lines are no triangles: the mesh is dropped and nothing is sampled.
    Mesh* lines = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)},
                           {{0, 1, 2, 0, 2, 3}, {0, 1, 1, 2}}, {0, 3});
    // Submesh 0 is a valid triangle list. One unusable submesh in range is enough to drop the
    // whole mesh.
    UseMesh(shape, *lines, 2);
    EXPECT_EQ(shape.GetCachedMesh(), nullptr);
    EXPECT_TRUE(shape.GetTriangleTable().empty());
    ParticleBuffer b;
    // Acquiring with no cached mesh resolves it again, and the mesh is dropped again. Nothing is
    // held, so Start leaves the particles at the origin.
    Sample(shape, b, 10);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(At(b, i), Vector3f(0, 0, 0));

    // An index past the vertices (written behind the mesh's checks) drops
    // it as well.
    Mesh* broken = MakeQuad();
    dynamic_array<uint8_t>& bytes = broken->GetIndexBufferForWriting();
    const uint16_t bad = 9;
    // Overwrites the fifth 16-bit index, at byte 8, which is the middle corner of the second
    // triangle. The value 9 lies past the quad's four vertices.
    std::memcpy(bytes.data() + 2 * 4, &bad, sizeof(bad));
    UseMesh(shape, *broken, 0);
    EXPECT_EQ(shape.GetCachedMesh(), nullptr);
    EXPECT_TRUE(shape.GetTriangleTable().empty());
}

TEST_F(Particles_MeshShapes, MaterialAndVertexColoursTintTheParticles)
{
    ColourMaterials materials;
    const FastPropertyName color("_Color"), tint("_TintColor");
    materials.vectors[{1001, color.index}] = Vector4f(1, 0, 0, 1);
    materials.vectors[{1002, tint.index}] = Vector4f(0, 1, 0, 1);
    // Submesh 0 at z = 0 (material 1001: red), submesh 1 at z = 5
    // (material 1002: green by its tint), submesh 2 at z = 9 (no material).
    Mesh* mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 5),
                           Vector3f(1, 0, 5), Vector3f(0, 1, 5), Vector3f(0, 0, 9), Vector3f(1, 0, 9),
                           Vector3f(0, 1, 9)},
                          {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    Transform* node = world->MakeNode("Statue");
    Quarn::MeshRenderer* renderer = world->Make<Quarn::MeshRenderer>();
    node->GetGameObject().AddComponentInternal(renderer);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    // Two materials for three submeshes: the third has no slot, so its triangles stay white.
    renderer->SetMaterialCount(2);
    renderer->SetMaterialAt(1001, 0);
    renderer->SetMaterialAt(1002, 1);

    for (bool useColors : {true, false})
    {
        SCOPED_TRACE(useColors);
        ShapeModule shape;
        shape.type = kShapeMeshRenderer;
        shape.placementMode = 0;
        shape.m_UseMeshColors = useColors;
        // The renderer reference has to be set before RefreshMesh, which takes the mesh from it
        // and reads its materials for the table.
        shape.m_MeshRenderer = PPtr<Quarn::MeshRenderer>::FromInstanceID(renderer->GetInstanceID());
        shape.RefreshMesh();
        ASSERT_EQ(shape.GetCachedMesh(), mesh);
        ParticleBuffer b;
        Sample(shape, b, 300);
        for (size_t i = 0; i < 300; ++i)
        {
            const float z = At(b, i).z;
            ColorRGBA32 expected(255, 255, 255, 255);
            if (useColors && z == 0.0f)
                expected = ColorRGBA32(255, 0, 0, 255);
            if (useColors && z == 5.0f)
                expected = ColorRGBA32(0, 255, 0, 255);
            // White particles tinted red come out exactly red, because 255 * 256 >> 8 is 255 and
            // 255 * 1 >> 8 is 0.
            ASSERT_EQ(b.color[i], expected) << "z " << z;
        }
    }

    // The plain mesh asset is always white; its vertex colours tint.
    ShapeModule shape;
    UseMesh(shape, *mesh, 0);
    for (const ShapeModule::EmissionTriangle& entry : shape.GetTriangleTable())
        EXPECT_EQ(entry.color, 0xFFFFFFFFu);
    std::vector<ColorRGBA32> colours(9, ColorRGBA32(128, 64, 255, 255));
    // The colours are set after the table was built. They still count, because vertex colours are
    // read from the data held during sampling and take precedence over the colour in the table.
    ASSERT_TRUE(mesh->SetColors32(colours.data(), 9));
    ParticleBuffer b;
    Sample(shape, b, 20);
    // Tinting white returns the tint exactly: 255 * 129 >> 8 = 128 and 255 * 65 >> 8 = 64.
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(b.color[i], ColorRGBA32(128, 64, 255, 255));
}

TEST_F(Particles_MeshShapes, TheNormalOffsetMovesPointsAlongTheInterpolatedNormal)
{
    Mesh* quad = MakeQuad();
    const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    ASSERT_TRUE(quad->SetNormals(normals, 4));
    for (int32_t placement : {0, 1, 2})
    {
        SCOPED_TRACE(placement);
        ShapeModule shape;
        shape.m_MeshNormalOffset = 0.5f;
        UseMesh(shape, *quad, placement);
        ParticleBuffer b;
        Sample(shape, b, 100);
        for (size_t i = 0; i < 100; ++i)
        {
            // The quad lies at z = 0, so the whole height comes from the offset. The tolerance
            // allows for the three corner weights not summing to exactly 1.
            EXPECT_NEAR(b.position[2][i], 0.5f, 1e-6f);
            // The particles leave along the normal with their speed.
            EXPECT_EQ(b.velocity[2][i], 1.0f);
        }
    }
}

TEST_F(Particles_MeshShapes, ATwoBoneSkinnedMeshEmitsFromItsPose)
{
    OneSkinnedRenderer skinned;
    Mesh* mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)}, {{0, 1, 2}});
    Transform* node = world->MakeNode("Body");
    skinned.renderer = world->Make<Quarn::MeshRenderer>();
    node->GetGameObject().AddComponentInternal(skinned.renderer);
    skinned.mesh = mesh;
    // Bone 0 moves by (10, 0, 0), bone 1 by (0, 10, 0). Vertex 0 half each,
    // vertex 1 all bone 1, vertex 2 bone 7 (no such bone) and bone 0 at 0.25.
    Matrix4x4f bones[2];
    bones[0].SetTranslate(Vector3f(10, 0, 0));
    bones[1].SetTranslate(Vector3f(0, 10, 0));
    const BoneInfluence2 influences[3] = {{{0.5f, 0.5f}, {0, 1}}, {{1.0f, 0.0f}, {1, 0}}, {{0.75f, 0.25f}, {7, 0}}};
    skinned.record.bonesPerVertex = 2;
    skinned.record.influences = influences;
    skinned.record.vertexCount = 3;
    skinned.record.boneMatrices = bones;
    skinned.record.boneCount = 2;

    ShapeModule shape;
    shape.type = kShapeSkinnedMeshRenderer;
    shape.placementMode = 0;
    shape.m_SkinnedMeshRenderer = PPtr<ShapeSkinnedMeshRendererClass>::FromInstanceID(skinned.renderer->GetInstanceID());
    ParticleBuffer b;
    FreshParticles(b, 300);
    Matrix4x4f worldToLocal;
    worldToLocal.SetTranslate(Vector3f(0, 0, -3));
    // RefreshMesh was never called here, so this also checks that the first acquisition resolves
    // the mesh through the services.
    shape.AcquireMeshData(worldToLocal);
    ASSERT_EQ(shape.GetCachedMesh(), mesh);
    EXPECT_EQ(skinned.prepared, 1);
    EXPECT_EQ(skinned.given.GetPosition(), Vector3f(0, 0, -3));
    shape.Start(b, Matrix4x4f().SetIdentity(), 0, Vector3f(1, 1, 1), true);
    shape.ReleaseMeshData();
    EXPECT_EQ(skinned.releases, 1);
    EXPECT_FALSE(shape.HoldsMeshData());

    // Vertex 0 gets half of each translation, (5, 5, 0). Vertex 1 moves by (0, 10, 0) from (1, 0,
    // 0). Vertex 2 keeps only a quarter of bone 0, which scales its y of 1 to 0.25 and moves x by
    // 2.5. The numbers are exact in binary, so the comparison below can be exact too.
    const Vector3f posed[3] = {Vector3f(5, 5, 0), Vector3f(1, 10, 0), Vector3f(0.25f * 10.0f, 0.25f * 1.0f, 0)};
    int seen[3] = {};
    for (size_t i = 0; i < 300; ++i)
    {
        int found = -1;
        for (int v = 0; v < 3; ++v)
        {
            if (At(b, i) == posed[v])
                found = v;
        }
        ASSERT_NE(found, -1) << At(b, i).x << ", " << At(b, i).y << ", " << At(b, i).z;
        ++seen[found];
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);

    // Without the services the renderer does not resolve: no mesh.
    SetParticleSkinnedMeshServices(nullptr);
    // The mesh is still cached from the first round, so this shows that a renderer that stops
    // resolving drops it.
    shape.AcquireMeshData(worldToLocal);
    EXPECT_EQ(shape.GetCachedMesh(), nullptr);
    EXPECT_FALSE(shape.HoldsMeshData());
    SetParticleSkinnedMeshServices(&skinned);
}

TEST_F(Particles_MeshShapes, AMeshChangedOrDeletedWhilePlayingIsFollowedWithoutAnError)
{
    Mesh* quad = MakeQuad();
    Transform* node = world->MakeNode("Emitter");
    ParticleSystem* system = world->AddModuleSystem(*node, [&](ParticleSystem& s) {
        ShapeModule& shape = s.GetShapeModule();
        shape.type = kShapeMesh;
        shape.placementMode = 2;
        // A configured reference is enough here: the system itself resolves the mesh before the
        // checks below.
        shape.m_Mesh = PPtr<Mesh>::FromInstanceID(quad->GetInstanceID());
        s.GetMainSettings().playOnAwake = false;
    });
    ShapeModule& shape = system->GetShapeModule();
    EXPECT_EQ(shape.GetCachedMesh(), quad);
    EXPECT_FLOAT_EQ(shape.GetMeshTotalArea(), 1.0f);
    system->Play(true);
    for (int frame = 0; frame < 5; ++frame)
        world->Frame(0.1f);
    const ParticleBuffer& b = system->GetBuffer();
    ASSERT_GT(b.GetCount(), 0u);
    for (size_t i = 0; i < b.GetCount(); ++i)
        EXPECT_TRUE(b.position[0][i] >= 0.0f && b.position[1][i] >= 0.0f);
    // The data is held around each update job only, so between frames nothing may remain.
    EXPECT_FALSE(shape.HoldsMeshData());

    // "OnDidModifyMesh": the table follows the doubled quad.
    const Vector3f doubled[4] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0), Vector3f(0, 2, 0)};
    ASSERT_TRUE(quad->SetVertices(doubled, 4));
    // No refresh is called here. The new area, 2 * 2 = 4, can only come from the handler that
    // rebuilds the table.
    EXPECT_FLOAT_EQ(shape.GetMeshTotalArea(), 4.0f);

    // "OnDidModifyMeshDelete": the mesh is forgotten, the system plays on.
    DeleteObject(quad);
    // Nothing samples the mesh any more, but emission goes on: StartMesh returns early and new
    // particles keep the position the initial module gave them.
    EXPECT_EQ(shape.GetCachedMesh(), nullptr);
    const size_t before = b.GetCount();
    for (int frame = 0; frame < 5; ++frame)
        world->Frame(0.1f);
    EXPECT_GT(b.GetCount(), before);
    EXPECT_EQ(shape.GetCachedMesh(), nullptr);
}

TEST_F(Particles_MeshShapes, PrewarmSamplesTheMeshAndProceduralBoundsHoldIt)
{
    Mesh* quad = MakeQuad();
    ShapeModule shape;
    UseMesh(shape, *quad, 2);
    // The box starts inside out, so leftover start values would show up in the result. With both
    // distances at 0 only the mesh bounds count, doubled by the shape scale.
    Vector3f lo(9, 9, 9), hi(-9, -9, -9);
    shape.GetProceduralBounds(lo, hi, Vector3f(2, 2, 2), 0.0f, 0.0f);
    EXPECT_EQ(lo, Vector3f(0, 0, 0));
    EXPECT_EQ(hi, Vector3f(2, 2, 0));

    // A prewarmed system plays with a full cycle of particles already on
    // the quad.
    Transform* node = world->MakeNode("Prewarmed");
    ParticleSystem* system = world->AddModuleSystem(*node, [&](ParticleSystem& s) {
        ShapeModule& own = s.GetShapeModule();
        own.type = kShapeMesh;
        own.placementMode = 2;
        own.m_Mesh = PPtr<Mesh>::FromInstanceID(quad->GetInstanceID());
        s.GetMainSettings().playOnAwake = false;
        s.GetMainSettings().prewarm = true;
        s.GetMainSettings().looping = true;
    });
    system->Play(true);
    const ParticleBuffer& b = system->GetBuffer();
    ASSERT_GT(b.GetCount(), 10u);
    size_t inside = 0;
    for (size_t i = 0; i < b.GetCount(); ++i)
    {
        EXPECT_TRUE(b.position[0][i] >= 0.0f && b.position[0][i] <= 1.0f && b.position[1][i] >= 0.0f &&
                    b.position[1][i] <= 1.0f);
        // Particles left at the origin would pass the range check above, since the quad has a
        // corner there. Requiring more than half strictly inside on both axes proves that the
        // prewarmed particles were really sampled from the mesh.
        inside += b.position[0][i] > 0.0f && b.position[1][i] > 0.0f;
    }
    EXPECT_GT(inside, b.GetCount() / 2);
    EXPECT_FALSE(system->GetShapeModule().HoldsMeshData());
}
