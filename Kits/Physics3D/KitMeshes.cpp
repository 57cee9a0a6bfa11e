// Cooked mesh streams read back into meshes. A stream is outside data: the
// reader takes nothing on trust, reads arrays in bounded pieces (so a
// count the stream cannot back allocates little), and builds a mesh only
// from a stream that passes every check.
#include "Kits/Physics3D/KitMeshes.h"

#include <cstring>

#include "Kits/Physics3D/KitObjects.h"

namespace physx
{
namespace kit
{
// Reads cooked convex and triangle meshes from a byte stream and writes the little-endian values
// such a stream is made of. Reading runs in stream order: header, counts, vertices, then the index
// data, with the counts checked before they size an array. A failed check reports its reason and
// gives null; the mesh object is made last, so a refusal leaves nothing to undo. A hull also has
// its planes tested and its mass computed from its faces. Finished meshes count themselves in
// their Physics and live until their last reference is released.
const char kConvexMagic[4] = {'Q', 'P', 'C', 'X'};
const char kTriangleMagic[4] = {'Q', 'P', 'T', 'M'};

namespace
{
// Holds the stream by reference and keeps no position of its own, so after a failed read the
// values read so far cannot be read again; callers give up at the first false.
class CookedReader
{
public:
    explicit CookedReader(PxInputStream& stream) : m_Stream(stream) {}

    bool Bytes(void* dest, PxU32 count)
    {
        PxU8* out = static_cast<PxU8*>(dest);
        while (count > 0)
        {
            const PxU32 got = m_Stream.read(out, count);
            // A read of 0 bytes means the stream has ended. A result above count would wrap the
            // unsigned count below zero and push out past the buffer, so it fails too; a short
            // read just loops for the rest.
            if (got == 0 || got > count)
                return false;
            out += got;
            count -= got;
        }
        return true;
    }
    bool U16(PxU16& v)
    {
        PxU8 b[2];
        if (!Bytes(b, 2))
            return false;
        v = static_cast<PxU16>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(PxU32& v)
    {
        PxU8 b[4];
        if (!Bytes(b, 4))
            return false;
        v = static_cast<PxU32>(b[0]) | (static_cast<PxU32>(b[1]) << 8) | (static_cast<PxU32>(b[2]) << 16) |
            (static_cast<PxU32>(b[3]) << 24);
        return true;
    }
    bool F32(PxReal& v)
    {
        PxU32 bits;
        if (!U32(bits))
            return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    // count items of size bytes each, read in pieces of at most 64 KiB, so a
    // count that the stream cannot back never allocates much more than the
    // stream held.
    bool Block(Array<PxU8>& out, PxU32 count, PxU32 size)
    {
        // The product is taken in 64 bits, so it cannot wrap whatever count and size are. With
        // 10000 vertices of 12 bytes, 120000 bytes come as one piece of 65536 and one of 54464.
        const PxU64 total = static_cast<PxU64>(count) * size;
        out.clear();
        PxU64 done = 0;
        while (done < total)
        {
            const PxU32 piece = static_cast<PxU32>(total - done < 65536 ? total - done : 65536);
            out.resize(static_cast<size_t>(done + piece));
            // On failure out keeps the pieces read so far plus a partly filled one; callers must
            // not use it.
            if (!Bytes(out.data() + done, piece))
                return false;
            done += piece;
        }
        return true;
    }

private:
    PxInputStream& m_Stream;
};

// Builds the value from single bytes, so neither the machine's byte order nor the alignment of p
// matters. The bytes 01 02 00 00 give 513.
PxU32 LoadU32(const PxU8* p)
{
    return static_cast<PxU32>(p[0]) | (static_cast<PxU32>(p[1]) << 8) | (static_cast<PxU32>(p[2]) << 16) |
           (static_cast<PxU32>(p[3]) << 24);
}

PxReal LoadF32(const PxU8* p)
{
    const PxU32 bits = LoadU32(p);
    PxReal v;
    // Copying the bits keeps the float exactly as stored, NaN and infinity included; the callers
    // test for those.
    std::memcpy(&v, &bits, 4);
    return v;
}

// Returns false so that bool readers can return it directly. The mesh readers write it before a
// comma and nullptr, which reports first and then yields the null pointer.
bool Refuse(const char* what, const char* reason)
{
    KIT_REPORT(eINVALID_PARAMETER, "%s: the cooked stream is not valid: %s", what, reason);
    return false;
}

bool ReadHeader(CookedReader& in, const char* magic, const char* what)
{
    char got[4];
    PxU32 version, platform;
    if (!in.Bytes(got, 4) || std::memcmp(got, magic, 4) != 0)
        return Refuse(what, "it does not start with the kit's mark");
    if (!in.U32(version) || version != kCookedVersion)
        return Refuse(what, "unknown version");
    // The platform is checked but handed to nobody: the data is decoded the same way for 0 to 3.
    if (!in.U32(platform) || platform > 3)
        return Refuse(what, "unknown target platform");
    return true;
}

bool ReadVertices(CookedReader& in, PxU32 count, Array<PxVec3>& out, const char* what)
{
    Array<PxU8> raw;
    if (!in.Block(raw, count, 12))
        return Refuse(what, "it ends inside the vertices");
    out.resize(count);
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxU8* p = raw.data() + static_cast<size_t>(i) * 12;
        out[i] = PxVec3(LoadF32(p), LoadF32(p + 4), LoadF32(p + 8));
        // The finite test catches NaN, which a plain comparison would let through. The limit
        // leaves room for products: 1e18 squared is 1e36, still below the largest float of about
        // 3.4e38.
        if (!out[i].isFinite() || out[i].abs().maxElement() > 1e18f)
            return Refuse(what, "a vertex is not finite or is out of range");
    }
    return true;
}

// Starts from an empty box, so without vertices the result stays empty; the readers ask for at
// least 4 or 3 vertices first.
PxBounds3 BoundsOf(const Array<PxVec3>& vertices)
{
    PxBounds3 b;
    for (const PxVec3& v : vertices)
        b.include(v);
    return b;
}
}  // namespace

// A short write clears m_Ok for good and later calls write nothing. A cooker can therefore write a
// whole mesh and ask Ok() once at the end.
void CookedWriter::Bytes(const void* data, PxU32 count)
{
    if (m_Ok && count > 0 && m_Stream.write(data, count) != count)
        m_Ok = false;
}

void CookedWriter::U16(PxU16 v)
{
    const PxU8 b[2] = {static_cast<PxU8>(v), static_cast<PxU8>(v >> 8)};
    Bytes(b, 2);
}

void CookedWriter::U32(PxU32 v)
{
    const PxU8 b[4] = {static_cast<PxU8>(v), static_cast<PxU8>(v >> 8), static_cast<PxU8>(v >> 16),
                       static_cast<PxU8>(v >> 24)};
    Bytes(b, 4);
}

void CookedWriter::F32(PxReal v)
{
    // Goes through the bits so that the float gets the same byte order as the integers.
    PxU32 bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void ConvexMassProperties(const PxVec3* vertices, const PxU32* triangles, PxU32 triangleCount, PxReal& mass,
                          PxVec3& center, PxMat33& inertia)
{
    // Tetrahedra from a reference point inside to every face: their volumes,
    // centres and second moments (covariance) summed in double precision.
    double ref[3] = {0.0, 0.0, 0.0};
    // The reference is the mean of the triangle corners, so a vertex counts once per triangle that
    // uses it. It need not be the true centre, as the shift further down corrects for that; being
    // near the hull keeps the sums small for a hull far from the origin.
    PxU32 used = 0;
    for (PxU32 t = 0; t < triangleCount * 3; ++t)
    {
        const PxVec3& v = vertices[triangles[t]];
        ref[0] += v.x;
        ref[1] += v.y;
        ref[2] += v.z;
        ++used;
    }
    // The guard against dividing by zero matters for an empty triangle list, which ends with mass
    // 0 and a centre at the origin.
    for (double& r : ref)
        r /= used > 0 ? used : 1;
    double volume = 0.0, c[3] = {0.0, 0.0, 0.0}, cov[3][3] = {};
    for (PxU32 t = 0; t < triangleCount; ++t)
    {
        // Column k holds corner k relative to the reference, row i its coordinate on axis i.
        double a[3][3];
        for (int k = 0; k < 3; ++k)
        {
            const PxVec3& v = vertices[triangles[t * 3 + static_cast<PxU32>(k)]];
            a[0][k] = v.x - ref[0];
            a[1][k] = v.y - ref[1];
            a[2][k] = v.z - ref[2];
        }
        const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        // The determinant is six times the signed volume. Faces wound counter-clockwise seen from
        // outside add up to a positive volume; a hull wound the other way comes out negative.
        volume += det / 6.0;
        // A tetrahedron's centre is the mean of its four corners. The reference is the fourth and
        // lies at zero, hence three terms divided by 4.
        for (int i = 0; i < 3; ++i)
            c[i] += det / 6.0 * (a[i][0] + a[i][1] + a[i][2]) / 4.0;
        // The covariance of the tetrahedron (0, a0, a1, a2): det/120 times
        // (sum of the outer products of the vertices plus that of their sum).
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
            {
                const double si = a[i][0] + a[i][1] + a[i][2], sj = a[j][0] + a[j][1] + a[j][2];
                const double outer = a[i][0] * a[j][0] + a[i][1] * a[j][1] + a[i][2] * a[j][2];
                cov[i][j] += det / 120.0 * (outer + si * sj);
            }
        }
    }
    mass = static_cast<PxReal>(volume);
    double d[3] = {0.0, 0.0, 0.0};
    // Without a positive volume the division has no meaning, so the centre stays at the reference
    // and the caller must judge by the mass.
    if (volume > 0.0)
    {
        for (int i = 0; i < 3; ++i)
            d[i] = c[i] / volume;
    }
    center = PxVec3(static_cast<PxReal>(ref[0] + d[0]), static_cast<PxReal>(ref[1] + d[1]),
                    static_cast<PxReal>(ref[2] + d[2]));
    // Moves the second moments from the reference point to the centre of mass (parallel axis
    // theorem). It has to come before the trace is taken.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            cov[i][j] -= volume * d[i] * d[j];
    const double trace = cov[0][0] + cov[1][1] + cov[2][2];
    // Inertia is the trace on the diagonal minus the covariance. A cube of side 2 has mass 8 and a
    // covariance of 8/3 per axis, so the trace is 8 and each diagonal entry is 8 - 8/3 = 16/3.
    for (unsigned col = 0; col < 3; ++col)
        for (unsigned row = 0; row < 3; ++row)
            inertia[col][row] = static_cast<PxReal>((row == col ? trace : 0.0) - cov[row][col]);
}

ConvexMesh::ConvexMesh(Physics& owner) : physics(owner)
{
    ++physics.convexMeshCount;
}

ConvexMesh::~ConvexMesh()
{
    --physics.convexMeshCount;
}

// fetch_sub gives the count before the call, so 1 marks the last holder. The acquire-release order
// makes other threads' earlier work on the mesh visible before it is deleted.
void ConvexMesh::release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Delete(this);
}

// Leaves data untouched when the index is out of range.
bool ConvexMesh::getPolygonData(PxU32 index, PxHullPolygon& data) const
{
    if (index >= polygons.size())
        return false;
    data = polygons[index];
    return true;
}

void ConvexMesh::getMassInformation(PxReal& outMass, PxMat33& localInertia, PxVec3& localCenterOfMass) const
{
    outMass = mass;
    localInertia = inertia;
    localCenterOfMass = centerOfMass;
}

TriangleMesh::TriangleMesh(Physics& owner) : physics(owner)
{
    ++physics.triangleMeshCount;
}

TriangleMesh::~TriangleMesh()
{
    --physics.triangleMeshCount;
}

void TriangleMesh::release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Delete(this);
}

PxConvexMesh* ReadConvexMesh(Physics& physics, PxInputStream& stream)
{
    const char* what = "PxPhysics::createConvexMesh";
    CookedReader in(stream);
    if (!ReadHeader(in, kConvexMagic, what))
        return nullptr;
    PxU32 vertexCount, polygonCount, indexCount;
    if (!in.U32(vertexCount) || !in.U32(polygonCount) || !in.U32(indexCount))
        return Refuse(what, "it ends inside the counts"), nullptr;
    if (vertexCount < kConvexMinVertices || vertexCount > kConvexMaxVertices)
        return Refuse(what, "the vertex count is outside 4..256"), nullptr;
    if (polygonCount < kConvexMinPolygons || polygonCount > kConvexMaxPolygons)
        return Refuse(what, "the polygon count is outside 4..1024"), nullptr;
    // The polygon count has passed its limit by now, so the product is at most 3072. The upper
    // bound matches the 16-bit index base and vertex count of a polygon.
    if (indexCount < polygonCount * 3 || indexCount > 65535)
        return Refuse(what, "the index count does not fit the polygons"), nullptr;

    Array<PxVec3> vertices;
    if (!ReadVertices(in, vertexCount, vertices, what))
        return nullptr;
    Array<PxU8> raw;
    if (!in.Block(raw, polygonCount, 20))
        return Refuse(what, "it ends inside the polygons"), nullptr;
    Array<PxHullPolygon> polygons(polygonCount);
    for (PxU32 i = 0; i < polygonCount; ++i)
    {
        const PxU8* p = raw.data() + static_cast<size_t>(i) * 20;
        PxHullPolygon& poly = polygons[i];
        // A polygon takes 20 bytes: four floats for the plane, then the index base and the vertex
        // count with 16 bits each.
        for (int k = 0; k < 4; ++k)
            poly.mPlane[k] = LoadF32(p + 4 * k);
        poly.mIndexBase = static_cast<PxU16>(p[16] | (p[17] << 8));
        poly.mNbVerts = static_cast<PxU16>(p[18] | (p[19] << 8));
        const PxVec3 n(poly.mPlane[0], poly.mPlane[1], poly.mPlane[2]);
        if (!n.isFinite() || !PxIsFinite(poly.mPlane[3]) || PxAbs(n.magnitude() - 1.0f) > 1e-3f)
            return Refuse(what, "a polygon's plane is not a finite unit normal and distance"), nullptr;
        // The sum is taken in 32 bits, since two 16-bit values can add up to more than 65535.
        if (poly.mNbVerts < 3 || static_cast<PxU32>(poly.mIndexBase) + poly.mNbVerts > indexCount)
            return Refuse(what, "a polygon's indices lie outside the index buffer"), nullptr;
    }
    Array<PxU8> indices;
    if (!in.Block(indices, indexCount, 1))
        return Refuse(what, "it ends inside the indices"), nullptr;
    for (PxU8 index : indices)
    {
        if (index >= vertexCount)
            return Refuse(what, "an index names no vertex"), nullptr;
    }

    // Convexity: every polygon's vertices on its plane, every vertex behind every plane.
    const PxBounds3 bounds = BoundsOf(vertices);
    // The tolerance grows with the hull but not below that of size 1: a hull 10 across gets 0.01,
    // one 0.1 across gets 0.001.
    const PxReal size = PxMax(1.0f, bounds.getDimensions().maxElement());
    const PxReal tolerance = 1e-3f * size;
    for (const PxHullPolygon& poly : polygons)
    {
        const PxVec3 n(poly.mPlane[0], poly.mPlane[1], poly.mPlane[2]);
        for (PxU32 k = 0; k < poly.mNbVerts; ++k)
        {
            if (PxAbs(n.dot(vertices[indices[poly.mIndexBase + k]]) + poly.mPlane[3]) > tolerance)
                return Refuse(what, "a polygon's vertex is off its plane"), nullptr;
        }
        for (const PxVec3& v : vertices)
        {
            // Normals point outwards, so inside is negative. For a cube from -1 to 1 the face x =
            // 1 has the normal (1, 0, 0) and distance -1, and the vertex at x = -1 gives -2.
            if (n.dot(v) + poly.mPlane[3] > tolerance)
                return Refuse(what, "the hull is not convex"), nullptr;
        }
    }
    // Mass from the polygons as triangle fans; a hull must enclose volume.
    Array<PxU32> triangles;
    for (const PxHullPolygon& poly : polygons)
    {
        // The fan starts at the polygon's first vertex: a quad 0 1 2 3 becomes 0 1 2 and 0 2 3, in
        // the polygon's own winding.
        for (PxU32 k = 1; k + 1 < poly.mNbVerts; ++k)
        {
            triangles.push_back(indices[poly.mIndexBase]);
            triangles.push_back(indices[poly.mIndexBase + k]);
            triangles.push_back(indices[poly.mIndexBase + k + 1]);
        }
    }
    PxReal mass;
    PxVec3 center;
    PxMat33 inertia;
    ConvexMassProperties(vertices.data(), triangles.data(), static_cast<PxU32>(triangles.size() / 3), mass, center,
                         inertia);
    // Written as a negated comparison so that a NaN mass fails as well. A hull turned inside out
    // has negative mass and is refused here. The limit scales with the cube of the size: 8e-12 for
    // a hull 2 across.
    if (!(mass > 1e-12f * size * size * size) || !PxIsFinite(mass) || !center.isFinite() || !inertia.isFinite())
        return Refuse(what, "the hull encloses no volume"), nullptr;

    ConvexMesh* mesh = New<ConvexMesh>("PxConvexMesh", physics);
    if (mesh == nullptr)
        return nullptr;
    // Swapping hands the arrays over without copying them; the locals are of no use afterwards.
    mesh->vertices.swap(vertices);
    mesh->polygons.swap(polygons);
    mesh->indices.swap(indices);
    mesh->mass = mass;
    mesh->centerOfMass = center;
    mesh->inertia = inertia;
    mesh->bounds = bounds;
    return mesh;
}

PxTriangleMesh* ReadTriangleMesh(Physics& physics, PxInputStream& stream)
{
    const char* what = "PxPhysics::createTriangleMesh";
    CookedReader in(stream);
    if (!ReadHeader(in, kTriangleMagic, what))
        return nullptr;
    PxU32 meshFlags, vertexCount, triangleCount, originalCount;
    if (!in.U32(meshFlags) || !in.U32(vertexCount) || !in.U32(triangleCount) || !in.U32(originalCount))
        return Refuse(what, "it ends inside the counts"), nullptr;
    // A set bit that this reader does not know could change the layout of what follows, so the
    // stream is refused.
    if ((meshFlags & ~static_cast<PxU32>(PxTriangleMeshFlag::eHAS_16BIT_TRIANGLE_INDICES)) != 0)
        return Refuse(what, "unknown mesh flags"), nullptr;
    const bool sixteenBit = (meshFlags & PxTriangleMeshFlag::eHAS_16BIT_TRIANGLE_INDICES) != 0;
    // With 16-bit indices the highest is 65535, which 65536 vertices just use up.
    if (vertexCount < 3 || vertexCount > kTriangleMeshMaxVertices || (sixteenBit && vertexCount > 65536))
        return Refuse(what, "the vertex count is out of range"), nullptr;
    // The remap table gives each triangle an original of its own, so there cannot be fewer
    // originals than triangles. The limit also keeps triangleCount * 3 well inside 32 bits.
    if (triangleCount < 1 || triangleCount > kTriangleMeshMaxTriangles || originalCount < triangleCount ||
        originalCount > kTriangleMeshMaxTriangles)
        return Refuse(what, "the triangle counts are out of range"), nullptr;

    Array<PxVec3> vertices;
    if (!ReadVertices(in, vertexCount, vertices, what))
        return nullptr;
    Array<PxU8> raw;
    const PxU32 width = sixteenBit ? 2 : 4;
    if (!in.Block(raw, triangleCount * 3, width))
        return Refuse(what, "it ends inside the triangles"), nullptr;
    Array<PxU16> indices16;
    Array<PxU32> indices32;
    for (PxU32 i = 0; i < triangleCount * 3; ++i)
    {
        const PxU8* p = raw.data() + static_cast<size_t>(i) * width;
        const PxU32 index = sixteenBit ? static_cast<PxU32>(p[0] | (p[1] << 8)) : LoadU32(p);
        if (index >= vertexCount)
            return Refuse(what, "an index names no vertex"), nullptr;
        // Just one of the two arrays is filled; the mesh's sixteenBit tells getTriangles which.
        if (sixteenBit)
            indices16.push_back(static_cast<PxU16>(index));
        else
            indices32.push_back(index);
    }
    if (!in.Block(raw, triangleCount, 4))
        return Refuse(what, "it ends inside the remap table"), nullptr;
    Array<PxU32> remap(triangleCount);
    // One bit per original triangle, rounded up to whole bytes: 20 originals take 3 bytes, and
    // original 13 is bit 5 of byte 1.
    Array<PxU8> seen((originalCount + 7) / 8, 0);
    for (PxU32 i = 0; i < triangleCount; ++i)
    {
        remap[i] = LoadU32(raw.data() + static_cast<size_t>(i) * 4);
        if (remap[i] >= originalCount)
            return Refuse(what, "a remap entry is beyond the original triangles"), nullptr;
        PxU8& bit = seen[remap[i] / 8];
        const PxU8 mask = static_cast<PxU8>(1u << (remap[i] % 8));
        if ((bit & mask) != 0)
            return Refuse(what, "two triangles map to one original"), nullptr;
        bit = static_cast<PxU8>(bit | mask);
    }

    TriangleMesh* mesh = New<TriangleMesh>("PxTriangleMesh", physics);
    if (mesh == nullptr)
        return nullptr;
    // The bounds must be taken before the swap below, which leaves the local vertices empty.
    mesh->bounds = BoundsOf(vertices);
    mesh->vertices.swap(vertices);
    mesh->indices16.swap(indices16);
    mesh->indices32.swap(indices32);
    mesh->remap.swap(remap);
    mesh->triangleCount = triangleCount;
    mesh->sixteenBit = sixteenBit;
    return mesh;
}
}  // namespace kit
}  // namespace physx
