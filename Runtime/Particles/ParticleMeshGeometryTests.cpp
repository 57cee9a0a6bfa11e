/*
 * Checks how particles are split into batches and what the writer puts into the vertex and index
 * memory. Each test makes meshes, fills a particle buffer, builds the batch table from both, lets
 * the fixture's Write run the writer on the calling thread, and reads the results back through the
 * job's stride and channel offsets. The job keeps references on the mesh data that the writer
 * reads, so it is released only after the last write.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleMeshGeometry.h"
#include "Runtime/Particles/Testing/ParticleTestSupport.h"

namespace
{
using particlestest::ParticleTest;

class Particles_MeshGeometry : public ParticleTest
{
protected:
    // A mesh of n vertices (spread along x) with that many triangle-list
    // indices (cycling through the vertices).
    Mesh* MakeMesh(uint32_t vertices, uint32_t indices)
    {
        std::vector<Vector3f> positions(vertices);
        for (uint32_t v = 0; v < vertices; ++v)
            positions[v] = Vector3f(static_cast<float>(v), 0.0f, 0.0f);
        // The list starts at index 0 and wraps round: 24 vertices and 36 indices give 0 to 23,
        // then 0 to 11. The batch test relies on that leading 0.
        std::vector<uint16_t> list(indices);
        for (uint32_t i = 0; i < indices; ++i)
            list[i] = static_cast<uint16_t>(i % vertices);
        Mesh* mesh = world->Make<Mesh>();
        EXPECT_TRUE(mesh->SetVertices(positions.data(), vertices));
        EXPECT_TRUE(mesh->SetIndices(list.data(), indices, 0, 0, kMeshIndices16Bit));
        return mesh;
    }

    // Adds no reference: the mesh must stay alive until the batch table has taken its own. The
    // cast is needed because the table builder takes non-const pointers.
    static SharedMeshData* DataOf(Mesh* mesh) { return const_cast<SharedMeshData*>(&mesh->GetSharedMeshData()); }

    static void Seeds(ParticleBuffer& b, size_t n)
    {
        b.Reserve(n);
        b.Resize(n);
        // The product is cut to its low 32 bits. As the multiplier is odd, different particles get
        // different seeds: particle 0 gets 0, particle 1 the multiplier itself and particle 2 gets
        // 1013904226.
        for (size_t i = 0; i < n; ++i)
            b.randomSeed[i] = static_cast<uint32_t>(i * 2654435761u);
    }

    // Particles at the given positions, size 1, white, unturned.
    static void Place(ParticleBuffer& b, const std::vector<Vector3f>& positions)
    {
        // Sizes the buffer, so it has to come before the writes below.
        Seeds(b, positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
                b.position[axis][i] = (&positions[i].x)[axis];
            b.rotation[2][i] = 0.0f;
            b.size[0][i] = 1.0f;
            b.color[i] = ColorRGBA32(255, 255, 255, 255);
        }
    }

    // Render arrays copied from a buffer, with a view whose pointers lead into the vectors here.
    // The object must therefore outlive every use of the view, and its vectors must not be
    // resized. Sizes and colours are taken at construction, so the buffer has to be complete, and
    // in its final order, by then.
    struct Arrays
    {
        std::vector<uint32_t> color;
        std::vector<float> size[3];
        std::vector<float> sheet;
        ParticleRenderArrays view;

        Arrays(const ParticleBuffer& b, bool withSheet)
        {
            const size_t n = b.GetCount();
            color.resize(n);
            for (size_t i = 0; i < n; ++i)
                std::memcpy(&color[i], &b.color[i], 4);
            // Without 3D sizes only the first size array counts, and all three axes get a copy of
            // it.
            for (int axis = 0; axis < 3; ++axis)
                size[axis].assign(b.size[b.uses3DSize ? axis : 0].begin(), b.size[b.uses3DSize ? axis : 0].end());
            sheet.assign(n, 0.0f);
            view.color = color.data();
            for (int axis = 0; axis < 3; ++axis)
                view.size[axis] = size[axis].data();
            // A null pointer means no sheet. Otherwise a test can still change single values in
            // sheet after construction, and the view sees them.
            view.sheetPosition = withSheet ? sheet.data() : nullptr;
        }
    };

    struct Written
    {
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };

    static Written Write(const ParticleMeshJobData& job, const ParticleBuffer& b, const Arrays& arrays,
                         const ParticleGeometryParams& params = ParticleGeometryParams(),
                         const ParticleRendererSettings& settings = ParticleRendererSettings())
    {
        Written out;
        // The filler makes missed writes visible: four 0xCD bytes read as a float are about
        // -4.3e8, which no position check would accept.
        out.vertices.assign(static_cast<size_t>(job.table.GetTotalVertices()) * job.table.vertexStride, 0xCD);
        out.indices.assign(job.table.GetTotalIndices(), 0xCDCD);
        WriteMeshParticles(job, params, settings, b, arrays.view, out.vertices.data(), out.indices.data());
        return out;
    }

    // Reads three floats of one channel. The vertex number counts from the start of the whole
    // output, not from the start of a batch.
    static Vector3f Float3(const Written& w, const ParticleMeshJobData& job, uint32_t vertex, int channel)
    {
        float v[3];
        std::memcpy(v, w.vertices.data() + vertex * job.table.vertexStride + job.channelOffsets[channel], sizeof(v));
        return Vector3f(v[0], v[1], v[2]);
    }
};

// The tolerance is absolute. For a coordinate such as 390, neighbouring floats are about 3e-5
// apart, so there the values have to be equal.
void ExpectNear(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}
}  // namespace

TEST_F(Particles_MeshGeometry, BatchesStayBelow65535VerticesAndStopAtEight)
{
    // 524280 is eight batches times 65535. The needed count is filled in as text, so the expected
    // value can be larger than a 32-bit int.
    const char* const kWarning =
        "Mesh particle system has too many vertices - some particles will be ignored (%s exceeds limit of 524280)";
    struct Batch
    {
        int32_t particle, vertex, index;
    };
    struct Row
    {
        uint32_t vertices, indices, particles;
        std::vector<Batch> batches;
        const char* needed;
    };
    std::vector<Batch> eightOf218, eightOfOne;
    for (int32_t k = 1; k <= 8; ++k)
    {
        // 218 copies of 300 vertices make 65400; one more would make 65700 and pass the limit.
        // Eight batches thus draw 1744 of the 2000 particles.
        eightOf218.push_back({218 * k, 65400 * k, 300 * 218 * k});
        // Two copies of 60000 vertices cannot share a batch, so each batch holds a single
        // particle.
        eightOfOne.push_back({k, 60000 * k, 3 * k});
    }
    // In the first row 2730 x 24 = 65520 vertices fit, while 2731 copies would need 65544. The
    // other 270 particles go to a second batch, and the ends are running totals: 65520 + 6480 =
    // 72000.
    const std::vector<Row> rows = {
        {24, 36, 3000, {{2730, 65520, 98280}, {3000, 72000, 108000}}, nullptr},
        {24, 36, 10, {{10, 240, 360}}, nullptr},
        {300, 300, 2000, eightOf218, "600000"},
        // The needed count passes 2^31.
        {60000, 3, 40000, eightOfOne, "2400000000"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.particles);
        Mesh* mesh = MakeMesh(row.vertices, row.indices);
        ParticleBuffer b;
        Seeds(b, row.particles);
        SharedMeshData* meshes[1] = {DataOf(mesh)};
        ParticleMeshJobData job;
        // Starts before the table is built, to catch its warning, and is new for each row, so that
        // no row sees another's messages.
        LogCapture capture;
        BuildMeshBatchTable(meshes, nullptr, nullptr, 1, b, job);
        ASSERT_EQ(job.table.meshCount, 1);
        // Stops the test on a mismatch, because the loop below indexes the expected batches by the
        // same count.
        ASSERT_EQ(job.table.batchCount, row.batches.size());
        for (size_t k = 0; k < row.batches.size(); ++k)
        {
            EXPECT_EQ(job.table.batchEndParticle[k], row.batches[k].particle) << k;
            EXPECT_EQ(job.table.batchEndVertex[k], row.batches[k].vertex) << k;
            EXPECT_EQ(job.table.batchEndIndex[k], row.batches[k].index) << k;
        }
        std::vector<std::string> warnings;
        for (const LogCapture::Entry& entry : capture.Entries())
            warnings.push_back(entry.message);
        if (row.needed == nullptr)
        {
            EXPECT_TRUE(warnings.empty());
        }
        else
        {
            char expected[200];
            std::snprintf(expected, sizeof(expected), kWarning, row.needed);
            // One message for the whole system, however many particles are left out.
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0], expected);
            EXPECT_EQ(capture.Entries()[0].type, LogType_Warning);
        }
        // Every batch restarts at vertex 0: its indices stay below its own
        // vertex count.
        if (row.particles <= 3000)
        {
            // Only the indices matter from here on. The 40000-particle row is left out, as its
            // output would hold 480,000 vertices.
            Arrays arrays(b, false);
            b.usesAxisOfRotation = false;
            const Written w = Write(job, b, arrays);
            int32_t vertexStart = 0, indexStart = 0;
            for (uint32_t k = 0; k < job.table.batchCount; ++k)
            {
                // The table's ends are cumulative, so the batch's own count is the difference from
                // the previous end: 72000 - 65520 = 6480 for the second batch of the first row.
                const int32_t vertices = job.table.batchEndVertex[k] - vertexStart;
                for (int32_t i = indexStart; i < job.table.batchEndIndex[k]; ++i)
                    ASSERT_LT(w.indices[i], vertices);
                // The mesh's first index is 0, so a batch that went on counting from the one
                // before would start at 65520 here instead.
                EXPECT_EQ(w.indices[indexStart], 0);
                vertexStart = job.table.batchEndVertex[k];
                indexStart = job.table.batchEndIndex[k];
            }
        }
        job.Release();
    }
}

TEST_F(Particles_MeshGeometry, AParticleKeepsItsMeshFromFrameToFrame)
{
    // A triangle and a quad: each particle's copy starts at its position.
    Mesh* triangle = MakeMesh(3, 3);
    Mesh* quad = MakeMesh(4, 6);
    // The y coordinate serves as the particle's name: it moves with the particle when the buffer
    // is reordered, and dividing it by 10 gives the original number back.
    std::vector<Vector3f> positions;
    for (int i = 0; i < 40; ++i)
        positions.push_back(Vector3f(0.0f, static_cast<float>(10 * i), 0.0f));
    ParticleBuffer b;
    Place(b, positions);
    SharedMeshData* meshes[2] = {DataOf(triangle), DataOf(quad)};
    std::vector<uint32_t> firstChoice(40);
    int chosen[2] = {};
    for (int frame = 0; frame < 2; ++frame)
    {
        // The second frame sees the particles in reverse order.
        if (frame == 1)
        {
            // Swaps 0 with 39, 1 with 38 and so on. A choice made from the buffer index instead of
            // the seed would now differ for many particles.
            for (size_t i = 0; i < 20; ++i)
                SwapParticles(b, i, 39 - i);
        }
        ParticleMeshJobData job;
        BuildMeshBatchTable(meshes, nullptr, nullptr, 2, b, job);
        ASSERT_EQ(job.table.meshCount, 2);
        // Built after the swaps, so that the arrays follow the buffer's present order.
        Arrays arrays(b, false);
        const Written w = Write(job, b, arrays);
        uint32_t vertex = 0;
        for (size_t i = 0; i < 40; ++i)
        {
            const uint32_t particle = static_cast<uint32_t>(b.position[1][i] / 10.0f);
            // The choice is worked out here separately from the table and the writer. If either
            // picked another mesh, the running vertex number would be off by one and the position
            // check of the next particle, or the final total, would fail.
            const int k = ChooseParticleMesh(b.randomSeed[i], 2);
            ExpectNear(Vector3f(0.0f, b.position[1][i], 0.0f), Float3(w, job, vertex, kShaderChannelVertex));
            const uint32_t count = k == 0 ? 3u : 4u;
            if (frame == 0)
            {
                // The first frame only records the choice; the comparison below gains its meaning
                // in the second.
                firstChoice[particle] = count;
                ++chosen[k];
            }
            EXPECT_EQ(firstChoice[particle], count) << "particle " << particle;
            vertex += count;
        }
        EXPECT_EQ(vertex, job.table.GetTotalVertices());
        job.Release();
    }
    // Guards the test itself: if nearly all 40 particles took the same mesh, the comparison above
    // would prove little.
    EXPECT_GT(chosen[0], 5);
    EXPECT_GT(chosen[1], 5);
}

TEST_F(Particles_MeshGeometry, VerticesCarryThePlacedMeshTintedAndOnTheSheetFrame)
{
    // One triangle with normals, tangents, colours and three-component UV0.
    Mesh* mesh = world->Make<Mesh>();
    const Vector3f positions[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    const Vector3f normals[3] = {Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0)};
    const Vector4f tangents[3] = {Vector4f(1, 0, 0, -1), Vector4f(1, 0, 0, -1), Vector4f(1, 0, 0, -1)};
    const ColorRGBA32 colours[3] = {ColorRGBA32(0, 255, 128, 255), ColorRGBA32(0, 255, 128, 255),
                                    ColorRGBA32(0, 255, 128, 255)};
    // The third component is 7 throughout, a value the sheet must replace with its blend.
    const float uvs[9] = {0.5f, 0.5f, 7.0f, 0.0f, 0.0f, 7.0f, 1.0f, 1.0f, 7.0f};
    ASSERT_TRUE(mesh->SetVertices(positions, 3));
    ASSERT_TRUE(mesh->SetNormals(normals, 3));
    ASSERT_TRUE(mesh->SetTangents(tangents, 3));
    ASSERT_TRUE(mesh->SetColors32(colours, 3));
    ASSERT_TRUE(mesh->SetUVs(0, uvs, 3, 3));
    const uint16_t list[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(list, 3, 0, 0, kMeshIndices16Bit));

    // Two particles: size 2 turned a quarter about z at (1, 2, 3), and one
    // at the origin.
    ParticleBuffer b;
    Place(b, {Vector3f(1, 2, 3), Vector3f(0, 0, 0)});
    b.EnableAxisOfRotation();
    b.axisOfRotation[1][0] = 0.0f;
    b.axisOfRotation[2][0] = 1.0f;
    b.rotation[2][0] = 1.5707964f;
    b.size[0][0] = 2.0f;
    b.color[0] = ColorRGBA32(255, 128, 0, 255);
    SharedMeshData* meshes[1] = {DataOf(mesh)};
    ParticleMeshJobData job;
    BuildMeshBatchTable(meshes, nullptr, nullptr, 1, b, job);
    ASSERT_EQ(job.table.meshCount, 1);
    // 130 is 2 | 128, the same two bits that appear in the channel mask below.
    EXPECT_EQ(job.table.normalTangentMask, 130);
    EXPECT_EQ(job.table.uvChannelCount, 1);
    EXPECT_EQ(job.uvDimensions[0], 3);
    EXPECT_EQ(job.table.channelMask, 1 | 2 | 4 | 8 | 128);
    // Position, normal, colour, three-component UV0 and tangent: 56 bytes in all.
    EXPECT_EQ(job.table.vertexStride, 12 + 12 + 4 + 12 + 16);

    // A 2 x 2 sheet on UV0 at position 0.8: frame 3 of 4, blend 0.2.
    ParticleGeometryParams params;
    params.sheetFlags = 2u | (2u << 14) | (1u << 28);
    params.frameCount = 4.0f;
    params.tileWidth = params.tileHeight = 0.5f;
    ParticleRendererSettings settings;
    settings.pivot = Vector3f(0.5f, 0.0f, 0.0f);
    Arrays arrays(b, true);
    // Goes through the vector behind the view. The second particle stays at 0, so one write covers
    // two different frames.
    arrays.sheet[0] = 0.8f;
    const Written w = Write(job, b, arrays, params, settings);

    // Vertex 0: (1, 0, 0) + pivot (0.5 x 2, 0, 0), scaled by 2, turned a
    // quarter: (0, 4, 0), then moved to (1, 2, 3).
    ExpectNear(Vector3f(1, 6, 3), Float3(w, job, 0, kShaderChannelVertex));
    // Vertex 2: (0, 0, 1) plus the pivot's (1, 0, 0), doubled, is (2, 0, 2). The quarter turn
    // makes it (0, 2, 2), and the particle's position gives (1, 4, 5).
    ExpectNear(Vector3f(1, 4, 5), Float3(w, job, 2, kShaderChannelVertex));
    // The normal turns with the particle but keeps length 1 in spite of size 2.
    ExpectNear(Vector3f(0, 1, 0), Float3(w, job, 0, kShaderChannelNormal));
    float tangent[4];
    std::memcpy(tangent, w.vertices.data() + job.channelOffsets[kShaderChannelTangent], sizeof(tangent));
    EXPECT_NEAR(tangent[0], 0.0f, 1e-6f);
    EXPECT_NEAR(tangent[1], 1.0f, 1e-6f);
    // The tangent's w is carried over as it is, so it is compared exactly.
    EXPECT_EQ(tangent[3], -1.0f);
    ColorRGBA32 colour;
    std::memcpy(&colour, w.vertices.data() + job.channelOffsets[kShaderChannelColor], 4);
    // Mesh and particle colours are multiplied per component: green 255 x 128 / 255 = 128, blue
    // 128 x 0 = 0.
    EXPECT_EQ(colour, ColorRGBA32(0, 128, 0, 255));
    // Tiles are half a unit wide and high. Frame 3 is the right-hand tile of the lower row: u =
    // 0.5 x 0.5 + 0.5 = 0.75 and v = 0.5 x 0.5 = 0.25.
    ExpectNear(Vector3f(0.75f, 0.25f, 0.2f), Float3(w, job, 0, kShaderChannelTexCoord0));
    // The second particle (sheet position 0: frame 0, the top-left tile)
    // keeps its size 1 and the unturned mesh; its indices follow on.
    ExpectNear(Vector3f(1.5f, 0, 0), Float3(w, job, 3, kShaderChannelVertex));
    // The same mesh coordinates in frame 0: u = 0.25 and v = 0.25 + 0.5 = 0.75, as rows count from
    // the top while v grows upwards.
    ExpectNear(Vector3f(0.25f, 0.75f, 0.0f), Float3(w, job, 3, kShaderChannelTexCoord0));
    EXPECT_EQ(w.indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    job.Release();
}

TEST_F(Particles_MeshGeometry, EulerRotationsTurnZThenXThenYAndWorldSystemsTakeTheEmitterScale)
{
    Mesh* mesh = MakeMesh(2, 3);
    ParticleBuffer b;
    Place(b, {Vector3f(0, 0, 0)});
    b.Enable3DRotation();
    // Quarter turns about x and z tell the order apart: with x first, (1, 0, 0) would stay put and
    // then turn to (0, 1, 0).
    b.rotation[0][0] = 1.5707964f;
    b.rotation[1][0] = 0.0f;
    b.rotation[2][0] = 1.5707964f;
    SharedMeshData* meshes[1] = {DataOf(mesh)};
    ParticleMeshJobData job;
    BuildMeshBatchTable(meshes, nullptr, nullptr, 1, b, job);
    ParticleGeometryParams params;
    // Three different factors show which one was used: scaling after the turn would give z = 4
    // instead of 2.
    params.emitterScale = Vector3f(2, 3, 4);
    Arrays arrays(b, false);
    for (bool local : {false, true})
    {
        SCOPED_TRACE(local);
        // Only the writer's handling of space changes, so both passes share one table and one set
        // of arrays.
        job.localSpace = local;
        const Written w = Write(job, b, arrays, params);
        // (1, 0, 0): z turns it to (0, 1, 0), then x to (0, 0, 1); the
        // world-space copy is scaled along the mesh's x by the emitter's x
        // scale first.
        ExpectNear(Vector3f(0, 0, local ? 1.0f : 2.0f), Float3(w, job, 1, kShaderChannelVertex));
    }
    job.Release();
}
