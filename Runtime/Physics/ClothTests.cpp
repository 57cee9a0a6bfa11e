// Cloth over a skinned renderer: the setters' ranges, set-up and its
// errors, per-particle coefficients with tethers, the skinning hand-over
// (motion and separation constraints, the simulation blend, teleports,
// refused vertices), the write-back through the vertex stride, colliders in
// the renderer's frame, and the cloth step of the physics manager over the
// renderer's cloth skinning.
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Geometry/PhysicsModuleInterface.h"
#include "Runtime/Physics/PhysicsConversions.h"
#include "Runtime/Physics/PhysicsKitGlue.h"
#include "Runtime/Physics/Testing/ClothTestSupport.h"

using namespace clothtest;
using namespace physx;

namespace
{
// Stands for "no limit" in a coefficient: a distance of this size leaves a particle neither fixed
// nor held near its skinned position.
const float kFree = std::numeric_limits<float>::max();

// SkinnedVertices stands in for the renderer's skinning, Hand passes the result to the cloth, and
// Simulate steps the scene and has the cloth write into that same vector. The vector must
// therefore stay alive and keep its buffer from Hand to the next write-back. Frame goes the other
// way round: it runs the manager's step over the renderer's own skinning and needs no vertices
// from the test.
class Physics_Cloth : public ClothTest
{
protected:
    // The grid's vertices as skinning hands them over: position, normal and
    // 8 more bytes per vertex (a stride of 32).
    struct Vertex
    {
        // The two vectors take 12 bytes each and extra takes 8, so the normal starts 12 bytes into
        // the vertex and the next position 32 bytes in. The order matters to Hand, which passes
        // the addresses of the first vertex's fields.
        Vector3f position;
        Vector3f normal;
        float extra[2];
    };
    static_assert(sizeof(Vertex) == 32, "a 32-byte stride");

    // The lift raises the whole grid along y, which gives a skinned pose the particles are not in
    // yet. The normals point up because the grid lies flat in the xz plane.
    std::vector<Vertex> SkinnedVertices(Mesh& mesh, float lift = 0.0f) const
    {
        std::vector<Vertex> out(mesh.GetVertexCount());
        const std::vector<Vector3f> positions = Positions(mesh);
        for (size_t i = 0; i < out.size(); ++i)
        {
            out[i].position = positions[i] + Vector3f(0.0f, lift, 0.0f);
            out[i].normal = Vector3f(0.0f, 1.0f, 0.0f);
            // Markers behind the normal: a write-back that took the wrong stride or wrote too many
            // bytes would overwrite them. Both values are exact in a float, so a test can compare
            // them with ==.
            out[i].extra[0] = 1234.5f;
            out[i].extra[1] = -6.25f;
        }
        return out;
    }
    static std::vector<Vector3f> Positions(Mesh& mesh)
    {
        std::vector<Vector3f> positions(mesh.GetVertexCount());
        // The mesh writes through a bare pointer, so the vector must already have one element per
        // vertex.
        mesh.ExtractVertexArray(positions.data());
        return positions;
    }
    // Takes the address of the first vertex, so the vector must not be empty. With normals false
    // the cloth gets a null normal pointer, which changes both the constraints it sets and what it
    // writes back.
    static void Hand(Cloth& cloth, std::vector<Vertex>& vertices, bool normals = true)
    {
        cloth.UpdateFromSkinning(&vertices[0].position, normals ? &vertices[0].normal : nullptr, nullptr,
                                 static_cast<int>(sizeof(Vertex)));
    }
    // The cloth scene stepped by 1/60 s and the cloth's results written back
    // into the buffers handed over last (no renderer skinning).
    static void Simulate(Cloth& cloth)
    {
        PxScene* scene = PhysicsManager::GetClothScene();
        // An ASSERT that fails here leaves only this helper, and the calling test carries on with
        // vertices that were not written. The scene exists once a Setup has built a kit cloth, so
        // that has to come first.
        ASSERT_NE(scene, nullptr);
        CompletionTask& completion = GetClothCompletionTask();
        completion.Prepare(*scene);
        scene->simulate(1.0f / 60.0f, &completion);
        // The kit holds its own reference on the task until the results are ready, and the task
        // cannot run before this one is dropped too. It has to go before the wait, or the wait
        // would have nothing to end it.
        completion.removeReference();
        completion.WaitHelping();
        ASSERT_TRUE(scene->fetchResults(true));
        // Comes after the kit's own fetchResults, since the particles hold the finished step only
        // from then on.
        cloth.FetchResults();
    }
    // One cloth step of the manager (slot 34's work) over a 1/60 s frame.
    static void Frame()
    {
        PhysicsClothStep(1.0f / 60.0f);
        PhysicsManager::FinishClothSkinning();
    }
    // Copies the particles out, because the kit's memory may be read only between lock and unlock.
    // A later step leaves the returned copy as it was, so tests can compare states before and
    // after.
    static std::vector<PxClothParticle> KitParticles(Cloth& cloth)
    {
        PxClothParticleData* data = cloth.GetKitCloth()->lockParticleData();
        // EXPECT with an early return, because ASSERT compiles only in functions that return void.
        EXPECT_NE(data, nullptr);
        if (data == nullptr)
            return {};
        std::vector<PxClothParticle> out(data->particles, data->particles + cloth.GetKitCloth()->getNbParticles());
        data->unlock();
        return out;
    }
};

// Each row sets one value through a member pointer, then checks what the getter returns and what
// was logged. No Setup runs, so this covers the stored settings alone and not their way into the
// kit.
TEST_F(Physics_Cloth, SettersLogOutOfRangeValuesAndStoreThemClamped)
{
    // A renderer without a mesh is enough here, since the setters work before there is a kit
    // cloth.
    Cloth cloth(*MakeRenderer(nullptr)->GetGameObjectPtr());
    struct Case
    {
        const char* what;
        void (Cloth::*set)(float);
        float (Cloth::*get)() const;
        float value;
        const char* message;  // null: none
        // The value after clamping to the nearest bound: 1.5 becomes 1 and a solver frequency of
        // 0.5 becomes 1. Stretching 0 is logged as too small, yet 0 is the bound itself and is
        // what stays stored.
        float stored;
    } cases[] = {
        {"stretching 0", &Cloth::SetStretchingStiffness, &Cloth::GetStretchingStiffness, 0.0f, "value must be greater than 0", 0.0f},
        {"stretching 1.5", &Cloth::SetStretchingStiffness, &Cloth::GetStretchingStiffness, 1.5f, "value must be smaller than or equal to 1", 1.0f},
        {"stretching 0.5", &Cloth::SetStretchingStiffness, &Cloth::GetStretchingStiffness, 0.5f, nullptr, 0.5f},
        {"solver frequency 0.5", &Cloth::SetSolverFrequency, &Cloth::GetSolverFrequency, 0.5f, "value must be greater than or equal to 1", 1.0f},
        {"bending -1", &Cloth::SetBendingStiffness, &Cloth::GetBendingStiffness, -1.0f, "value must be greater than or equal to 0", 0.0f},
        {"bending 2", &Cloth::SetBendingStiffness, &Cloth::GetBendingStiffness, 2.0f, "value must be smaller than or equal to 1", 1.0f},
        {"damping 3", &Cloth::SetDamping, &Cloth::GetDamping, 3.0f, "value must be smaller than or equal to 1", 1.0f},
        {"friction -0.5", &Cloth::SetFriction, &Cloth::GetFriction, -0.5f, "value must be greater than or equal to 0", 0.0f},
        {"collision mass scale 7", &Cloth::SetCollisionMassScale, &Cloth::GetCollisionMassScale, 7.0f, nullptr, 7.0f},
        {"sleep threshold -2", &Cloth::SetSleepThreshold, &Cloth::GetSleepThreshold, -2.0f, "value must be greater than or equal to 0", 0.0f},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row, so the counts below start at zero.
        LogCapture log;
        (cloth.*c.set)(c.value);
        EXPECT_EQ((cloth.*c.get)(), c.stored) << c.what;
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Count(c.message), 1) << c.what;
            // Together with the count above, this shows that the expected message is the sole one:
            // a value outside one bound must not set off the check of the other.
            EXPECT_EQ(log.Messages().size(), 1u) << c.what;
        }
        else
            EXPECT_TRUE(log.Messages().empty()) << c.what;
    }
}

// Each case prepares one reason for Setup to fail and then shares the checks at the end of the
// loop. The capture opens after the preparation, so it sees just the Setup under test.
TEST_F(Physics_Cloth, SetUpFailuresLogTheirMessageAndBuildNoKitCloth)
{
    struct Case
    {
        const char* what;
        const char* message;
        LogType type;
    } cases[] = {
        {"no renderer", kClothMissingRendererMessage, LogType_Error},
        {"a mesh of lines", kClothNoCollisionMeshMessage, LogType_Error},
        {"every particle fixed", kClothAllParticlesFixedMessage, LogType_Log},
        {"positions the scale makes infinite", kClothNoFabricMessage, LogType_Error},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Cloth> cloth;
        const std::string what = c.what;
        if (what == "no renderer")
        {
            GameObject* bare = Make<GameObject>();
            bare->AddComponentInternal(Make<Transform>());
            cloth.reset(new Cloth(*bare));
        }
        else
        {
            Mesh* mesh = MakeGrid(3, 3.0f);
            if (what == "a mesh of lines")
            {
                // Two line segments replace the triangles of submesh 0, which leaves the cloth no
                // surface to build from.
                const uint32_t lines[] = {0, 1, 1, 2};
                ASSERT_TRUE(mesh->SetIndices(lines, 4, 0, kPrimitiveLines, 0));
            }
            SkinnedMeshRenderer* renderer = MakeRenderer(mesh);
            // The grid is 3 wide, so its outer vertices lie at x = 1.5 and scale to 4.5e38, past
            // the largest float of about 3.4e38. A grid 1 wide would reach only 1.5e38 and stay
            // finite.
            if (what == "positions the scale makes infinite")
                renderer->GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(3e38f, 1.0f, 1.0f));
            cloth.reset(new Cloth(renderer->GetGameObject()));
            if (what == "every particle fixed")
            {
                // The first Setup succeeds and creates the nine particles, without which an array
                // of nine coefficients would be refused. It is the second Setup, below, that finds
                // them all fixed.
                cloth->Setup();
                ASSERT_TRUE(cloth->SetCoefficients(Fixing(9, {0, 1, 2, 3, 4, 5, 6, 7, 8})));
            }
        }
        LogCapture log;
        cloth->Setup();
        EXPECT_EQ(cloth->GetKitCloth(), nullptr) << c.what;
        // In the case with every particle fixed a kit cloth with nine particles was there before,
        // so this also shows that a failing Setup clears the earlier state.
        EXPECT_EQ(cloth->GetParticleCount(), 0) << c.what;
        EXPECT_EQ(log.Count(c.message), 1) << c.what;
        bool typed = false;
        // Text and severity must match in the same entry. Fixing every particle is reported as a
        // plain log and the other cases as errors.
        for (const LogCapture::Entry& e : log.Entries())
            typed |= e.message.find(c.message) != std::string::npos && e.type == c.type;
        EXPECT_TRUE(typed) << c.what;
    }
}

// Each hand-over is a chance to set up again, so a retry without a new mesh would repeat the error
// every frame.
TEST_F(Physics_Cloth, AFailedSetUpIsTriedAgainOnlyWhenTheMeshChanges)
{
    Mesh* lines = MakeGrid(3, 1.0f);
    const uint32_t indices[] = {0, 1, 1, 2};
    ASSERT_TRUE(lines->SetIndices(indices, 4, 0, kPrimitiveLines, 0));
    SkinnedMeshRenderer* renderer = MakeRenderer(lines);
    Cloth* cloth = Attach(*renderer);
    std::vector<Vertex> vertices = SkinnedVertices(*lines);
    // Opened before Setup, so the count covers the first failure and the three updates after it.
    LogCapture log;
    cloth->Setup();
    for (int i = 0; i < 3; ++i)
        Hand(*cloth, vertices);
    EXPECT_EQ(log.Count(kClothNoCollisionMeshMessage), 1) << "once, not once per update";
    Mesh* grid = MakeGrid(3, 1.0f);
    renderer->SetMesh(grid->GetInstanceID());
    // No Setup is called here: the update itself notices the new mesh. The old vertices still fit,
    // as both grids have 3 x 3 vertices.
    Hand(*cloth, vertices);
    EXPECT_NE(cloth->GetKitCloth(), nullptr) << "a new mesh sets up again";
    EXPECT_EQ(renderer->GetCloth(), cloth);
}

TEST_F(Physics_Cloth, AMeshOfDegenerateTrianglesSetsUpWithoutTriangles)
{
    Mesh* mesh = MakeGrid(2, 1.0f);
    // The triangles 0-0-1 and 2-3-3 each name a vertex twice and are dropped. The four vertices
    // still become particles, so unlike a mesh of lines this one sets up.
    const uint32_t degenerate[] = {0, 0, 1, 2, 3, 3};
    ASSERT_TRUE(mesh->SetTriangles(degenerate, 6, 0));
    Cloth* cloth = Attach(*MakeRenderer(mesh));
    cloth->Setup();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_EQ(cloth->GetParticleCount(), 4);
    EXPECT_TRUE(cloth->GetTriangles().empty());
    // With no triangle to add to it a normal stays zero; dividing by its length would have given
    // NaN.
    for (const Vector3f& n : cloth->GetParticleNormals())
        EXPECT_EQ(n, Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(Physics_Cloth, CoefficientsFixParticlesAndTethersHoldOnlyWithFixedOnes)
{
    Mesh* mesh = MakeGrid(3, 1.0f);
    Cloth* cloth = Attach(*MakeRenderer(mesh));
    cloth->SetUseTethers(true);
    cloth->Setup();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    // Defaults: every particle free, new coefficients at the largest float.
    ASSERT_EQ(cloth->GetCoefficients().size(), 9u);
    for (const ClothConstrainCoefficients& c : cloth->GetCoefficients())
    {
        EXPECT_EQ(c.maxDistance, kFree);
        EXPECT_EQ(c.collisionSphereDistance, kFree);
    }
    EXPECT_FALSE(cloth->HasFixedParticles());
    // An inverse weight of 1 marks a free particle and 0 one the solver cannot move.
    for (const PxClothParticle& p : KitParticles(*cloth))
        EXPECT_EQ(p.invWeight, 1.0f);
    EXPECT_EQ(cloth->GetKitCloth()->getTetherConfig().stiffness, 0.0f) << "no fixed particle to tether to";

    // An array of another length is refused; the coefficients stay.
    {
        LogCapture log;
        // One entry short for the nine particles. The refused array would have fixed particle 0,
        // so the distance checked below shows that no part of it was taken over.
        EXPECT_FALSE(cloth->SetCoefficients(Fixing(8, {0})));
        EXPECT_EQ(log.Count("8 entries given for 9 particles"), 1);
        EXPECT_EQ(cloth->GetCoefficients()[0].maxDistance, kFree);
    }
    // Max distance 0 (and below) fixes; the set-up after it tethers.
    dynamic_array<ClothConstrainCoefficients> coefficients = Fixing(9, {0, 2});
    // Fixing gave particle 2 the distance 0; a negative one in its place covers the values below
    // zero as well.
    coefficients[2].maxDistance = -1.0f;
    ASSERT_TRUE(cloth->SetCoefficients(coefficients));
    cloth->Setup();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    EXPECT_TRUE(cloth->HasFixedParticles());
    const std::vector<PxClothParticle> particles = KitParticles(*cloth);
    EXPECT_EQ(particles[0].invWeight, 0.0f);
    EXPECT_EQ(particles[2].invWeight, 0.0f);
    EXPECT_EQ(particles[1].invWeight, 1.0f);
    EXPECT_EQ(cloth->GetKitCloth()->getTetherConfig().stiffness, 1.0f);
    // Reaches the existing kit cloth at once, with no Setup in between.
    cloth->SetUseTethers(false);
    EXPECT_EQ(cloth->GetKitCloth()->getTetherConfig().stiffness, 0.0f);
    // The settings reached the kit.
    cloth->SetBendingStiffness(0.25f);
    EXPECT_EQ(cloth->GetKitCloth()->getStretchConfig(PxClothFabricPhaseType::eBENDING).stiffness, 0.25f);
    cloth->SetStretchingStiffness(0.75f);
    EXPECT_EQ(cloth->GetKitCloth()->getStretchConfig(PxClothFabricPhaseType::eVERTICAL).stiffness, 0.75f);
    // One stretching value goes to both the vertical and the horizontal phase, while bending has a
    // phase of its own.
    EXPECT_EQ(cloth->GetKitCloth()->getStretchConfig(PxClothFabricPhaseType::eHORIZONTAL).stiffness, 0.75f);
    cloth->SetUseVirtualParticles(true);
    // A 3 x 3 grid has 2 x 2 quads of two triangles each, hence 8.
    EXPECT_EQ(cloth->GetKitCloth()->getNbVirtualParticles(), 8u) << "one per triangle";
    cloth->SetUseVirtualParticles(false);
    EXPECT_EQ(cloth->GetKitCloth()->getNbVirtualParticles(), 0u);
}

TEST_F(Physics_Cloth, TheBlendDecidesWhetherMotionConstraintsStayAndMixesTheResults)
{
    Mesh* mesh = MakeGrid(3, 1.0f);
    Cloth* cloth = Attach(*MakeRenderer(mesh));
    cloth->Setup();
    dynamic_array<ClothConstrainCoefficients> constrained = Fixing(9, {});
    // A single finite distance is enough to bring the constraints in, and the kit then takes one
    // per particle, so the count is 9 and not 1.
    constrained[4].maxDistance = 0.5f;
    ASSERT_TRUE(cloth->SetCoefficients(constrained));
    std::vector<Vertex> vertices = SkinnedVertices(*mesh);
    Hand(*cloth, vertices);
    EXPECT_EQ(cloth->GetKitCloth()->getNbMotionConstraints(), 9u);

    // Blend 1 and no constrained particle: the constraints go.
    ASSERT_TRUE(cloth->SetCoefficients(Fixing(9, {})));
    Hand(*cloth, vertices);
    EXPECT_EQ(cloth->GetKitCloth()->getNbMotionConstraints(), 0u);

    // Blend 0.5: set anyway, and the results lie half way between the
    // simulated and the skinned positions.
    cloth->SetSimulationBlend(0.5f);
    Hand(*cloth, vertices);
    EXPECT_EQ(cloth->GetKitCloth()->getNbMotionConstraints(), 9u);
    for (int i = 0; i < 10; ++i)
    {
        Simulate(*cloth);
        // Each frame skins afresh.
        vertices = SkinnedVertices(*mesh);
        // The assignment above gives the vector another buffer, so the cloth needs the new
        // addresses before the next Simulate writes through them.
        Hand(*cloth, vertices);
    }
    // Ends on a step with no hand-over after it, so the vertices hold the blended results of the
    // very particles read next.
    Simulate(*cloth);
    const std::vector<PxClothParticle> simulated = KitParticles(*cloth);
    const std::vector<Vertex> skinned = SkinnedVertices(*mesh);
    for (int i = 0; i < 9; ++i)
    {
        // At blend 0.5, a particle simulated at y = -0.02 over a skinned y of 0 is written back at
        // -0.01.
        const Vector3f expected = FromPx(simulated[static_cast<size_t>(i)].pos) * 0.5f +
                                  skinned[static_cast<size_t>(i)].position * 0.5f;
        EXPECT_LT(Magnitude(vertices[static_cast<size_t>(i)].position - expected), 1e-6f) << i;
    }
    // Guards the check above, which would also pass with any blend if the particles had never left
    // the skinned grid.
    EXPECT_LT(simulated[4].pos.y, -0.01f) << "the cloth fell while the skinned grid stayed";
}

TEST_F(Physics_Cloth, ResultsGoBackThroughTheStrideWithRecomputedNormals)
{
    Mesh* mesh = MakeGrid(4, 1.0f);
    Cloth* cloth = Attach(*MakeRenderer(mesh));
    cloth->Setup();
    ASSERT_TRUE(cloth->SetCoefficients(Fixing(16, {0, 3})));
    cloth->Setup();
    std::vector<Vertex> vertices = SkinnedVertices(*mesh);
    for (int frame = 0; frame < 30; ++frame)
    {
        // The vertices go back in as the last step wrote them, not freshly skinned. With no
        // distance limit on the free particles this does not hold them back, and the fixed corners
        // keep their place.
        Hand(*cloth, vertices);
        Simulate(*cloth);
    }
    const std::vector<PxClothParticle> particles = KitParticles(*cloth);
    dynamic_array<Vector3f> positions(kMemTempAlloc), normals(kMemTempAlloc);
    for (const PxClothParticle& p : particles)
        positions.push_back(FromPx(p.pos));
    // Runs the cloth's own routine on the same positions and triangles, which is why the normals
    // below can be compared exactly.
    Cloth::ComputeClothNormals(positions, cloth->GetTriangles(), normals);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        EXPECT_EQ(vertices[i].position, positions[i]) << i;
        EXPECT_EQ(vertices[i].normal, normals[i]) << i;
        // Rules out that both sides agree on zero normals.
        EXPECT_NEAR(Magnitude(vertices[i].normal), 1.0f, 1e-5f) << i;
        EXPECT_EQ(vertices[i].extra[0], 1234.5f) << "bytes past the normal stay";
        EXPECT_EQ(vertices[i].extra[1], -6.25f);
    }
    EXPECT_EQ(vertices[0].position, SkinnedVertices(*mesh)[0].position) << "a fixed corner stays";
    // Particles 0 and 3 are the ends of one edge of the 4 x 4 grid; 15 is the last vertex, on the
    // opposite edge.
    EXPECT_LT(vertices[15].position.y, -0.3f) << "the far free corner hangs";
    // The bounds come from the kit.
    const PxBounds3 bounds = cloth->GetKitCloth()->getWorldBounds(1.0f);
    EXPECT_EQ(cloth->GetBoundsCenter(), FromPx(bounds.getCenter()));
    EXPECT_EQ(cloth->GetBoundsExtent(), FromPx(bounds.getExtents()));
}

TEST_F(Physics_Cloth, AnUpdateWithoutNormalsClearsSeparationAndWritesPositionsOnly)
{
    Mesh* mesh = MakeGrid(3, 1.0f);
    Cloth* cloth = Attach(*MakeRenderer(mesh));
    cloth->Setup();
    dynamic_array<ClothConstrainCoefficients> coefficients = Fixing(9, {0});
    for (ClothConstrainCoefficients& c : coefficients)
        c.collisionSphereDistance = 0.1f;
    coefficients[0].maxDistance = 0.0f;
    ASSERT_TRUE(cloth->SetCoefficients(coefficients));
    cloth->Setup();
    std::vector<Vertex> vertices = SkinnedVertices(*mesh);
    Hand(*cloth, vertices);
    EXPECT_EQ(cloth->GetKitCloth()->getNbSeparationConstraints(), 9u);
    PxClothParticleSeparationConstraint separation[9];
    ASSERT_TRUE(cloth->GetKitCloth()->getSeparationConstraints(separation));
    // Particle 4: e = min(|extent of the bounds|, 2 x max distance) = |extent|;
    // the centre is that plus 0.1 below the vertex along its normal.
    const float e = Magnitude(mesh->GetLocalAABB().m_Extent);
    // For the grid 1 wide the extent is (0.5, 0, 0.5), so e is about 0.707, and twice the largest
    // float is no limit. The centre lies 0.807 below the vertex with radius 0.707, which puts the
    // top of the sphere 0.1 below the vertex: the collision sphere distance.
    EXPECT_NEAR(separation[4].pos.y, -(0.1f + e), 1e-5f);
    EXPECT_NEAR(separation[4].radius, e, 1e-5f);
    // Particle 0 (fixed, max distance 0): e = 0.
    EXPECT_NEAR(separation[0].pos.y, -0.1f, 1e-6f);

    // Not of unit length, so no recomputed normal could be mistaken for it.
    for (Vertex& v : vertices)
        v.normal = Vector3f(9.0f, 9.0f, 9.0f);
    Hand(*cloth, vertices, false);
    EXPECT_EQ(cloth->GetKitCloth()->getNbSeparationConstraints(), 0u);
    Simulate(*cloth);
    for (const Vertex& v : vertices)
        EXPECT_EQ(v.normal, Vector3f(9.0f, 9.0f, 9.0f)) << "normals are not written";
    EXPECT_LT(vertices[8].position.y, 0.0f) << "positions are";
}

// One bad vertex must stop the whole hand-over, since a NaN that reached the solver would spread
// to the neighbouring particles.
TEST_F(Physics_Cloth, NonFiniteSkinnedPositionsAreRefusedAndTheLastStateIsWrittenBack)
{
    Mesh* mesh = MakeGrid(3, 1.0f);
    Cloth* cloth = Attach(*MakeRenderer(mesh));
    cloth->Setup();
    std::vector<Vertex> vertices = SkinnedVertices(*mesh);
    Hand(*cloth, vertices);
    Simulate(*cloth);
    const std::vector<PxClothParticle> before = KitParticles(*cloth);
    // Lifted by 0.5, so that the eight finite vertices would show as a change too if the kit took
    // them.
    std::vector<Vertex> bad = SkinnedVertices(*mesh, 0.5f);
    bad[3].position.x = std::numeric_limits<float>::quiet_NaN();
    {
        LogCapture log;
        Hand(*cloth, bad);
        EXPECT_EQ(log.Count("not finite were refused"), 1);
    }
    // The kit got nothing of the frame: its particles and target stand.
    const std::vector<PxClothParticle> after = KitParticles(*cloth);
    // Compares the bytes, which also covers the inverse weights.
    EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(PxClothParticle)), 0);
    // Called without a step in between. The refused buffer is still the one written to, so its
    // good vertices are replaced along with the bad one.
    cloth->FetchResults();
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_EQ(bad[i].position, FromPx(before[i].pos)) << "the last state replaces the bad vertices";
}

TEST_F(Physics_Cloth, ATeleportPutsTheParticlesOnTheSkinnedPositions)
{
    Mesh* mesh = MakeGrid(3, 1.0f);
    Cloth* cloth = Attach(*MakeRenderer(mesh));
    cloth->Setup();
    std::vector<Vertex> vertices = SkinnedVertices(*mesh);
    for (int i = 0; i < 5; ++i)
    {
        Hand(*cloth, vertices);
        Simulate(*cloth);
    }
    std::vector<Vertex> lifted = SkinnedVertices(*mesh, 2.0f);
    cloth->RequestTeleport();
    Hand(*cloth, lifted);
    // Read before any step, which shows that the update itself moves the particles and leaves
    // nothing for the solver to pull into place.
    const std::vector<PxClothParticle> particles = KitParticles(*cloth);
    for (size_t i = 0; i < particles.size(); ++i)
        EXPECT_EQ(FromPx(particles[i].pos), lifted[i].position) << i;
}

TEST_F(Physics_Cloth, SphereCollidersAndCapsulesBecomeKitSpheresInTheRenderersFrame)
{
    Mesh* mesh = MakeGrid(3, 1.0f);
    // The renderer stands at x = 10, so a world position loses 10 in x on its way into the cloth's
    // frame.
    SkinnedMeshRenderer* renderer = MakeRenderer(mesh, Vector3f(10.0f, 0.0f, 0.0f));
    auto sphereAt = [this](const Vector3f& position, float radius) {
        GameObject* go = Make<GameObject>();
        Transform* t = Make<Transform>();
        t->Reset();
        go->AddComponentInternal(t);
        t->SetLocalPosition(position);
        SphereCollider* sphere = Make<SphereCollider>();
        sphere->Reset();
        sphere->SetRadius(radius);
        go->AddComponentInternal(sphere);
        return sphere;
    };
    SphereCollider* a = sphereAt(Vector3f(10.0f, -1.0f, 0.0f), 0.25f);
    SphereCollider* b = sphereAt(Vector3f(11.0f, -1.0f, 0.0f), 0.5f);
    Cloth* cloth = Attach(*renderer);
    dynamic_array<ClothSphereColliderPair> pairs(kMemTempAlloc);
    pairs.push_back({PPtr<SphereCollider>(a), PPtr<SphereCollider>(b)});
    // A pair with an empty second half is a lone sphere and makes no capsule. As b is already in
    // the first pair, it adds no sphere either.
    pairs.push_back({PPtr<SphereCollider>(b), PPtr<SphereCollider>()});
    cloth->SetSphereColliders(pairs);
    // Used only as a quick way to get a transform at a given place; it has no mesh.
    Transform* holder = MakeRenderer(nullptr, Vector3f(10.0f, 2.0f, 0.0f))->GetGameObject().QueryComponent<Transform>();
    dynamic_array<ClothCapsuleCollider> capsules(kMemTempAlloc);
    ClothCapsuleCollider capsule;
    capsule.transform = PPtr<Transform>(holder);
    capsule.capsule.radius = 0.5f;
    // The height includes both caps: 3 - 2 x 0.5 leaves 2 between the centres, so they lie 1 to
    // either side of the transform. Direction 0 is the x axis.
    capsule.capsule.height = 3.0f;
    capsule.capsule.direction = 0;
    capsules.push_back(capsule);
    cloth->SetCapsuleColliders(capsules);
    cloth->Setup();
    ASSERT_NE(cloth->GetKitCloth(), nullptr);
    PxCloth& kit = *cloth->GetKitCloth();
    // Must be an ASSERT, as the array below has room for exactly four spheres and the kit writes
    // as many as it has.
    ASSERT_EQ(kit.getNbCollisionSpheres(), 4u) << "two unique spheres, two for the capsule";
    EXPECT_EQ(kit.getNbCollisionCapsules(), 2u) << "the pair and the capsule collider";
    PxClothCollisionSphere spheres[4];
    kit.getCollisionSpheres(spheres);
    EXPECT_EQ(spheres[0].pos, PxVec3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(spheres[0].radius, 0.25f);
    // World x 11 less the renderer's 10. Spheres keep the order in which the pairs first name
    // them, and those of the capsule colliders follow.
    EXPECT_EQ(spheres[1].pos, PxVec3(1.0f, -1.0f, 0.0f));
    // The capsule: 2 long between its cap centres, along x.
    EXPECT_EQ(spheres[2].pos, PxVec3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(spheres[3].pos, PxVec3(-1.0f, 2.0f, 0.0f));
    EXPECT_EQ(spheres[3].radius, 0.5f);
    // Moving a collider moves its sphere at the next update.
    a->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(10.0f, -2.0f, 0.0f));
    std::vector<Vertex> vertices = SkinnedVertices(*mesh);
    Hand(*cloth, vertices);
    kit.getCollisionSpheres(spheres);
    EXPECT_EQ(spheres[0].pos, PxVec3(0.0f, -2.0f, 0.0f));
}

TEST_F(Physics_Cloth, TheClothStepSkinsHandsOverSimulatesAndUploadsEachFrame)
{
    Mesh* mesh = MakeGrid(5, 1.0f);
    SkinnedMeshRenderer* renderer = MakeRenderer(mesh);
    Cloth* cloth = Attach(*renderer);
    cloth->Setup();
    ASSERT_TRUE(cloth->SetCoefficients(Fixing(25, {0, 4})));
    cloth->Setup();
    ASSERT_NE(PhysicsManager::GetClothScene(), nullptr);
    EXPECT_FALSE(renderer->CanUseGPUSkinning()) << "a cloth renderer skins on the CPU";
    // The frame's skinning leaves it to the cloth step.
    dynamic_array<SkinnedMeshRenderer*> skinned(kMemTempAlloc);
    UpdateSkinnedMeshes(1, &skinned);
    EXPECT_TRUE(skinned.empty());
    for (int frame = 0; frame < 20; ++frame)
        Frame();
    const dynamic_array<uint8_t>& written = renderer->GetClothVertices();
    ASSERT_FALSE(written.empty());
    // The renderer chooses its own vertex layout, so the stride comes from the size of the buffer
    // over the 25 vertices. Only the position, at the start of a vertex, is read.
    const int stride = static_cast<int>(written.size() / 25);
    Vector3f corner, hanging;
    std::memcpy(&corner, written.data(), sizeof(corner));
    std::memcpy(&hanging, written.data() + static_cast<size_t>(24 * stride), sizeof(hanging));
    EXPECT_EQ(corner, Vector3f(-0.5f, 0.0f, -0.5f)) << "fixed";
    EXPECT_LT(hanging.y, -0.2f) << "the free far corner fell";
    // Exact, because at the default blend of 1 the simulated position is written back unmixed.
    EXPECT_EQ(FromPx(KitParticles(*cloth)[24].pos), hanging);
    // The bounds reach the renderer in its root's space.
    EXPECT_NEAR(renderer->GetLocalAABB().m_Center.y, cloth->GetBoundsCenter().y, 1e-6f);
    // The flat mesh has no height, so a y extent like this can only come from the fallen cloth.
    EXPECT_GT(renderer->GetLocalAABB().m_Extent.y, 0.1f);
    EXPECT_GT(PhysicsManager::GetSmoothedClothDeltaTime(), 0.0f);
    // Without cloth actors the next step releases the scene.
    cloths.clear();
    // Clearing the list above destroyed the cloth, which took itself off the renderer. The local
    // pointer is stale from here on, so only the renderer and the manager are asked.
    EXPECT_EQ(renderer->GetCloth(), nullptr);
    Frame();
    EXPECT_EQ(PhysicsManager::GetClothScene(), nullptr);
}

TEST_F(Physics_Cloth, TheModuleInterfaceHandsVerticesOverAndWritesBackOnRequest)
{
    Mesh* mesh = MakeGrid(3, 1.0f);
    Cloth* cloth = Attach(*MakeRenderer(mesh));
    cloth->Setup();
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);
    std::vector<Vertex> vertices = SkinnedVertices(*mesh, 1.0f);
    // Puts the particles on the lifted grid in the next update, which gives the write-back further
    // down a known state without a simulation step.
    cloth->RequestTeleport();
    physics->UpdateClothSkinning(cloth, &vertices[0].position, &vertices[0].normal, nullptr, sizeof(Vertex), false);
    // Without the flag the vertices are only read.
    EXPECT_EQ(vertices[0].position, SkinnedVertices(*mesh, 1.0f)[0].position);
    for (Vertex& v : vertices)
        v.position = Vector3f(5.0f, 5.0f, 5.0f);
    // With the flag, the cloth's positions come straight back.
    physics->UpdateClothSkinning(cloth, &vertices[0].position, &vertices[0].normal, nullptr, sizeof(Vertex), true);
    // The request for a teleport was used up by the first update, so the positions of 5 did not
    // move the particles. They still stand on the lifted grid and overwrite the 5s.
    EXPECT_EQ(vertices[4].position, SkinnedVertices(*mesh, 1.0f)[4].position);
    Vector3f centre, extent;
    ASSERT_TRUE(physics->GetClothWorldBounds(cloth, centre, extent));
    EXPECT_EQ(centre, cloth->GetBoundsCenter());
    // A null cloth is answered with false.
    EXPECT_FALSE(physics->GetClothWorldBounds(nullptr, centre, extent));
}
}  // namespace
