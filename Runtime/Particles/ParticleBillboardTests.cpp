// Billboard vertices and particle sorting, on buffers built in the test:
// corners against values computed here from the billboard rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Particles/ParticleBuffer.h"
#include "Runtime/Particles/ParticleGeometry.h"

namespace
{
// One particle as a test describes it. The defaults put a resting particle of size 1 five units in
// front of a camera that looks down -z, so a case only sets what it is about. The age goes into
// the buffer as it stands.
struct BillboardParticle
{
    Vector3f position = Vector3f(0.0f, 0.0f, -5.0f);
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
    float size = 1.0f;
    float rotation = 0.0f;
    float age = 0.0f;
    uint32_t color = 0xFF336699u;
};

// Resizes the buffer to the list and writes the streams these tests rely on, so it has to run
// before optional streams such as trigger bits are switched on and filled. Only the z rotation and
// the x size are written. A test that wants 3D sizes enables them on the buffer afterwards.
void FillBuffer(ParticleBuffer& buffer, const std::vector<BillboardParticle>& particles)
{
    buffer.Resize(particles.size());
    for (size_t i = 0; i < particles.size(); ++i)
    {
        const BillboardParticle& p = particles[i];
        for (int axis = 0; axis < 3; ++axis)
        {
            // Indexing from x relies on x, y and z lying next to each other in Vector3f as three
            // floats.
            buffer.position[axis][i] = (&p.position.x)[axis];
            buffer.velocity[axis][i] = (&p.velocity.x)[axis];
            // The stretch writer adds this stream to the velocity, so it is zeroed to make the
            // particle's own velocity the whole motion.
            buffer.animatedVelocity[axis][i] = 0.0f;
        }
        buffer.rotation[2][i] = p.rotation;
        buffer.size[0][i] = p.size;
        std::memcpy(static_cast<void*>(&buffer.color[i]), &p.color, 4);
        // The seed doubles as the particle's original index. After a sort the tests read it back
        // to learn which particle ended up in a slot.
        buffer.randomSeed[i] = static_cast<uint32_t>(i);
        buffer.agePercent[i] = p.age;
        buffer.invStartLifetime[i] = 1.0f;
    }
}

// One job's worth of geometry for the particles, seen by a camera at the
// origin looking down -z (identity view), written through the job's steps.
struct BillboardJob
{
    // The record keeps a pointer to this buffer, so a job is used where it was built. A copy's
    // record would still point at the first job's buffer, and both destructors would free the same
    // arrays.
    ParticleBuffer buffer;
    ParticleGeometryJobRecord record;
    std::vector<ParticleVertex> vertices;

    BillboardJob(const std::vector<BillboardParticle>& particles, const ParticleRendererSettings& settings,
                 const Matrix4x4f& worldToCamera = Matrix4x4f::identity)
    {
        FillBuffer(buffer, particles);
        record.settings = settings;
        record.buffer = &buffer;
        record.params.worldToCamera = worldToCamera;
        // A non-fatal check, because gtest's fatal assertions return from the function and cannot
        // be used in a constructor. The arrays are sized for the particle count and the 3D size
        // flag as they are now, so a test that changes either has to free and allocate again.
        EXPECT_TRUE(record.arrays.Allocate(particles.size(), buffer.uses3DSize, false));
    }
    // Frees whatever arrays the record holds at the end, which includes those a test allocated in
    // place of the constructor's.
    ~BillboardJob() { record.arrays.Free(); }

    // Runs the job's two steps in order: the parameters and per-particle arrays are computed
    // first, then the writer reads them. The result refers to the job's own vector, so it lasts
    // until the next call or the end of the job.
    const std::vector<ParticleVertex>& Write()
    {
        ComputeGeometryParameters(record);
        // The writer stores through a bare pointer and does not grow anything, so room for four
        // vertices per particle has to exist before the call.
        vertices.assign(4 * buffer.GetCount(), ParticleVertex());
        WriteBillboardVertices(record.params, record.settings, buffer, record.arrays, vertices.data());
        return vertices;
    }
};

Vector3f CornerPosition(const ParticleVertex& v)
{
    return Vector3f(v.position[0], v.position[1], v.position[2]);
}

Vector3f CornerNormal(const ParticleVertex& v)
{
    return Vector3f(v.normal[0], v.normal[1], v.normal[2]);
}

// The tolerance absorbs float rounding in the trigonometry and the matrix products. Where a value
// must come through untouched, the tests compare with EXPECT_EQ instead.
void ExpectCorner(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

ParticleRendererSettings ModeSettings(uint16_t mode)
{
    ParticleRendererSettings settings;
    settings.renderMode = mode;
    return settings;
}
}  // namespace

TEST(Particles_BillboardVertices, CornersOfEachModeFollowTheirRules)
{
    // For a size of 1 the size factor is 0.5, and the flat writer multiplies it by the cosine and
    // sine of 45 degrees. Each corner is therefore 0.5 from the centre, which makes the particle's
    // size the quad's diagonal and not its side.
    const float r = 0.35355339f;  // 0.5 x cos(45 degrees)
    const float angle = 0.5f;
    const float c = std::cos(angle), s = std::sin(angle);
    struct Case
    {
        const char* name;
        uint16_t mode;
        float rotation;
        // Corner minus particle position, in the order in which the writer emits the vertices.
        Vector3f offsets[4];
    };
    const Case cases[] = {
        // Size 1, View alignment: +-0.5 on the camera's axes, vertex 0 top left.
        {"billboard", kParticleRenderBillboard, 0.0f,
         {{-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}}},
        // Turned by the z angle: X' = (c, -s), Y' = (s, c).
        {"billboard turned", kParticleRenderBillboard, angle,
         {{-0.5f * c + 0.5f * s, 0.5f * s + 0.5f * c, 0.0f},
          {0.5f * c + 0.5f * s, -0.5f * s + 0.5f * c, 0.0f},
          {0.5f * c - 0.5f * s, -0.5f * s - 0.5f * c, 0.0f},
          {-0.5f * c - 0.5f * s, 0.5f * s - 0.5f * c, 0.0f}}},
        // A square of side 0.7071 in the world's X-Z plane.
        {"horizontal", kParticleRenderHorizontalBillboard, 0.0f,
         {{-r, 0.0f, r}, {r, 0.0f, r}, {r, 0.0f, -r}, {-r, 0.0f, -r}}},
        // Upright, facing the camera: r = (1, 0, 0), u = (0, 1, 0).
        {"vertical", kParticleRenderVerticalBillboard, 0.0f,
         {{r, r, 0.0f}, {-r, r, 0.0f}, {-r, -r, 0.0f}, {r, -r, 0.0f}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        BillboardParticle particle;
        particle.rotation = test.rotation;
        BillboardJob job({particle}, ModeSettings(test.mode));
        const std::vector<ParticleVertex>& v = job.Write();
        for (int corner = 0; corner < 4; ++corner)
            ExpectCorner(particle.position + test.offsets[corner], CornerPosition(v[corner]));
        EXPECT_EQ(0xFF336699u, v[0].color);
        // The fourth tangent component carries the z angle in radians, also for modes that already
        // turned the corners by it.
        EXPECT_FLOAT_EQ(test.rotation, v[2].tangent[3]);
        // Default texture coordinates: (0, 1), (1, 1), (1, 0), (0, 0).
        EXPECT_EQ((std::vector<float>{0, 1, 1, 1, 1, 0, 0, 0}),
                  (std::vector<float>{v[0].uv[0], v[0].uv[1], v[1].uv[0], v[1].uv[1], v[2].uv[0], v[2].uv[1],
                                      v[3].uv[0], v[3].uv[1]}));
    }
}

TEST(Particles_BillboardVertices, StretchRunsFromTheParticleToItsTail)
{
    // Velocity (2, 0, 0), length scale 2, size 1: q = 0.5, tail 1 x v behind,
    // side (0, -0.5) in camera space.
    BillboardParticle moving;
    moving.position = Vector3f(0.0f, 0.0f, -10.0f);
    moving.velocity = Vector3f(2.0f, 0.0f, 0.0f);
    BillboardParticle resting;
    resting.position = Vector3f(1.0f, 2.0f, -4.0f);
    // The tail is c - vc x length with length = 2 x 1 x 0.5 = 1, so it ends at (-2, 0, -10). The
    // side vector is (0, 0 x -10 - (-10) x (-2)) = (0, -20), which normalizes to (0, -1) and is
    // scaled to the half width 0.5. That is why vertices 0 and 1 are the lower ones.
    BillboardJob job({moving, resting}, ModeSettings(kParticleRenderStretch));
    const std::vector<ParticleVertex>& v = job.Write();
    ExpectCorner(Vector3f(0.0f, -0.5f, -10.0f), CornerPosition(v[0]));
    ExpectCorner(Vector3f(-2.0f, -0.5f, -10.0f), CornerPosition(v[1]));
    ExpectCorner(Vector3f(-2.0f, 0.5f, -10.0f), CornerPosition(v[2]));
    ExpectCorner(Vector3f(0.0f, 0.5f, -10.0f), CornerPosition(v[3]));
    // At rest, no velocity scale: no tail, no side; all four at the particle.
    for (int corner = 4; corner < 8; ++corner)
        EXPECT_EQ(resting.position, CornerPosition(v[corner])) << corner;
}

TEST(Particles_BillboardVertices, SizeLimitsFollowTheViewWidthAtTheParticle)
{
    // A perspective view 2 units wide per unit of depth (w = 2).
    struct Case
    {
        const char* name;
        float minimum;
        float maximum;
        float size;
        float depth;
        float halfWidth;
    };
    const Case cases[] = {
        // Larger than half the view's width at depth 1 (2 wide): drawn 1 wide.
        {"max clamps", 0.0f, 0.5f, 10.0f, -1.0f, 0.5f},
        // A tiny particle drawn a tenth of the view's width (0.4 at depth 2).
        {"min grows", 0.1f, 0.5f, 0.001f, -2.0f, 0.2f},
        // Behind the camera with a minimum: collapses to its position.
        {"behind, minimum", 0.1f, 0.5f, 1.0f, 3.0f, 0.0f},
        // Behind the camera without one: keeps its size.
        {"behind, no minimum", 0.0f, 0.5f, 1.0f, 3.0f, 0.5f},
        // Zero size: four vertices at the particle, nothing undefined.
        {"zero size", 0.0f, 0.5f, 0.0f, -1.0f, 0.0f},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        BillboardParticle particle;
        particle.position = Vector3f(0.0f, 0.0f, test.depth);
        particle.size = test.size;
        BillboardJob job({particle}, ModeSettings(kParticleRenderBillboard));
        // Makes depth equal to the position's z, so points in front of the camera have a negative
        // depth.
        job.record.params.depthRow = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
        // The slope is negative so that the limit comes out positive in front of the camera. A
        // minimum of 0.1 gives -0.2, and at depth -2 the smallest width is 0.4, half of which is
        // the expected 0.2. At depth 3 the same slope gives -0.6, which the writer turns into a
        // collapsed quad.
        job.record.params.minSizePerDepth = test.minimum * -2.0f;
        job.record.params.maxSizePerDepth = test.maximum * -2.0f;
        job.record.params.maxSizeConst = 0.0f;
        job.Write();
        // ComputeGeometryParameters leaves the limits as the preparation set
        // them.
        const std::vector<ParticleVertex>& v = job.vertices;
        // Vertex 1 is the top right corner and vertex 3 the bottom left, so together they fix both
        // width and height.
        ExpectCorner(particle.position + Vector3f(test.halfWidth, test.halfWidth, 0.0f), CornerPosition(v[1]));
        ExpectCorner(particle.position - Vector3f(test.halfWidth, test.halfWidth, 0.0f), CornerPosition(v[3]));
        for (int corner = 0; corner < 4; ++corner)
        {
            // A zero size could divide by zero twice, once in the size factor and once when the
            // corner offset is normalized for the vertex normal. NaN compares false with
            // everything, so it is looked for explicitly.
            EXPECT_FALSE(std::isnan(v[corner].position[0]));
            EXPECT_FALSE(std::isnan(v[corner].normal[0]));
        }
    }
}

TEST(Particles_BillboardVertices, NormalsFaceTheCameraOrSpreadAlongTheCorners)
{
    BillboardParticle particle;
    {
        BillboardJob facing({particle}, ModeSettings(kParticleRenderBillboard));
        const std::vector<ParticleVertex>& v = facing.Write();
        for (int corner = 0; corner < 4; ++corner)
            ExpectCorner(Vector3f(0.0f, 0.0f, 1.0f), CornerNormal(v[corner]));
    }
    struct Case
    {
        uint16_t mode;
        float weight;
    };
    // Spherical: the corner directions, scaled by 0.70710677 for Billboard.
    for (const Case& test : {Case{kParticleRenderBillboard, 0.70710677f}, Case{kParticleRenderHorizontalBillboard, 1.0f}})
    {
        ParticleRendererSettings settings = ModeSettings(test.mode);
        // At 0 the face normal drops out and only the corner directions remain in the vertex
        // normals.
        settings.normalDirection = 0.0f;
        BillboardJob spherical({particle}, settings);
        const std::vector<ParticleVertex>& v = spherical.Write();
        for (int corner = 0; corner < 4; ++corner)
        {
            // The direction is taken from the written corner itself, so this holds for any
            // orientation of the quad. The particle has size 1, so the length divided by is not
            // zero.
            const Vector3f out = CornerPosition(v[corner]) - particle.position;
            ExpectCorner(out / Magnitude(out) * test.weight, CornerNormal(v[corner]));
        }
    }
}

TEST(Particles_BillboardVertices, TextureSheetFramesAndTheirBlend)
{
    // A 2 x 2 sheet at 0.6: frame 2 (bottom left), blend 0.4, next frame 3.
    BillboardParticle particle;
    BillboardJob job({particle}, ModeSettings(kParticleRenderBillboard));
    // The constructor's arrays have no sheet positions. They are replaced by a set that does, and
    // the size and colour that Write() would have prepared are filled in by hand, because this
    // test calls the writer directly with its own parameters.
    job.record.arrays.Free();
    ASSERT_TRUE(job.record.arrays.Allocate(1, false, true));
    job.record.arrays.size[0][0] = 1.0f;
    job.record.arrays.color[0] = 0xFFFFFFFFu;
    job.record.arrays.sheetPosition[0] = 0.6f;
    ParticleGeometryParams& p = job.record.params;
    // Both tile counts are 2. Bit 28 turns on the rectangle of the current frame and bit 29 that
    // of the next one. Position 0.6 x 4 frames = 2.4, which splits into frame 2 and blend 0.4.
    p.sheetFlags = 2u | (2u << 14) | (1u << 28) | (1u << 29);
    p.frameCount = 4.0f;
    p.tileWidth = 0.5f;
    p.tileHeight = 0.5f;
    std::vector<ParticleVertex> v(4);
    WriteBillboardVertices(p, job.record.settings, job.buffer, job.record.arrays, v.data());
    EXPECT_EQ((std::vector<float>{0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f}),
              (std::vector<float>{v[0].uv[0], v[0].uv[1], v[1].uv[0], v[1].uv[1], v[2].uv[0], v[2].uv[1], v[3].uv[0],
                                  v[3].uv[1]}));
    // Frame 3 is column 1, row 1, so u runs from 0.5 to 1 and v from 0 to 0.5. Vertex 0 takes its
    // top left and vertex 2 its bottom right.
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 1.0f, 0.0f}),
              (std::vector<float>{v[0].tangent[0], v[0].tangent[1], v[2].tangent[0], v[2].tangent[1]}));
    EXPECT_NEAR(0.4f, v[0].tangent[2], 1e-6f);
}

TEST(Particles_BillboardVertices, PivotPathsMoveTheQuadAndMeetThePlainPathAtZero)
{
    BillboardParticle particle;
    // A pivot of half a size to the right moves the billboard by 0.5.
    ParticleRendererSettings settings = ModeSettings(kParticleRenderBillboard);
    // The pivot counts in particle sizes. With size 1 the x extents go from -0.5 and 0.5 to 0 and
    // 1.
    settings.pivot = Vector3f(0.5f, 0.0f, 0.0f);
    {
        BillboardJob job({particle}, settings);
        const std::vector<ParticleVertex>& v = job.Write();
        ExpectCorner(particle.position + Vector3f(0.0f, 0.5f, 0.0f), CornerPosition(v[0]));
        ExpectCorner(particle.position + Vector3f(1.0f, -0.5f, 0.0f), CornerPosition(v[2]));
    }
    // 3D sizes take the pivot path; with a zero pivot and equal sizes it
    // draws the plain quad, turned flat quads included.
    for (uint16_t mode : {kParticleRenderBillboard, kParticleRenderHorizontalBillboard,
                          kParticleRenderVerticalBillboard, kParticleRenderStretch})
    {
        SCOPED_TRACE(mode);
        particle.rotation = 0.3f;
        // Stretch needs a velocity to have any extent. Without one all corners would coincide and
        // the comparison would prove nothing for that mode.
        particle.velocity = Vector3f(1.0f, 2.0f, 0.0f);
        BillboardJob plain({particle}, ModeSettings(mode));
        BillboardJob pivoted({particle}, ModeSettings(mode));
        // The flag alone sends the writer down the pivot path, since the pivot is zero here. The
        // arrays were allocated before it was set and have to be replaced to match.
        pivoted.buffer.Enable3DSize();
        pivoted.record.arrays.Free();
        ASSERT_TRUE(pivoted.record.arrays.Allocate(1, true, false));
        const std::vector<ParticleVertex>& a = plain.Write();
        const std::vector<ParticleVertex>& b = pivoted.Write();
        for (int corner = 0; corner < 4; ++corner)
            ExpectCorner(CornerPosition(a[corner]), CornerPosition(b[corner]));
    }
}

TEST(Particles_Sorting, KeysOrderTheBufferAndItsArrays)
{
    struct Case
    {
        const char* name;
        int mode;
        std::vector<float> depths;  // units in front of the camera
        std::vector<float> ages;
        std::vector<uint32_t> order;  // seeds (original indices) after sorting
    };
    const Case cases[] = {
        // Farthest first; in the camera's plane or behind it comes last.
        {"distance", kParticleSortDistance, {1, 2, 3}, {0, 0, 0}, {2, 1, 0}},
        {"distance behind", kParticleSortDistance, {-1, 2, 5}, {0, 0, 0}, {2, 1, 0}},
        // Oldest drawn last (on top): ages 10, 50, 90.
        {"oldest in front", kParticleSortOldestInFront, {1, 1, 1}, {10, 90, 50}, {0, 2, 1}},
        {"youngest in front", kParticleSortYoungestInFront, {1, 1, 1}, {10, 90, 50}, {1, 2, 0}},
        {"one particle", kParticleSortDistance, {1}, {0}, {0}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::vector<BillboardParticle> particles(test.depths.size());
        for (size_t i = 0; i < particles.size(); ++i)
        {
            // Position x and size are both functions of the index, so the check after the sort can
            // recompute them from the seed alone.
            particles[i].position = Vector3f(static_cast<float>(i), 0.0f, -test.depths[i]);
            particles[i].age = test.ages[i];
            particles[i].size = static_cast<float>(i) + 1.0f;
        }
        ParticleBuffer buffer;
        FillBuffer(buffer, particles);
        SortParticles(Matrix4x4f::identity, Matrix4x4f::identity, buffer, test.mode);
        // For ages 10, 90, 50 with the oldest in front, the seeds read 0, 2, 1, which are the ages
        // 10, 50, 90 in drawing order.
        std::vector<uint32_t> seeds(buffer.randomSeed.begin(), buffer.randomSeed.end());
        EXPECT_EQ(test.order, seeds);
        // Every array moved with its particle.
        for (size_t i = 0; i < seeds.size(); ++i)
        {
            EXPECT_EQ(static_cast<float>(seeds[i]), buffer.position[0][i]);
            EXPECT_EQ(static_cast<float>(seeds[i]) + 1.0f, buffer.size[0][i]);
        }
    }
}

TEST(Particles_Sorting, TriggerBitsAndAccumulatorsStayWithTheirParticles)
{
    // Multiplying by 7 modulo 40 visits each of the values 0 to 39 once, so no two depths are
    // equal and the order is fully determined. The farthest is particle 17: 119 % 40 = 39, which
    // puts it at z = -40.
    std::vector<BillboardParticle> particles(40);
    for (size_t i = 0; i < particles.size(); ++i)
        particles[i].position = Vector3f(0.0f, 0.0f, -1.0f - static_cast<float>((i * 7) % 40));
    ParticleBuffer buffer;
    FillBuffer(buffer, particles);
    // Both optional streams are switched on after the resize and before they are written.
    buffer.SetUsesTriggerBits(true);
    buffer.SetSubEmitterAccumulatorCount(1);
    for (size_t i = 0; i < particles.size(); ++i)
    {
        // The bit and the accumulator are functions of the index too, so each can be checked
        // against the seed found in the same slot.
        buffer.triggerInsideBits.Set(i, i % 3 == 0);
        buffer.subEmitterAccumulators[0][i] = static_cast<float>(i) * 0.5f;
    }
    SortParticles(Matrix4x4f::identity, Matrix4x4f::identity, buffer, kParticleSortDistance);
    for (size_t i = 0; i < particles.size(); ++i)
    {
        const uint32_t seed = buffer.randomSeed[i];
        EXPECT_EQ(seed % 3 == 0, buffer.triggerInsideBits.Get(i)) << i;
        EXPECT_EQ(static_cast<float>(seed) * 0.5f, buffer.subEmitterAccumulators[0][i]);
        // The first slot has no predecessor, and i - 1 would wrap around for an unsigned zero.
        if (i > 0)
        {
            // Farthest first means the most negative z first, so z must not fall from one slot to
            // the next.
            EXPECT_LE(buffer.position[2][i - 1], buffer.position[2][i]);
        }
    }
}
