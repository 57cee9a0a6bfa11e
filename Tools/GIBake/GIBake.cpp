/*
 * Bakes a scene of flat quads into the byte blocks that a GI kit and its files hold, by casting
 * random rays from points on the quads and from probes. BakeGIScene first packs the quads into one
 * output image and splits each into points, then traces rays for light transfer, then serializes.
 * Later stages index by the point numbers and texel positions set in the layout stage, so the
 * stages can't be reordered. One random generator serves points and then probe sets, which makes
 * the order of draws part of the result. WriteGIBakeFiles stores a finished result under names
 * built from its hashes, and the two sample functions build small input scenes.
 */
#include "Tools/GIBake/GIBake.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Kits/GI/EnlightenBlocks.h"
#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/EnlightenSH.h"
#include "Kits/GI/GeoRGBXTexture.h"
#include "Runtime/Core/Math/PortableMath.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GITexelBlock.h"

namespace
{
using namespace Enlighten;

// Checked before texels are counted or allocated: at the limit there are 4096 * 4096 = 16,777,216
// texels, and the identifier image has 8192 a side.
const int kMaxOutputSide = 4096;
const float kTwoPi = 6.28318530717958647692f;
const float kPi = 3.14159265358979323846f;

// splitmix64: a fixed sequence from the seed on every machine.
class BakeRandom
{
public:
    // The whole state is this one number, so an added or removed draw shifts every later one:
    // changing raysPerPoint also changes the rays of all probes.
    explicit BakeRandom(uint64_t seed)
        : m_State(seed)
    {
    }
    // The state moves on by a fixed step and only the returned copy is mixed, so a seed of 0 works
    // like any other.
    uint64_t Next()
    {
        uint64_t z = (m_State += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // [0, 1) from the top 24 bits.
    float NextFloat() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }

private:
    uint64_t m_State;
};

// Values derived once per quad and kept at the quad's own index. The tangents only orient the ray
// directions; they need not run along the quad's edges.
struct QuadFrame
{
    Vector3f normal;
    Vector3f tangent;
    Vector3f bitangent;
    float crossLength;  // |edgeU x edgeV|
    // Points are numbered quad after quad and, within a quad, row by row along edgeU: point (i, j)
    // is firstPoint + j * pointsU + i.
    int firstPoint;
};

// A quad of -1 means the ray met nothing, which callers count as sky. Otherwise a and b are the
// fractions along edgeU and edgeV, both from 0 to 1 inclusive.
struct Hit
{
    int quad = -1;
    float a = 0.0f;
    float b = 0.0f;
    bool front = false;
};

// The nearest quad along the ray (t > 1e-5), skipping `skip`.
Hit TraceRay(const std::vector<GIBakeQuad>& quads, const std::vector<QuadFrame>& frames, const Vector3f& origin,
             const Vector3f& direction, int skip)
{
    Hit best;
    float bestT = 3.4e38f;
    for (size_t q = 0; q < quads.size(); ++q)
    {
        // A ray that starts on a quad passes that quad's index here; a flat quad can't be hit from
        // its own surface, and rounding could otherwise report it at a tiny distance.
        if (static_cast<int>(q) == skip)
            continue;
        const GIBakeQuad& quad = quads[q];
        const Vector3f& n = frames[q].normal;
        const float denominator = Dot(direction, n);
        // The ray runs parallel to the plane, and the division below would give infinity or NaN.
        if (denominator == 0.0f)
            continue;
        const float t = Dot(quad.origin - origin, n) / denominator;
        // Written as a negated comparison so that a NaN distance is dropped too. At equal
        // distances the quad that comes first in the list stays.
        if (!(t > 1e-5f) || t >= bestT)
            continue;
        const Vector3f w = origin + direction * t - quad.origin;
        const float area = frames[q].crossLength;
        // With w = a * edgeU + b * edgeV, crossing with one edge removes that edge's share and
        // leaves the other times the quad's area. For edges (4, 0, 0) and (0, 0, -4) the area is
        // 16; w = (1, 0, -3) gives 4 / 16 = 0.25 for a and 12 / 16 = 0.75 for b.
        const float a = Dot(Cross(w, quad.edgeV), n) / area;
        const float b = Dot(Cross(quad.edgeU, w), n) / area;
        if (a < 0.0f || a > 1.0f || b < 0.0f || b > 1.0f)
            continue;
        // Set only once the hit is known to lie inside the quad; a plane crossed outside its quad
        // must not hide a quad farther along.
        bestT = t;
        best.quad = static_cast<int>(q);
        best.a = a;
        best.b = b;
        // The ray runs against the normal, so it meets the side that the normal points out of.
        best.front = denominator < 0.0f;
    }
    return best;
}

// Finds the grid cell that holds the hit. With 16 by 16 points, a = 0.25 and b = 0.75 give i = 4
// and j = 12, so firstPoint + 196. A hit right on the far edge, a = 1, would give 16 and is held
// at 15.
int PointOfHit(const GIBakeQuad& quad, const QuadFrame& frame, const Hit& hit)
{
    const int i = std::min(static_cast<int>(hit.a * static_cast<float>(quad.pointsU)), quad.pointsU - 1);
    const int j = std::min(static_cast<int>(hit.b * static_cast<float>(quad.pointsV)), quad.pointsV - 1);
    return frame.firstPoint + j * quad.pointsU + i;
}

// A weight list from per-row (index, weight) pairs; pairs of one index merge.
std::vector<uint8_t> MakeWeightList(std::vector<std::vector<WeightEntry>>& rows)
{
    // Layout: the row count, then one offset more than there are rows, then all entries. Row r
    // owns the entries from offsets[r] up to offsets[r + 1], and an empty row has two equal
    // offsets.
    std::vector<uint32_t> offsets(rows.size() + 1, 0);
    std::vector<WeightEntry> entries;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        std::vector<WeightEntry>& row = rows[r];
        // Sorts the caller's row in place, which brings equal indices together for the merge. The
        // stable sort keeps equal indices in ray order, so their floats are added in the same
        // order on each run.
        std::stable_sort(row.begin(), row.end(), [](const WeightEntry& x, const WeightEntry& y) { return x.index < y.index; });
        for (const WeightEntry& entry : row)
        {
            // The size test keeps a merge inside its own row. Row (5, 0.25), (2, 0.25), (5, 0.25)
            // becomes (2, 0.25), (5, 0.5); if the next row starts with index 5 it still gets an
            // entry of its own.
            if (!entries.empty() && entries.size() > offsets[r] && entries.back().index == entry.index)
                entries.back().weight += entry.weight;
            else
                entries.push_back(entry);
        }
        offsets[r + 1] = static_cast<uint32_t>(entries.size());
    }
    const uint32_t count = static_cast<uint32_t>(rows.size());
    std::vector<uint8_t> bytes(4 + offsets.size() * 4 + entries.size() * sizeof(WeightEntry));
    std::memcpy(bytes.data(), &count, 4);
    std::memcpy(bytes.data() + 4, offsets.data(), offsets.size() * 4);
    if (!entries.empty())
        std::memcpy(bytes.data() + 4 + offsets.size() * 4, entries.data(), entries.size() * sizeof(WeightEntry));
    return bytes;
}

// u32 count, then the elements.
template<class T>
std::vector<uint8_t> MakeCountedBlock(const T* elements, uint32_t count, size_t elementSize = sizeof(T))
{
    // One element may span several values of T: the sky transfer passes floats with an elementSize
    // of a whole coefficient set, and count then counts sets, not floats.
    std::vector<uint8_t> bytes(4 + count * elementSize);
    std::memcpy(bytes.data(), &count, 4);
    // An empty list is just its 4-byte count, and elements may then be null.
    if (count != 0)
        std::memcpy(bytes.data() + 4, elements, count * elementSize);
    return bytes;
}

// Returns false when the kit refuses the bytes. Callers chain these with &&, so the first refusal
// skips the blocks after it.
bool SetBlock(DataBlock& block, BlockType type, const std::vector<uint8_t>& bytes)
{
    return SetBlockData(block, type, static_cast<uint16_t>(kSolverNeo), bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Copies the bytes, since they must outlive the local stream they come from.
std::vector<uint8_t> TakeBytes(const Geo::MemoryStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetLength());
}

// Each call takes the two seeds as input and leaves its hash in them, so the parts are chained and
// their order matters. The seeds are passed by value, which leaves the caller's own pair as it
// was.
Hash128 HashBytes(std::initializer_list<const std::vector<uint8_t>*> parts, uint64_t seed1, uint64_t seed2)
{
    for (const std::vector<uint8_t>* part : parts)
        SpookyHash::Hash128(part->data(), part->size(), &seed1, &seed2);
    Hash128 hash;
    std::memcpy(hash.bytes, &seed1, 8);
    std::memcpy(hash.bytes + 8, &seed2, 8);
    return hash;
}

// Clamps first, so the cast can't leave the byte's range, then rounds to nearest: 0.8 gives 204
// and 0.1 gives 26.
uint8_t ToByte(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// Completes a unit normal to three perpendicular unit vectors. The helper axis must not be near
// parallel to n, or the cross product shrinks to zero; a normal along x therefore takes the y
// axis. For n = (0, 1, 0) the result is t = (0, 0, 1) and b = (1, 0, 0), and b needs no
// normalizing because n and t are perpendicular units.
void BasisOf(const Vector3f& n, Vector3f& t, Vector3f& b)
{
    const Vector3f helper = std::fabs(n.x) < 0.9f ? Vector3f(1.0f, 0.0f, 0.0f) : Vector3f(0.0f, 1.0f, 0.0f);
    t = Normalize(Cross(helper, n));
    b = Cross(n, t);
}
}  // namespace

// Returns false with a reason in error. Use result only after true: a refusal for size comes after
// the rectangles are stored, and a kit failure leaves whatever blocks were made.
bool BakeGIScene(const GIBakeScene& scene, GIBakeResult& result, std::string& error)
{
    // Rectangles and probe sets are appended below, so a result used before must start empty.
    result = GIBakeResult();
    const std::vector<GIBakeQuad>& quads = scene.quads;
    if (quads.empty())
    {
        error = "the scene has no quads";
        return false;
    }
    const int scale = scene.texelsPerPoint;
    if (scale < 1 || scale > 16)
    {
        error = "a point covers 1 to 16 texels a side";
        return false;
    }
    // The weight of a ray is one over this count.
    if (scene.raysPerPoint < 1)
    {
        error = "a point needs at least one ray";
        return false;
    }
    // Frames and the shelf layout.
    std::vector<QuadFrame> frames(quads.size());
    int width = scene.outputWidth;
    // Widens the image to the widest quad, so every quad fits on an empty shelf and the wrap below
    // can't repeat for the same quad.
    for (const GIBakeQuad& quad : quads)
        width = std::max(width, quad.pointsU * scale);
    int shelfX = 0;
    int shelfY = 0;
    int shelfHeight = 0;
    int pointCount = 0;
    for (size_t q = 0; q < quads.size(); ++q)
    {
        const GIBakeQuad& quad = quads[q];
        // One product gives both the area and the front side; swapping a quad's two edges turns
        // its normal round.
        const Vector3f cross = Cross(quad.edgeU, quad.edgeV);
        const float length = Magnitude(cross);
        // The negated comparison also refuses a NaN length. A zero area or point count would
        // otherwise become a divisor later.
        if (!(length > 1e-8f) || quad.pointsU < 1 || quad.pointsV < 1)
        {
            error = "quad " + std::to_string(q) + " is degenerate or has no points";
            return false;
        }
        frames[q].normal = cross / length;
        frames[q].crossLength = length;
        BasisOf(frames[q].normal, frames[q].tangent, frames[q].bitangent);
        frames[q].firstPoint = pointCount;
        pointCount += quad.pointsU * quad.pointsV;
        // Starts a new shelf below the tallest quad of the current one. An exact fit stays: at one
        // texel a point the sample room's quads take 16, 12 and 12 of 40 texels, and 28 + 12 is
        // not above 40.
        if (shelfX + quad.pointsU * scale > width)
        {
            shelfY += shelfHeight;
            shelfX = 0;
            shelfHeight = 0;
        }
        GIBakeQuadRect rect;
        rect.x = shelfX;
        rect.y = shelfY;
        rect.width = quad.pointsU * scale;
        rect.height = quad.pointsV * scale;
        result.quadRects.push_back(rect);
        shelfX += rect.width;
        shelfHeight = std::max(shelfHeight, rect.height);
    }
    // The last shelf is still open, so its height is not yet in shelfY.
    const int height = shelfY + shelfHeight;
    if (width > kMaxOutputSide || height > kMaxOutputSide)
    {
        error = "the output would be larger than 4096 texels a side";
        return false;
    }
    result.outputWidth = width;
    result.outputHeight = height;
    const uint32_t texelCount = static_cast<uint32_t>(width * height);

    // Points.
    std::vector<InputPoint> points(pointCount);
    // The first texel, lowest in x and y, of each point's square of scale by scale texels. The
    // weights and the albedo image both walk the square from here.
    std::vector<uint32_t> pointTexels(pointCount);
    for (size_t q = 0; q < quads.size(); ++q)
    {
        const GIBakeQuad& quad = quads[q];
        // All points of a quad share its area equally: a 4 by 4 floor with 16 by 16 points gives
        // 16 / 256 = 0.0625 each.
        const float area = frames[q].crossLength / static_cast<float>(quad.pointsU * quad.pointsV);
        for (int j = 0; j < quad.pointsV; ++j)
        {
            for (int i = 0; i < quad.pointsU; ++i)
            {
                const int index = frames[q].firstPoint + j * quad.pointsU + i;
                // The half step puts a point at the centre of its cell: on an edge of length 4
                // with 16 points the first lies at 0.125, not on the quad's border.
                const float a = (static_cast<float>(i) + 0.5f) / static_cast<float>(quad.pointsU);
                const float b = (static_cast<float>(j) + 0.5f) / static_cast<float>(quad.pointsV);
                const Vector3f position = quad.origin + quad.edgeU * a + quad.edgeV * b;
                InputPoint& point = points[index];
                point.position[0] = position.x;
                point.position[1] = position.y;
                point.position[2] = position.z;
                point.normal[0] = frames[q].normal.x;
                point.normal[1] = frames[q].normal.y;
                point.normal[2] = frames[q].normal.z;
                point.area = area;
                point.quad = static_cast<uint32_t>(q);
                // For a quad at x = 28, y = 0 in an image 40 wide, with one texel a point, point
                // (3, 2) lands on 31 + 2 * 40 = 111.
                pointTexels[index] =
                    static_cast<uint32_t>((result.quadRects[q].x + i * scale) + (result.quadRects[q].y + j * scale) * width);
            }
        }
    }

    // Point rays: form factors and sky transfer.
    BakeRandom random(scene.seed);
    // One row per receiving point. Several rays may hit the same point; their entries are merged
    // when the row is made into a weight list.
    std::vector<std::vector<WeightEntry>> formFactorRows(pointCount);
    std::vector<float> skyTransfer(static_cast<size_t>(pointCount) * kSHCoefficients);
    std::vector<BakeStatistic> statistics(pointCount);
    std::vector<float> skyVisibility(pointCount);
    const float rayWeight = 1.0f / static_cast<float>(scene.raysPerPoint);
    for (int p = 0; p < pointCount; ++p)
    {
        const InputPoint& point = points[p];
        const QuadFrame& frame = frames[point.quad];
        const Vector3f position(point.position);
        float* transfer = &skyTransfer[static_cast<size_t>(p) * kSHCoefficients];
        float basis[kSHCoefficients];
        // Starts from the transfer of a fully open hemisphere around the normal, and blocked rays
        // are taken away below. A point that sees only sky thus keeps the closed-form value, free
        // of sampling noise.
        EvaluateSH9(point.normal, basis);
        for (int k = 0; k < kSHCoefficients; ++k)
            transfer[k] = kSH9CosineLobe[k] * basis[k];
        int skyRays = 0;
        for (int r = 0; r < scene.raysPerPoint; ++r)
        {
            // Two separate statements fix which draw becomes which number; as arguments of one
            // call their order would be up to the compiler.
            const float u1 = random.NextFloat();
            const float u2 = random.NextFloat();
            double sine = 0.0;
            double cosine = 0.0;
            PortableSinCos(static_cast<double>(kTwoPi * u1), sine, cosine);
            // Cosine-weighted direction: a radius of sqrt(u2) on the disc and a height of sqrt(1 -
            // u2). For u2 = 0.75 these are 0.866 and 0.5. The draw stays below 1, so the second
            // root is of a positive number.
            const float s = std::sqrt(u2);
            const Vector3f direction = frame.tangent * (s * static_cast<float>(cosine)) +
                                       frame.bitangent * (s * static_cast<float>(sine)) +
                                       frame.normal * std::sqrt(1.0f - u2);
            const Hit hit = TraceRay(quads, frames, position, direction, static_cast<int>(point.quad));
            if (hit.quad < 0)
            {
                ++skyRays;
                continue;
            }
            const float d[3] = {direction.x, direction.y, direction.z};
            // Reuses the buffer that held the basis at the normal, whose values are already in
            // transfer.
            EvaluateSH9(d, basis);
            // Rays are drawn with density cosine / pi, so the cosine cancels and each blocked ray
            // stands for pi / rays of the integral. This happens for back faces too, since they
            // hide the sky as well.
            for (int k = 0; k < kSHCoefficients; ++k)
                transfer[k] -= kPi * rayWeight * basis[k];
            // A quad seen from behind blocks the ray but sends no light, so a row's weights plus
            // the sky share can add up to less than 1.
            if (hit.front)
            {
                WeightEntry entry;
                entry.index = static_cast<uint32_t>(PointOfHit(quads[hit.quad], frames[hit.quad], hit));
                // The same weight for every ray, because the cosine is already in how directions
                // are drawn: 3 of 256 rays on one point make a form factor of 3 / 256.
                entry.weight = rayWeight;
                formFactorRows[p].push_back(entry);
            }
        }
        statistics[p].rays = static_cast<uint32_t>(scene.raysPerPoint);
        statistics[p].skyRays = static_cast<uint32_t>(skyRays);
        skyVisibility[p] = static_cast<float>(skyRays) * rayWeight;
    }

    // Texel weights (a texel takes its own point) and albedo weights (a point
    // averages its own texel).
    std::vector<std::vector<WeightEntry>> texelRows(texelCount);
    // Rows run the other way round from texelRows: one row per point, listing texels.
    std::vector<std::vector<WeightEntry>> albedoRows(pointCount);
    // The shares of one point add up to 1: with a scale of 2, four texels of 0.25 each.
    const float share = 1.0f / static_cast<float>(scale * scale);
    for (int p = 0; p < pointCount; ++p)
    {
        for (int dy = 0; dy < scale; ++dy)
        {
            for (int dx = 0; dx < scale; ++dx)
            {
                const uint32_t texel = pointTexels[p] + static_cast<uint32_t>(dx + dy * width);
                // Squares of different points don't overlap, so a texel has one entry, or an empty
                // row where no quad lies.
                texelRows[texel].push_back(WeightEntry{static_cast<uint32_t>(p), 1.0f});
                albedoRows[p].push_back(WeightEntry{texel, share});
            }
        }
    }

    // The input-system hash: the quads as given.
    uint64_t seed1 = 0;
    uint64_t seed2 = 0;
    // Hashes the quad's raw memory, so a change to the struct's fields or their order changes the
    // identifiers of all scenes. The seeds carry the running hash from one call to the next.
    for (const GIBakeQuad& quad : quads)
        SpookyHash::Hash128(&quad, sizeof(GIBakeQuad), &seed1, &seed2);
    SpookyHash::Hash128(&scene.raysPerPoint, sizeof(int), &seed1, &seed2);
    // Left out at 1, so such a scene has the hash of its quads, rays and seed alone.
    if (scale != 1)
        SpookyHash::Hash128(&scale, sizeof(int), &seed1, &seed2);
    SpookyHash::Hash128(&scene.seed, sizeof(uint64_t), &seed1, &seed2);
    std::memcpy(result.inputSystemHash.bytes, &seed1, 8);
    std::memcpy(result.inputSystemHash.bytes + 8, &seed2, 8);
    Geo::GeoGuid systemId;
    // The same 16 bytes go into the workspace, the system core, the albedo data and each probe
    // set, tying them together.
    std::memcpy(&systemId, result.inputSystemHash.bytes, 16);

    // Failures are only recorded from here on. Later steps are skipped through &&, yet each object
    // created is still released at the end of its block.
    bool ok = true;
    // iws
    {
        InputWorkspace* object = CreateInputWorkspace();
        object->m_SystemId = systemId;
        // Zeroed because the struct is copied out byte by byte and those bytes enter a hash; a
        // field left unset must not vary between runs.
        SystemInfo info = {};
        info.pointCount = static_cast<uint32_t>(pointCount);
        info.outputWidth = static_cast<uint32_t>(width);
        info.outputHeight = static_cast<uint32_t>(height);
        info.albedoWidth = static_cast<uint32_t>(width);
        info.albedoHeight = static_cast<uint32_t>(height);
        info.raysPerPoint = static_cast<uint32_t>(scene.raysPerPoint);
        for (int axis = 0; axis < 3; ++axis)
        {
            // Starts inside out so that the first point sets both bounds. There is at least one
            // point, as each quad was checked to have some.
            info.boundsMin[axis] = 3.4e38f;
            info.boundsMax[axis] = -3.4e38f;
        }
        for (const InputPoint& point : points)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                info.boundsMin[axis] = std::min(info.boundsMin[axis], point.position[axis]);
                info.boundsMax[axis] = std::max(info.boundsMax[axis], point.position[axis]);
            }
        }
        // A single struct is stored bare, with no leading count, unlike the lists made by
        // MakeCountedBlock.
        std::vector<uint8_t> infoBytes(sizeof(info));
        std::memcpy(infoBytes.data(), &info, sizeof(info));
        ok = ok && SetBlock(object->m_Points, kBlockPoints, MakeCountedBlock(points.data(), pointCount)) &&
             SetBlock(object->m_SkyTransfer, kBlockSkyTransfer,
                      MakeCountedBlock(skyTransfer.data(), pointCount, sizeof(float) * kSHCoefficients)) &&
             SetBlock(object->m_SystemInfo, kBlockSystemInfo, infoBytes) &&
             SetBlock(object->m_PointTexels, kBlockPointTexels, MakeCountedBlock(pointTexels.data(), pointCount));
        Geo::MemoryStream stream;
        ok = ok && WriteInputWorkspace(stream, *object);
        result.iws = TakeBytes(stream);
        ReleaseInputWorkspace(object);
    }
    // vis: each point's share of rays that reach the sky.
    {
        const std::vector<uint8_t> bytes = MakeCountedBlock(skyVisibility.data(), pointCount);
        Geo::MemoryStream stream;
        ok = ok && WriteVisibilityData(stream, bytes.data(), static_cast<int32_t>(bytes.size()));
        result.vis = TakeBytes(stream);
    }
    // rsc
    {
        RadSystemCore* object = CreateRadSystemCore();
        object->m_Header.m_SystemId = systemId;
        object->m_Header.m_OutputWidth = width;
        object->m_Header.m_OutputHeight = height;
        object->m_Header.m_PointCount = static_cast<uint32_t>(pointCount);
        object->m_Header.m_TexelCount = texelCount;
        // Reserved bytes are written and hashed with the rest, so they need a fixed value.
        std::memset(object->m_Header.m_Reserved, 0, sizeof(object->m_Header.m_Reserved));
        ok = ok && SetBlock(object->m_FormFactors, kBlockFormFactors, MakeWeightList(formFactorRows)) &&
             SetBlock(object->m_TexelWeights, kBlockTexelWeights, MakeWeightList(texelRows)) &&
             SetBlock(object->m_BakeStatistics, kBlockBakeStatistics, MakeCountedBlock(statistics.data(), pointCount));
        Geo::MemoryStream stream;
        ok = ok && WriteRadSystemCore(stream, *object);
        result.rsc = TakeBytes(stream);
        ReleaseRadSystemCore(object);
    }
    // caw
    {
        ClusterAlbedoWorkspaceMaterialData* object = CreateClusterAlbedoWorkspaceMaterialData();
        object->m_SystemId = systemId;
        AlbedoLayout layout = {static_cast<uint32_t>(pointCount), static_cast<uint32_t>(width),
                               static_cast<uint32_t>(height), 0};
        std::vector<uint8_t> layoutBytes(sizeof(layout));
        std::memcpy(layoutBytes.data(), &layout, sizeof(layout));
        ok = ok && SetBlock(object->m_AlbedoLayout, kBlockAlbedoLayout, layoutBytes) &&
             SetBlock(object->m_AlbedoWeights, kBlockAlbedoWeights, MakeWeightList(albedoRows));
        Geo::MemoryStream stream;
        ok = ok && WriteClusterAlbedoWorkspaceMaterialData(stream, *object);
        result.caw = TakeBytes(stream);
        ReleaseClusterAlbedoWorkspaceMaterialData(object);
    }
    // rgb: the baked albedo; ecm: the texel identifiers of the albedo render
    // (twice the output size a side): a texel holds its quad's number plus
    // one (0 where no quad lies), so that dilation keeps to each quad.
    {
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        GITexelBlock* ids = GITexelBlock::Create(width * 2, height * 2);
        // Either object may be null, so both are tested before Allocate and before the fill.
        ok = ok && texture != nullptr && ids != nullptr && texture->Allocate(width, height);
        if (ok)
        {
            for (int p = 0; p < pointCount; ++p)
            {
                const GIBakeQuad& quad = quads[points[p].quad];
                for (int dy = 0; dy < scale; ++dy)
                {
                    for (int dx = 0; dx < scale; ++dx)
                    {
                        const uint32_t texel = pointTexels[p] + static_cast<uint32_t>(dx + dy * width);
                        // Red is the low byte and the top byte stays 0: albedo (0.8, 0.1, 0.1)
                        // packs to 0x1A1ACC.
                        texture->GetTexels()[texel] = static_cast<uint32_t>(ToByte(quad.albedo.r)) |
                                                      (static_cast<uint32_t>(ToByte(quad.albedo.g)) << 8) |
                                                      (static_cast<uint32_t>(ToByte(quad.albedo.b)) << 16);
                        const size_t tx = texel % static_cast<uint32_t>(width), ty = texel / static_cast<uint32_t>(width);
                        // One output texel covers 2 by 2 identifiers. Texel 111 of a 40-wide image
                        // is column 31, row 2, and fills 382, 383, 462 and 463 of the 80-wide one.
                        for (size_t sy = 0; sy < 2; ++sy)
                            for (size_t sx = 0; sx < 2; ++sx)
                                ids->data[(ty * 2 + sy) * static_cast<size_t>(width) * 2 + tx * 2 + sx] =
                                    static_cast<uint32_t>(points[p].quad) + 1;
                    }
                }
            }
            Geo::MemoryStream rgbStream;
            ok = texture->WriteToStream(rgbStream);
            result.rgb = TakeBytes(rgbStream);
            Geo::MemoryStream ecmStream;
            ok = ok && ids->Write(ecmStream);
            result.ecm = TakeBytes(ecmStream);
        }
        if (texture != nullptr)
            texture->Release();
        GITexelBlock::Release(ids);
    }
    // Taken once the five blocks are complete, in this fixed order. The visibility bytes are not
    // part of it, though their file is named by this hash too.
    result.radiositySystemHash = HashBytes({&result.iws, &result.rsc, &result.caw, &result.rgb, &result.ecm}, 0x52, 0x41);

    // Probe sets.
    for (const GIBakeProbeSet& set : scene.probeSets)
    {
        GIBakeProbeSetResult baked;
        const uint32_t probes = static_cast<uint32_t>(set.positions.size());
        // A count below 1 is raised to one ray here, while for points it is refused.
        const int rays = std::max(1, set.raysPerProbe);
        const float weight = 1.0f / static_cast<float>(rays);
        std::vector<uint32_t> offsets(probes + 1, 0);
        std::vector<ProbeEntry> entries;
        // A 9 by 9 matrix per probe that turns the sky's nine coefficients into the probe's.
        std::vector<float> sky(static_cast<size_t>(probes) * 81, 0.0f);
        std::vector<float> info(static_cast<size_t>(probes) * 4, 0.0f);
        std::vector<BakeStatistic> probeStatistics(probes);
        for (uint32_t probe = 0; probe < probes; ++probe)
        {
            const Vector3f position = set.positions[probe];
            info[probe * 4 + 0] = position.x;
            info[probe * 4 + 1] = position.y;
            info[probe * 4 + 2] = position.z;
            float* matrix = &sky[static_cast<size_t>(probe) * 81];
            // Starts as the identity: a probe with nothing around it takes over the sky unchanged.
            // Blocked rays are subtracted below.
            for (int k = 0; k < 9; ++k)
                matrix[k * 9 + k] = 1.0f;
            std::vector<ProbeEntry> seen;
            int skyRays = 0;
            for (int r = 0; r < rays; ++r)
            {
                // An even height in (-1, 1] and an even angle spread directions evenly over the
                // sphere; no cosine weighting here, as a probe has no normal. A height of 0.6
                // gives a ring radius of 0.8.
                const float z = 1.0f - 2.0f * random.NextFloat();
                const float u2 = random.NextFloat();
                const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
                double sine = 0.0;
                double cosine = 0.0;
                PortableSinCos(static_cast<double>(kTwoPi * u2), sine, cosine);
                const Vector3f direction(ring * static_cast<float>(cosine), ring * static_cast<float>(sine), z);
                // Quad indices start at 0, so -1 skips none: a probe belongs to no quad.
                const Hit hit = TraceRay(quads, frames, position, direction, -1);
                if (hit.quad < 0)
                {
                    ++skyRays;
                    continue;
                }
                float basis[9];
                const float d[3] = {direction.x, direction.y, direction.z};
                EvaluateSH9(d, basis);
                for (int m = 0; m < 9; ++m)
                {
                    // Each blocked ray stands for 4 pi / rays of the sphere. The basis functions
                    // are orthonormal, so with every direction blocked the sum tends to the
                    // identity and the matrix to zero, up to noise.
                    for (int k = 0; k < 9; ++k)
                        matrix[m * 9 + k] -= 4.0f * kPi * weight * basis[m] * basis[k];
                }
                if (!hit.front)
                    continue;
                ProbeEntry entry = {};
                entry.point = static_cast<uint32_t>(PointOfHit(quads[hit.quad], frames[hit.quad], hit));
                // Radiance B / pi over the sphere's 4 pi: weight 4 / rays per basis value.
                for (int m = 0; m < 9; ++m)
                    entry.sh[m] = 4.0f * weight * basis[m];
                seen.push_back(entry);
            }
            // The same sort and merge as in MakeWeightList, with nine weights per entry instead of
            // one.
            std::stable_sort(seen.begin(), seen.end(), [](const ProbeEntry& x, const ProbeEntry& y) { return x.point < y.point; });
            const size_t first = entries.size();
            for (const ProbeEntry& entry : seen)
            {
                // The entries of all probes share one list, so the test against first keeps this
                // probe from merging into the last entry of the probe before.
                if (entries.size() > first && entries.back().point == entry.point)
                {
                    for (int m = 0; m < 9; ++m)
                        entries.back().sh[m] += entry.sh[m];
                }
                else
                {
                    entries.push_back(entry);
                }
            }
            offsets[probe + 1] = static_cast<uint32_t>(entries.size());
            probeStatistics[probe].rays = static_cast<uint32_t>(rays);
            probeStatistics[probe].skyRays = static_cast<uint32_t>(skyRays);
        }
        // pos: count, then 16-byte positions.
        std::vector<float> positions(static_cast<size_t>(probes) * 4, 0.0f);
        for (uint32_t probe = 0; probe < probes; ++probe)
        {
            positions[probe * 4 + 0] = set.positions[probe].x;
            positions[probe * 4 + 1] = set.positions[probe].y;
            positions[probe * 4 + 2] = set.positions[probe].z;
        }
        // Four floats an element, the fourth 0: five probes make 4 + 5 * 16 = 84 bytes.
        baked.pos = MakeCountedBlock(positions.data(), probes, 16);

        RadProbeSetCore* object = CreateRadProbeSetCore();
        // Built by hand because the count is that of the probes while the list has one offset
        // more: five probes make 4 + 6 * 4 = 28 bytes.
        std::vector<uint8_t> offsetBytes(4 + offsets.size() * 4);
        std::memcpy(offsetBytes.data(), &probes, 4);
        std::memcpy(offsetBytes.data() + 4, offsets.data(), offsets.size() * 4);
        // Continues from the input-system hash still held in the seeds, so the same positions in
        // another system get another identifier.
        const Hash128 guid = HashBytes({&baked.pos}, seed1, seed2);
        std::memcpy(&object->m_Header.m_ProbeSetId, guid.bytes, 16);
        object->m_Header.m_SystemId = systemId;  // the GUID the kit knows the system by
        object->m_Header.m_ProbeCount = probes;
        object->m_Header.m_EntryCount = static_cast<uint32_t>(entries.size());
        std::memset(object->m_Header.m_Reserved, 0, sizeof(object->m_Header.m_Reserved));
        ok = ok && SetBlock(object->m_EntryOffsets, kBlockProbeEntryOffsets, offsetBytes) &&
             SetBlock(object->m_Entries, kBlockProbeEntries,
                      MakeCountedBlock(entries.data(), static_cast<uint32_t>(entries.size()))) &&
             SetBlock(object->m_SkyTransfer, kBlockProbeSkyTransfer, MakeCountedBlock(sky.data(), probes, 81 * sizeof(float))) &&
             SetBlock(object->m_ProbeInfo, kBlockProbeInfo, MakeCountedBlock(info.data(), probes, 4 * sizeof(float))) &&
             SetBlock(object->m_BakeStatistics, kBlockProbeBakeStatistics,
                      MakeCountedBlock(probeStatistics.data(), probes));
        Geo::MemoryStream stream;
        ok = ok && WriteRadProbeSetCore(stream, *object);
        baked.rpc = TakeBytes(stream);
        ReleaseRadProbeSetCore(object);
        // Names the set's two files. It covers the positions as well as the core, and must wait
        // until both are filled.
        baked.hash = HashBytes({&baked.rpc, &baked.pos}, 0x50, 0x53);
        result.probeSets.push_back(std::move(baked));
    }
    if (!ok)
        error = "the kit could not hold the baked data";
    return ok;
}

namespace
{
// Stores one block below folder, replacing an existing file, and returns false if the folder or
// the file can't be written.
bool WriteFile(const std::string& folder, const Hash128& hash, const char* kind, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path path = std::filesystem::path(folder) / BuildGIDataFileName(hash, GetGIDataKind(kind, -1).c_str());
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    // The error code is tested, not the return value, which is also false when the folder already
    // exists.
    if (error)
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails this late still shows in the stream state
    // returned next.
    file.close();
    return static_cast<bool>(file);
}
}  // namespace

// System blocks go under the system's hash, probe blocks under their set's own. Writing stops at
// the first failure, and files written before it stay.
bool WriteGIBakeFiles(const GIBakeResult& result, const std::string& folder)
{
    const Hash128& hash = result.radiositySystemHash;
    bool ok = WriteFile(folder, hash, "iws", result.iws) && WriteFile(folder, hash, "vis", result.vis) &&
              WriteFile(folder, hash, "caw", result.caw) && WriteFile(folder, hash, "rsc", result.rsc) &&
              WriteFile(folder, hash, "rgb", result.rgb) && WriteFile(folder, hash, "ecm", result.ecm);
    for (const GIBakeProbeSetResult& set : result.probeSets)
        ok = ok && WriteFile(folder, set.hash, "rpc", set.rpc) && WriteFile(folder, set.hash, "pos", set.pos);
    return ok;
}

GIBakeScene MakeGISampleRoom()
{
    GIBakeScene scene;
    // A 4 x 4 floor at y = 0 facing up; the red wall on its left (x = -2)
    // facing +x; the green wall at its back (z = 2) facing -z.
    GIBakeQuad floor;
    floor.origin = Vector3f(-2.0f, 0.0f, 2.0f);
    // The edge order sets the facing: (4, 0, 0) x (0, 0, -4) = (0, 16, 0), which is up.
    floor.edgeU = Vector3f(4.0f, 0.0f, 0.0f);
    floor.edgeV = Vector3f(0.0f, 0.0f, -4.0f);
    floor.albedo = ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f);
    floor.pointsU = 16;
    floor.pointsV = 16;
    GIBakeQuad red;
    red.origin = Vector3f(-2.0f, 0.0f, -2.0f);
    red.edgeU = Vector3f(0.0f, 3.0f, 0.0f);
    red.edgeV = Vector3f(0.0f, 0.0f, 4.0f);
    red.albedo = ColorRGBAf(0.8f, 0.1f, 0.1f, 1.0f);
    // 3 / 12 and 4 / 16 are both 0.25, so points on the walls are spaced like those on the floor.
    red.pointsU = 12;
    red.pointsV = 16;
    GIBakeQuad green;
    green.origin = Vector3f(-2.0f, 0.0f, 2.0f);
    green.edgeU = Vector3f(0.0f, 3.0f, 0.0f);
    green.edgeV = Vector3f(4.0f, 0.0f, 0.0f);
    green.albedo = ColorRGBAf(0.1f, 0.8f, 0.1f, 1.0f);
    green.pointsU = 12;
    green.pointsV = 16;
    scene.quads = {floor, red, green};
    // Just 16 + 12 + 12, which puts the three quads on one shelf when a point covers one texel.
    scene.outputWidth = 40;
    GIBakeProbeSet probes;
    // Four probes stand at height 1 inside the room. The fifth is so far above that hardly a ray
    // meets a quad, and its sky matrix stays at or near the identity.
    probes.positions = {Vector3f(-1.0f, 1.0f, -1.0f), Vector3f(1.0f, 1.0f, -1.0f), Vector3f(-1.0f, 1.0f, 1.0f),
                        Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.0f, 1000.0f, 0.0f)};
    scene.probeSets.push_back(probes);
    return scene;
}

// The sample room's floor and red wall moved to centre, with a blue wall opposite the red one in
// place of the green wall at the back.
GIBakeScene MakeGISampleNook(const Vector3f& centre)
{
    GIBakeScene scene;
    GIBakeQuad floor;
    floor.origin = centre + Vector3f(-2.0f, 0.0f, 2.0f);
    floor.edgeU = Vector3f(4.0f, 0.0f, 0.0f);
    floor.edgeV = Vector3f(0.0f, 0.0f, -4.0f);
    floor.albedo = ColorRGBAf(0.8f, 0.8f, 0.8f, 1.0f);
    floor.pointsU = 16;
    floor.pointsV = 16;
    GIBakeQuad red;
    red.origin = centre + Vector3f(-2.0f, 0.0f, -2.0f);
    red.edgeU = Vector3f(0.0f, 3.0f, 0.0f);
    red.edgeV = Vector3f(0.0f, 0.0f, 4.0f);
    red.albedo = ColorRGBAf(0.8f, 0.1f, 0.1f, 1.0f);
    red.pointsU = 12;
    red.pointsV = 16;
    GIBakeQuad blue;
    // The cross product (0, 3, 0) x (0, 0, -4) = (-12, 0, 0) makes this wall at x = 2 face -x,
    // towards the red one.
    blue.origin = centre + Vector3f(2.0f, 0.0f, 2.0f);
    blue.edgeU = Vector3f(0.0f, 3.0f, 0.0f);
    blue.edgeV = Vector3f(0.0f, 0.0f, -4.0f);
    blue.albedo = ColorRGBAf(0.1f, 0.1f, 0.8f, 1.0f);
    blue.pointsU = 12;
    blue.pointsV = 16;
    scene.quads = {floor, red, blue};
    scene.outputWidth = 40;
    GIBakeProbeSet probes;
    // A single probe, one unit above the middle of the floor and equally far from both walls.
    probes.positions = {centre + Vector3f(0.0f, 1.0f, 0.0f)};
    scene.probeSets.push_back(probes);
    return scene;
}
