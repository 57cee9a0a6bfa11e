// Contact points, distances and inertia axes against answers worked out by hand.
#include <gtest/gtest.h>

#include "Kits/Physics3D/KitGeometry.h"

namespace physx
{
namespace kit
{
namespace
{
GeomInstance Sphere(PxReal r, const PxVec3& at)
{
    return GeomInstance::Make(PxSphereGeometry(r), PxTransform(at));
}
GeomInstance Box(const PxVec3& h, const PxTransform& pose)
{
    return GeomInstance::Make(PxBoxGeometry(h), pose);
}
// A PxCapsuleGeometry runs along its local x axis, so with an identity rotation the capsule lies
// along x and hh is measured from the centre to each end of the core segment, without the round
// cap.
GeomInstance Capsule(PxReal r, PxReal hh, const PxTransform& pose)
{
    return GeomInstance::Make(PxCapsuleGeometry(r, hh), pose);
}

TEST(Physics3DKit_Geometry, ContactsOfEachPairMatchTheirAnalyticAnswers)
{
    const PxQuat up(PxHalfPi, PxVec3(0.0f, 0.0f, 1.0f));  // a capsule standing along y
    // Each separation follows from the heights in its row. The sphere inside the box has its
    // centre 0.2 below the top face, so it must rise 0.2 plus its radius 0.5, giving -0.7. The box
    // on its edge reaches 0.5 * sqrt(2) = 0.7071 down from its centre, which puts the edge at y =
    // 0.99 and the separation at -0.01. The standing capsule ends at 2.24 - 1 - 0.25 = 0.99.
    struct Case
    {
        const char* name;
        GeomInstance a, b;
        PxU32 count;
        // Points from b towards a, so the flipped row, where the box is a and lies below the
        // sphere, expects -y.
        PxVec3 normal;
        PxReal separation;
    } cases[] = {
        {"sphere on sphere", Sphere(1.0f, PxVec3(0.0f, 1.9f, 0.0f)), Sphere(1.0f, PxVec3(0.0f)), 1, PxVec3(0, 1, 0), -0.1f},
        {"sphere apart", Sphere(1.0f, PxVec3(3.0f, 0.0f, 0.0f)), Sphere(1.0f, PxVec3(0.0f)), 0, PxVec3(), 0.0f},
        {"sphere on box face", Sphere(0.5f, PxVec3(0.0f, 1.45f, 0.0f)), Box(PxVec3(1.0f), PxTransform()), 1,
         PxVec3(0, 1, 0), -0.05f},
        {"sphere inside box", Sphere(0.5f, PxVec3(0.0f, 0.8f, 0.0f)), Box(PxVec3(1.0f), PxTransform()), 1,
         PxVec3(0, 1, 0), -0.7f},
        {"box on box face", Box(PxVec3(0.5f), PxTransform(PxVec3(0.0f, 1.48f, 0.0f))), Box(PxVec3(1.0f), PxTransform()), 4,
         PxVec3(0, 1, 0), -0.02f},
        {"box on its edge", Box(PxVec3(0.5f), PxTransform(PxVec3(0.0f, 1.0f + 0.70710677f - 0.01f, 0.0f),
                                                          PxQuat(PxPi / 4.0f, PxVec3(0.0f, 0.0f, 1.0f)))),
         Box(PxVec3(1.0f), PxTransform()), 2, PxVec3(0, 1, 0), -0.01f},
        {"capsule lying on box", Capsule(0.25f, 1.0f, PxTransform(PxVec3(0.0f, 1.24f, 0.0f))), Box(PxVec3(2.0f, 1.0f, 2.0f), PxTransform()),
         2, PxVec3(0, 1, 0), -0.01f},
        {"capsule standing on box", Capsule(0.25f, 1.0f, PxTransform(PxVec3(0.0f, 2.24f, 0.0f), up)),
         Box(PxVec3(2.0f, 1.0f, 2.0f), PxTransform()), 1, PxVec3(0, 1, 0), -0.01f},
        {"capsules side by side", Capsule(0.5f, 1.0f, PxTransform(PxVec3(0.0f, 0.95f, 0.0f))),
         Capsule(0.5f, 1.0f, PxTransform()), 2, PxVec3(0, 1, 0), -0.05f},
        {"sphere on capsule", Sphere(0.5f, PxVec3(0.3f, 0.9f, 0.0f)), Capsule(0.5f, 1.0f, PxTransform()), 1,
         PxVec3(0, 1, 0), -0.1f},
        {"box under sphere (flipped)", Box(PxVec3(1.0f), PxTransform()), Sphere(0.5f, PxVec3(0.0f, 1.45f, 0.0f)), 1,
         PxVec3(0, -1, 0), -0.05f},
    };
    for (const Case& c : cases)
    {
        GeneratedContact out[kMaxContactsPerPair];
        // The margin of 0.02 decides the row of spheres apart: their gap is 3 - 1 - 1 = 1, so no
        // contact is kept. The other rows overlap and pass with any margin above zero.
        const PxU32 n = GenerateContacts(c.a, c.b, 0.02f, out);
        // A wrong count ends the whole test here. A row that expects 0 contacts skips the loop
        // below, so its normal and separation are placeholders that are not compared.
        ASSERT_EQ(n, c.count) << c.name;
        for (PxU32 i = 0; i < n; ++i)
        {
            EXPECT_NEAR((out[i].normal - c.normal).magnitude(), 0.0f, 1e-4f) << c.name;
            EXPECT_NEAR(out[i].separation, c.separation, 1e-4f) << c.name;
        }
    }
}

// The small box's bottom face rests exactly on the big box's top face at y = 1. The separation is
// 0, which is still below the 0.02 margin, so all four corners must be kept.
TEST(Physics3DKit_Geometry, BoxFaceContactsLieAtTheCornersOfTheSmallerFace)
{
    GeneratedContact out[kMaxContactsPerPair];
    const PxU32 n = GenerateContacts(Box(PxVec3(0.5f), PxTransform(PxVec3(0.0f, 1.5f, 0.0f))),
                                     Box(PxVec3(1.0f), PxTransform()), 0.02f, out);
    ASSERT_EQ(n, 4u);
    for (PxU32 i = 0; i < n; ++i)
    {
        // The absolute value leaves the order of the corners open: x and z may each be +0.5 or
        // -0.5.
        EXPECT_NEAR(PxAbs(out[i].position.x), 0.5f, 1e-5f);
        EXPECT_NEAR(PxAbs(out[i].position.z), 0.5f, 1e-5f);
        EXPECT_NEAR(out[i].position.y, 1.0f, 1e-5f);
    }
}

TEST(Physics3DKit_Geometry, CoreDistanceOfBoxesAndSegments)
{
    // The gap along x is 3 - 1 - 1 = 1. The shift of 0.5 in y leaves the facing sides overlapping
    // in height, so it must not lengthen the distance or tilt the normal.
    const ClosestPoints a = CoreDistance(Box(PxVec3(1.0f), PxTransform(PxVec3(3.0f, 0.5f, 0.0f))),
                                         Box(PxVec3(1.0f), PxTransform()));
    EXPECT_NEAR(a.distance, 1.0f, 1e-4f);
    EXPECT_NEAR(a.normal.x, 1.0f, 1e-4f);
    const PxQuat turn(PxPi / 4.0f, PxVec3(0.0f, 0.0f, 1.0f));
    // Turned by 45 degrees, the box points an edge at the other one and reaches sqrt(2) instead of
    // 1 towards it, which leaves 4 - 1 - 1.4142 = 1.5858.
    const ClosestPoints b = CoreDistance(Box(PxVec3(1.0f), PxTransform(PxVec3(4.0f, 0.0f, 0.0f), turn)),
                                         Box(PxVec3(1.0f), PxTransform()));
    EXPECT_NEAR(b.distance, 4.0f - 1.0f - 1.41421356f, 1e-4f);
    const ClosestPoints c = CoreDistance(Capsule(0.1f, 1.0f, PxTransform(PxVec3(0.0f, 3.0f, 0.0f))),
                                         Box(PxVec3(1.0f), PxTransform()));
    // The core leaves out the capsule's radius, so the answer is 3 - 1 = 2 and not 1.9.
    EXPECT_NEAR(c.distance, 2.0f, 1e-4f);
    // The centre lies 0.5 below the top face and the radius adds another 0.5, so the depth is 1.
    // The normal is not asked for, hence the null pointer.
    EXPECT_NEAR(SignedDistance(Sphere(0.5f, PxVec3(0.0f, 0.5f, 0.0f)), Box(PxVec3(1.0f), PxTransform()), nullptr),
                -1.0f, 1e-5f);
}

// Overlaps where one shape is a hundred or more times longer than the other:
// deep inside a long box, just outside it and beside its end.
TEST(Physics3DKit_Geometry, OverlapsOfSmallShapesWithLongBoxes)
{
    const PxQuat turn(PxPi / 6.0f, PxVec3(0.0f, 1.0f, 0.0f));
    // The near misses and near hits are 0.1 wide. A unit box centred at x = 600.6 starts at 600.1,
    // past the end at 600, while one at 600.4 starts at 599.9 and overlaps. At y = 1.6 its
    // underside is at 1.1, above the top face at 1. The turned row rotates the small box's offset
    // with the long box, so it stays inside.
    struct Case
    {
        const char* what;
        GeomInstance a, b;
        bool overlap;
    } cases[] = {
        {"unit box inside, near the middle", Box(PxVec3(600.0f, 1.0f, 1.0f), PxTransform()),
         Box(PxVec3(0.5f), PxTransform(PxVec3(14.0f, 0.0f, 0.0f))), true},
        {"unit box inside, far along", Box(PxVec3(100.0f, 1.0f, 1.0f), PxTransform(PxVec3(14.0f, 0.0f, 0.0f))),
         Box(PxVec3(0.5f), PxTransform(PxVec3(80.0f, 0.0f, 0.0f))), true},
        {"unit box inside, turned", Box(PxVec3(300.0f, 1.0f, 1.0f), PxTransform(PxVec3(0.0f), turn)),
         Box(PxVec3(0.5f), PxTransform(turn.rotate(PxVec3(-211.0f, 0.2f, 0.1f)), turn)), true},
        {"unit box beside, a little above", Box(PxVec3(600.0f, 1.0f, 1.0f), PxTransform()),
         Box(PxVec3(0.5f), PxTransform(PxVec3(14.0f, 1.6f, 0.0f))), false},
        {"unit box past the end", Box(PxVec3(600.0f, 1.0f, 1.0f), PxTransform()),
         Box(PxVec3(0.5f), PxTransform(PxVec3(600.6f, 0.0f, 0.0f))), false},
        {"unit box over the end", Box(PxVec3(600.0f, 1.0f, 1.0f), PxTransform()),
         Box(PxVec3(0.5f), PxTransform(PxVec3(600.4f, 0.0f, 0.0f))), true},
        {"sphere inside", Box(PxVec3(600.0f, 1.0f, 1.0f), PxTransform()), Sphere(0.5f, PxVec3(37.0f, 0.0f, 0.0f)),
         true},
        {"sphere above", Box(PxVec3(600.0f, 1.0f, 1.0f), PxTransform()), Sphere(0.5f, PxVec3(37.0f, 1.6f, 0.0f)),
         false},
        {"capsule inside", Box(PxVec3(600.0f, 1.0f, 1.0f), PxTransform()),
         Capsule(0.2f, 0.5f, PxTransform(PxVec3(-123.0f, 0.0f, 0.3f))), true},
        {"sphere inside a long capsule", Capsule(1.0f, 600.0f, PxTransform()),
         Sphere(0.5f, PxVec3(14.0f, 0.0f, 0.0f)), true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Overlap(c.a, c.b), c.overlap) << c.what;
        // Overlap must not depend on which shape comes first, so each pair is also asked with the
        // long shape as b.
        EXPECT_EQ(Overlap(c.b, c.a), c.overlap) << c.what << ", the other way round";
    }
}

TEST(Physics3DKit_Geometry, InertiaAxesComeOutOfATurnedTensor)
{
    // diag(1, 2, 3) turned by 30 degrees about z.
    const PxQuat turn(PxPi / 6.0f, PxVec3(0.0f, 0.0f, 1.0f));
    const PxMat33 r(turn);
    // Rotating a diagonal tensor is R * D * R^T. Here xx becomes 0.75 * 1 + 0.25 * 2 = 1.25, yy
    // becomes 1.75 and xy becomes -0.433, so there is a real off-diagonal term to remove.
    const PxMat33 tensor = r * PxMat33::createDiagonal(PxVec3(1.0f, 2.0f, 3.0f)) * r.getTranspose();
    PxQuat axes;
    const PxVec3 m = DiagonalizeInertia(tensor, axes);
    // The moments may come in another order and the axes with other signs, so the test rebuilds
    // the tensor from them instead of comparing them with 1, 2, 3 directly.
    const PxMat33 back = PxMat33(axes) * PxMat33::createDiagonal(m) * PxMat33(axes).getTranspose();
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NEAR((back[i] - tensor[i]).magnitude(), 0.0f, 1e-5f);
    // A rotation keeps the trace, so the moments must still add up to 1 + 2 + 3 = 6.
    EXPECT_NEAR(m.x + m.y + m.z, 6.0f, 1e-5f);
}
}  // namespace
}  // namespace kit
}  // namespace physx
