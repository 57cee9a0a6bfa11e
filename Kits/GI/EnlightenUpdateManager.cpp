/*
 * Solves indirect light for systems of surface points and for light probes. Enqueue calls turn
 * each change into a command, which one worker thread, or the caller when there is none, runs in
 * order on the sorted lists of systems, probe sets and lights. A solve is a command too: it
 * updates the points' radiosity, then the output texels and probes, each phase split into tasks
 * for the thread group. Update hands the last finished results to the host and queues the next
 * solve, so a result shows one Update later. Free functions prepare the material buffers and
 * encode texels.
 */
#include "Kits/GI/EnlightenUpdateManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Kits/GI/EnlightenSH.h"
#include "Runtime/Core/Math/PortableMath.h"

namespace Enlighten
{
namespace
{
// Items per task in the three kinds of work. The sizes change how the work is shared out, not its
// results, because each item is computed on its own.
const size_t kPointsPerTask = 64;
const size_t kTexelsPerTask = 256;
const size_t kProbesPerTask = 4;
// Written at the head of material buffers and workspaces when they are created, and checked by
// FitsWorkspace before their memory is used.
const u32 kAlbedoMagic = 0x41424631u;
const u32 kWorkspaceMagic = 0x444d5731u;

// Orders by A, then by B, so (1, 9) comes before (2, 0). The lists of systems, probe sets and
// lights are kept in this order; the binary searches fail to find entries if an insertion breaks
// it.
bool GuidLess(const Geo::GeoGuid& a, const Geo::GeoGuid& b)
{
    return a.A < b.A || (a.A == b.A && a.B < b.B);
}

// Binary search in a list sorted by GuidLess. lower_bound gives the first entry not below the key,
// which may be a larger GUID, so equality is tested before it counts as found.
template<class T>
typename std::vector<T*>::iterator FindByGuid(std::vector<T*>& list, const Geo::GeoGuid& guid)
{
    auto found = std::lower_bound(list.begin(), list.end(), guid,
                                  [](const T* object, const Geo::GeoGuid& key) { return GuidLess(object->GetGuid(), key); });
    if (found != list.end() && (*found)->GetGuid() == guid)
        return found;
    return list.end();
}

// Copies the bytes instead of casting, so the header field needs no particular alignment or type.
Geo::GeoGuid GuidOf(const void* header)
{
    Geo::GeoGuid guid;
    std::memcpy(&guid, header, sizeof(guid));
    return guid;
}

float Luminance(const float c[3])
{
    return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
}

// Clamps to 0..1 and rounds to the nearest step: 0.5 becomes 128, and a value of 2 becomes 255
// instead of wrapping round.
uint8_t ToByte(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// Where light of a record reaches a point from (unit vector towards the
// light) and how much of it arrives; false when none does.
bool LightAt(const LightRecord& light, const float position[3], float toLight[3], float& attenuation)
{
    // A directional light has no position or range, so it reaches everything at full strength. Its
    // direction is used as it stands and must already have unit length.
    if (light.m_Kind == kLightDirectional)
    {
        toLight[0] = -light.m_Direction[0];
        toLight[1] = -light.m_Direction[1];
        toLight[2] = -light.m_Direction[2];
        attenuation = 1.0f;
        return true;
    }
    const float v[3] = {light.m_Position[0] - position[0], light.m_Position[1] - position[1], light.m_Position[2] - position[2]};
    const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float range2 = light.m_Range * light.m_Range;
    // The negated test also turns away a range that is not a number. A point exactly at the light
    // is refused because the division by d below would have no direction to give.
    if (!(range2 > 0.0f) || d2 >= range2 || d2 <= 0.0f)
        return false;
    const float d = std::sqrt(d2);
    toLight[0] = v[0] / d;
    toLight[1] = v[1] / d;
    toLight[2] = v[2] / d;
    // The table takes the squared distance over the squared range: 5 units away with a range of 10
    // gives 0.25.
    attenuation = light.m_Falloff.Evaluate(d2 / range2);
    if (light.m_Kind == kLightSpot)
    {
        // toLight points from the surface to the light, so the sign is turned to compare the
        // opposite ray with the spot's axis. 1 means the point lies on the axis.
        const float cosine = -(toLight[0] * light.m_Direction[0] + toLight[1] * light.m_Direction[1] +
                               toLight[2] * light.m_Direction[2]);
        // m_Reserved holds the cosines of the half angles (outer, inner).
        const float cosOuter = light.m_Position[3];
        // Both cosines are put into these w components by EnqueueUpdateLight; a spot record that
        // did not pass through it would carry other values here.
        const float cosInner = light.m_Direction[3];
        if (cosine <= cosOuter)
            return false;
        // Linear blend between the cones: with an outer cosine of 0.5 and an inner of 0.8, a
        // cosine of 0.65 halves the light. The second test keeps the divisor above zero when both
        // cones are the same.
        if (cosine < cosInner && cosInner > cosOuter)
            attenuation *= (cosine - cosOuter) / (cosInner - cosOuter);
    }
    return attenuation > 0.0f;
}
}  // namespace

bool operator==(const Geo::GeoGuid& a, const Geo::GeoGuid& b)
{
    return a.A == b.A && a.B == b.B;
}

// Entries 0 and 1 lie at the range and just inside it, entries 2 to 14 at
// these normalised distances, entry 15 at the light.
const float kFalloffSampleDistances[13] = {0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f,
                                           0.2857143f,  0.25f,        0.21821789f, 0.18898223f, 0.1611646f,
                                           0.13363062f, 0.10482848f, 0.07142857f};

namespace
{
// Normalised distance of a table entry. Distances must fall strictly from entry 0 to entry 15,
// because Evaluate looks for the pair of neighbours that encloses its distance.
float SampleDistance(int entry)
{
    if (entry == 0)
        return 1.0f;
    if (entry == 1)
        return 0.84f;
    if (entry == 15)
        return 0.0f;
    return kFalloffSampleDistances[entry - 2];
}

// Default falloff over the squared normalised distance x: an inverse-square-like curve, faded
// linearly from x = 0.64 (distance 0.8) so that it ends at zero at the range. For x = 0.82 the
// curve gives 1 / 21.5 and the fade halves it to about 0.023.
float DefaultAttenuation(float x)
{
    if (x > 1.0f)
        return 0.0f;
    const float value = 1.0f / (1.0f + 25.0f * x);
    return x < 0.64f ? value : value * (1.0f - (x - 0.64f) / 0.36f);
}
}  // namespace

LightFalloffTable::LightFalloffTable()
{
    for (int i = 0; i < 16; ++i)
    {
        const float t = SampleDistance(i);
        // The curve takes a squared distance while the table positions are plain distances, hence
        // t * t.
        m_Values[i] = DefaultAttenuation(t * t);
    }
    m_Values[15] = 1.0f;
}

float LightFalloffTable::Evaluate(float squaredNormalisedDistance) const
{
    // Written as a negated comparison so that a value that is not a number also ends here with no
    // light, as does anything at or beyond the range.
    if (!(squaredNormalisedDistance < 1.0f))
        return 0.0f;
    // The root brings the argument back to the plain distance in which the entries are spaced. For
    // an argument of 0.25, t is 0.5, which lies between entry 3 (0.5345) and entry 4 (0.4432) and
    // blends them with f of about 0.38.
    const float t = std::sqrt(squaredNormalisedDistance > 0.0f ? squaredNormalisedDistance : 0.0f);
    // Entries run from the range (t = 1) inwards to the light (t = 0).
    for (int i = 0; i < 15; ++i)
    {
        const float outer = SampleDistance(i);
        const float inner = SampleDistance(i + 1);
        if (t <= outer && t >= inner)
        {
            const float f = outer > inner ? (outer - t) / (outer - inner) : 0.0f;
            return m_Values[i] + (m_Values[i + 1] - m_Values[i]) * f;
        }
    }
    return m_Values[15];
}

// Packs a colour with a shared multiplier in the top byte. For (2, 1, 0.5) the largest channel
// over 5 is 0.4, so m is 102 / 255 and the bytes are 255, 128, 64 and 102. Channels above 5 are
// cut to 5; black or negative colours give 0.
u32 EncodeRGBM5(const float rgb[3])
{
    float largest = std::max(rgb[0], std::max(rgb[1], rgb[2])) / 5.0f;
    if (!(largest > 0.0f))
        return 0;
    largest = std::min(largest, 1.0f);
    // The multiplier is rounded up to a step that the byte can hold. Rounded down, it would push
    // the largest channel above 1 and ToByte would clip it.
    const float m = std::ceil(largest * 255.0f) / 255.0f;
    const float scale = 1.0f / (5.0f * m);
    return static_cast<u32>(ToByte(rgb[0] * scale)) | (static_cast<u32>(ToByte(rgb[1] * scale)) << 8) |
           (static_cast<u32>(ToByte(rgb[2] * scale)) << 16) | (static_cast<u32>(ToByte(m)) << 24);
}

// Inverse of EncodeRGBM5 up to rounding: the bytes 255, 128, 64 with multiplier 102 come back as
// 2, 1.004 and 0.502.
void DecodeRGBM5(u32 texel, float rgb[3])
{
    const float m = static_cast<float>(texel >> 24) / 255.0f * 5.0f;
    for (int c = 0; c < 3; ++c)
        rgb[c] = static_cast<float>((texel >> (8 * c)) & 0xFF) / 255.0f * m;
}

// Integrates the cube against the nine basis functions, with nine coefficients in a row for each
// colour. The cube holds six faces of resolution squared texels, four floats each, of which the
// fourth is not read. A null cube or a resolution below 1 leaves all 27 values zero. A cube of
// constant 1 gives 3.545 in coefficient 0 of each colour.
void ProjectCubeToSH9(const float* cube, s32 resolution, float out[27])
{
    std::memset(out, 0, sizeof(float) * 27);
    if (cube == nullptr || resolution <= 0)
        return;
    // right, up, back of each face (the view looks along -back).
    static const float kFaces[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    // Doubles, because a large cube adds very many small terms and floats would lose the later
    // ones.
    double sums[27] = {};
    double totalWeight = 0.0;
    const float inverse = 2.0f / static_cast<float>(resolution);
    for (int face = 0; face < 6; ++face)
    {
        for (s32 y = 0; y < resolution; ++y)
        {
            for (s32 x = 0; x < resolution; ++x)
            {
                // Texel centres in -1..1: at resolution 2, u takes -0.5 and 0.5. v runs the other
                // way because row 0 is the top of a face.
                const float u = (static_cast<float>(x) + 0.5f) * inverse - 1.0f;
                const float v = 1.0f - (static_cast<float>(y) + 0.5f) * inverse;
                float d[3];
                // With the backs given above, the faces look along +x, -x, +y, -y, +z and -z in
                // that order, so the cube's faces must be stored that way.
                for (int a = 0; a < 3; ++a)
                    d[a] = -kFaces[face][2][a] + u * kFaces[face][0][a] + v * kFaces[face][1][a];
                const float length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                const float length = std::sqrt(length2);
                for (int a = 0; a < 3; ++a)
                    d[a] /= length;
                // The texel's solid angle: (2 / r)^2 / (1 + u^2 + v^2)^(3/2).
                const float weight = inverse * inverse / (length2 * length);
                float basis[9];
                EvaluateSH9(d, basis);
                const float* texel = cube + (static_cast<size_t>(face) * resolution * resolution +
                                             static_cast<size_t>(y) * resolution + x) * 4;
                for (int c = 0; c < 3; ++c)
                {
                    for (int k = 0; k < 9; ++k)
                        sums[c * 9 + k] += static_cast<double>(texel[c]) * basis[k] * weight;
                }
                totalWeight += weight;
            }
        }
    }
    // The texels' solid angles add up to 4 pi exactly after this scale.
    const double scale = 4.0 * 3.14159265358979323846 / totalWeight;
    for (int i = 0; i < 27; ++i)
        out[i] = static_cast<float>(sums[i] * scale);
}

// --- material buffers ---

size_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    InputWorkspaceView view;
    if (workspace == nullptr || !view.Parse(*workspace))
        return 0;
    return sizeof(AlbedoBuffer) + static_cast<size_t>(view.pointCount) * 16;
}

// Emission is stored like albedo, so both kinds of buffer share one size and one creation path.
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace)
{
    return CalcAlbedoBufferSize(workspace);
}

// Sizes the workspace from the point count in the layout block. Each point takes 32 bytes: four
// floats of albedo and four of emission. A layout block of any other length than the structure
// gives 0.
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* data)
{
    if (data == nullptr || data->m_AlbedoLayout.m_DataStart == nullptr ||
        data->m_AlbedoLayout.m_Length != static_cast<s32>(sizeof(AlbedoLayout)))
        return 0;
    AlbedoLayout layout;
    std::memcpy(&layout, data->m_AlbedoLayout.m_DataStart, sizeof(layout));
    return sizeof(DynamicMaterialWorkspace) + static_cast<size_t>(layout.pointCount) * 32;
}

// Builds the buffer in the caller's memory, which must hold at least CalcAlbedoBufferSize bytes.
// Nothing is allocated, so the result points into that memory and lasts as long as it does. All
// values start at zero.
AlbedoBuffer* CreateAlbedoBuffer(void* memory, const InputWorkspace* workspace)
{
    const size_t size = CalcAlbedoBufferSize(workspace);
    if (memory == nullptr || size == 0)
        return nullptr;
    std::memset(memory, 0, size);
    AlbedoBuffer* buffer = static_cast<AlbedoBuffer*>(memory);
    buffer->m_Magic = kAlbedoMagic;
    // The count is worked back from the size, so 1600 bytes after the header mean 100 points.
    // Later copies take their length from this field.
    buffer->m_PointCount = static_cast<u32>((size - sizeof(AlbedoBuffer)) / 16);
    return buffer;
}

EmissiveBuffer* CreateEmissiveBuffer(void* memory, const InputWorkspace* workspace)
{
    return CreateAlbedoBuffer(memory, workspace);
}

// Same pattern as CreateAlbedoBuffer, with the count taken from the cluster data. A workspace and
// a buffer work together only when both came out with the same number of points.
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(void* memory, const ClusterAlbedoWorkspaceMaterialData* data)
{
    const size_t size = CalcDynamicMaterialWorkspaceSize(data);
    if (memory == nullptr || size == 0)
        return nullptr;
    std::memset(memory, 0, size);
    DynamicMaterialWorkspace* workspace = static_cast<DynamicMaterialWorkspace*>(memory);
    workspace->m_Magic = kWorkspaceMagic;
    workspace->m_PointCount = static_cast<u32>((size - sizeof(DynamicMaterialWorkspace)) / 32);
    return workspace;
}

// Answers for output type 1 alone. A null core or another type leaves width and height untouched,
// while a core with an empty output writes them and still returns false.
bool GetTextureSize(const RadSystemCore* core, s32 outputType, s32& width, s32& height)
{
    if (core == nullptr || outputType != 1)
        return false;
    width = core->m_Header.m_OutputWidth;
    height = core->m_Header.m_OutputHeight;
    return width > 0 && height > 0;
}

namespace
{
// Each point's weighted texel values into out (points x 4).
bool AverageTexels(const ClusterAlbedoWorkspaceMaterialData* data, u32 pointCount, const TextureParameters& texture,
                   bool rgbm, float maximum, float* out)
{
    ClusterAlbedoView view;
    if (data == nullptr || texture.m_Data == nullptr || !view.Parse(*data, pointCount))
        return false;
    if (texture.m_Width != static_cast<s32>(view.layout.albedoWidth) ||
        texture.m_Height != static_cast<s32>(view.layout.albedoHeight) || texture.m_RowPitch < texture.m_Width * 4)
        return false;
    const u8* bytes = static_cast<const u8*>(texture.m_Data);
    for (u32 p = 0; p < pointCount; ++p)
    {
        float sum[3] = {0, 0, 0};
        float total = 0.0f;
        for (u32 e = view.weights.RowBegin(p); e < view.weights.RowEnd(p); ++e)
        {
            const WeightEntry& entry = view.weights.entries[e];
            // Entries number the texels row by row: with a width of 64, index 130 is column 2 of
            // row 2. The row pitch is in bytes and may be larger than the row.
            const u32 x = entry.index % view.layout.albedoWidth;
            const u32 y = entry.index / view.layout.albedoWidth;
            const u8* texel = bytes + static_cast<size_t>(y) * texture.m_RowPitch + static_cast<size_t>(x) * 4;
            // For RGBM input the fourth byte scales the colour up to maximum; plain input ignores
            // that byte.
            const float scale = rgbm ? static_cast<float>(texel[3]) / 255.0f * maximum : 1.0f;
            for (int c = 0; c < 3; ++c)
                sum[c] += entry.weight * (static_cast<float>(texel[c]) / 255.0f) * scale;
            total += entry.weight;
        }
        // Divides by the sum of the weights, so they need not add up to 1. A point without any
        // weight becomes black instead of dividing by zero.
        for (int c = 0; c < 3; ++c)
            out[p * 4 + c] = total > 0.0f ? sum[c] / total : 0.0f;
        out[p * 4 + 3] = 1.0f;
    }
    return true;
}

// Guards every copy between a workspace and a buffer: both must carry their mark and the same
// point count, since the copies trust that count.
bool FitsWorkspace(const DynamicMaterialWorkspace* workspace, const AlbedoBuffer* buffer)
{
    return workspace != nullptr && buffer != nullptr && workspace->m_Magic == kWorkspaceMagic &&
           buffer->m_Magic == kAlbedoMagic && workspace->m_PointCount == buffer->m_PointCount;
}
}  // namespace

bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                       const TextureParameters& texture, s32, AlbedoBuffer* buffer)
{
    // The order matters: FitsWorkspace rules out null before the workspace's count and arrays are
    // used as arguments.
    if (!FitsWorkspace(workspace, buffer) ||
        !AverageTexels(data, workspace->m_PointCount, texture, false, 1.0f, workspace->Albedo()))
        return false;
    return UpdateAlbedoBuffer(workspace, data, buffer);
}

bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                                         const TextureParameters& texture, s32, EmissiveBuffer* buffer, float maximum)
{
    // The same as for albedo, except that the texels are read as RGBM and the values go into the
    // workspace's emission half.
    if (!FitsWorkspace(workspace, buffer) ||
        !AverageTexels(data, workspace->m_PointCount, texture, true, maximum, workspace->Emission()))
        return false;
    return UpdateEmissiveBuffer(workspace, data, buffer);
}

bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data, AlbedoBuffer* buffer)
{
    if (data == nullptr || !FitsWorkspace(workspace, buffer))
        return false;
    // Copies the whole array of 16 bytes per point, so a value changed by hand in the workspace
    // reaches the buffer too. A system sees it only after SetAlbedoData has copied the buffer in
    // turn.
    std::memcpy(buffer->Values(), workspace->Albedo(), static_cast<size_t>(buffer->m_PointCount) * 16);
    return true;
}

bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* data,
                          EmissiveBuffer* buffer)
{
    if (data == nullptr || !FitsWorkspace(workspace, buffer))
        return false;
    std::memcpy(buffer->Values(), workspace->Emission(), static_cast<size_t>(buffer->m_PointCount) * 16);
    return true;
}

// --- solution spaces, systems, probe sets ---

bool RadSystemSolutionSpace::CommitOutput()
{
    // Each finished solve is written once: the flag is set by Solve and cleared here, and false
    // means there was nothing new. The flag is cleared even when an output is missing or has no
    // texel memory.
    if (!m_PendingOutput)
        return false;
    m_PendingOutput = false;
    const s32 width = m_View.outputWidth;
    const s32 height = m_View.outputHeight;
    // Output 0 takes the irradiance and output 1 the direction.
    for (int output = 0; output < 2; ++output)
    {
        IGpuTexture* texture = m_Outputs[output];
        IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
        if (updater == nullptr || updater->GetTexelPointer() == nullptr)
            continue;
        updater->BeginUpdate();
        // The pointer is asked for again once the update has begun, so the address written to
        // belongs to this update and not to the earlier test.
        u8* base = static_cast<u8*>(updater->GetTexelPointer());
        const s32 pitch = updater->GetRowPitch();
        for (s32 y = 0; y < height; ++y)
        {
            // The pitch counts bytes, so rows are stepped on the byte pointer before the cast to
            // texels.
            u32* row = reinterpret_cast<u32*>(base + static_cast<ptrdiff_t>(y) * pitch);
            for (s32 x = 0; x < width; ++x)
            {
                const size_t t = static_cast<size_t>(y) * width + x;
                if (output == 0)
                {
                    row[x] = EncodeRGBM5(&m_Irradiance[t * 4]);
                }
                else
                {
                    // Components in -1..1 are moved to 0..1, so a zero becomes byte 128. The
                    // fourth value is already a ratio in 0..1 and is stored without that shift.
                    const float* d = &m_Direction[t * 4];
                    row[x] = static_cast<u32>(ToByte(0.5f + 0.5f * d[0])) | (static_cast<u32>(ToByte(0.5f + 0.5f * d[1])) << 8) |
                             (static_cast<u32>(ToByte(0.5f + 0.5f * d[2])) << 16) | (static_cast<u32>(ToByte(d[3])) << 24);
                }
            }
        }
        updater->EndUpdate();
    }
    return true;
}

BaseSystem::~BaseSystem()
{
}

// The object was placed in a block from AlignedMalloc, so it is destroyed by hand and the block
// goes back to the same allocator. Its solution spaces are not freed here; the manager destroys
// them first.
void BaseSystem::Release()
{
    this->~BaseSystem();
    Geo::AlignedFree(this, "BaseSystem");
}

bool BaseSystem::CommitOutput()
{
    RadSystemSolutionSpace* space = m_SolutionSpaces.empty() ? nullptr : m_SolutionSpaces[0];
    return space != nullptr && space->CommitOutput();
}

// Setting the same GUID again does nothing, so a repeated call does not wake a system that has
// converged.
void BaseSystem::SetSystemEnvironmentGuid(const Geo::GeoGuid& guid)
{
    if (guid != m_EnvironmentGuid)
    {
        m_EnvironmentGuid = guid;
        m_EnvironmentChanged = true;
        m_InputsChanged = true;
    }
}

// Copies the values, so the buffers may go once this has run. A null buffer, or one with another
// point count, leaves the old values in place.
void BaseSystem::SetAlbedoData(const SystemAlbedoData& data)
{
    const u32 points = m_Input.pointCount;
    if (data.m_AlbedoBuffer != nullptr && data.m_AlbedoBuffer->m_PointCount == points)
        std::memcpy(m_Albedo.data(), data.m_AlbedoBuffer->Values(), static_cast<size_t>(points) * 16);
    if (data.m_EmissiveBuffer != nullptr && data.m_EmissiveBuffer->m_PointCount == points)
        std::memcpy(m_Emission.data(), data.m_EmissiveBuffer->Values(), static_cast<size_t>(points) * 16);
    m_InputsChanged = true;
}

// The space's weights index this system's points, so its core must describe the same system; that
// is not checked here. The list is changed directly and not through a command, so attach before
// the system is queued or while no solve can run.
void BaseSystem::AttachSolutionSpace(RadSystemSolutionSpace* space)
{
    m_SolutionSpaces.push_back(space);
}

// Returns null when the current index is negative or past the end, so callers need a null check.
RadSystemSolutionSpace* BaseSystem::GetCurrentSolutionSpace() const
{
    if (m_CurrentSpace < 0 || static_cast<size_t>(m_CurrentSpace) >= m_SolutionSpaces.size())
        return nullptr;
    return m_SolutionSpaces[static_cast<size_t>(m_CurrentSpace)];
}

Geo::GeoGuid BaseProbeSet::GetGuid() const
{
    return GuidOf(&m_Core->m_Header.m_ProbeSetId);
}

void BaseProbeSet::Release()
{
    this->~BaseProbeSet();
    Geo::AlignedFree(this, "BaseProbeSet");
}

// --- the manager ---

BaseUpdateManager::BaseUpdateManager(const UpdateManagerProperties& properties)
    : m_Properties(properties), m_ThreadGroup(properties.m_ThreadGroup)
{
    // The worker and the thread group's threads start with their first work
    // (Run, RunTasks): a scene without GI systems never starts them.
}

// The worker is stopped first, since its commands use the lists freed below. Each system's spaces
// go before the system that lists them, and the group's threads are ended only if a solve started
// them.
BaseUpdateManager::~BaseUpdateManager()
{
    StopWorker();
    for (BaseSystem* system : m_Systems)
    {
        for (RadSystemSolutionSpace* space : system->m_SolutionSpaces)
            DestroySolutionSpace(space);
        system->Release();
    }
    m_Systems.clear();
    for (BaseProbeSet* probeSet : m_ProbeSets)
        probeSet->Release();
    m_ProbeSets.clear();
    if (m_ThreadGroup != nullptr && m_ThreadGroupStarted)
        m_ThreadGroup->DestroyThreads();
}

void BaseUpdateManager::StopWorker()
{
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Worker.joinable())
            return;
        // Stays set for good, which makes later calls of Run execute their command on the calling
        // thread.
        m_Quit = true;
    }
    m_Wake.notify_all();
    // Joined after the lock is given up, because the worker needs the mutex to see the quit flag.
    // It empties the queue before it leaves, so this waits for all commands still queued.
    m_Worker.join();
}

void BaseUpdateManager::Release()
{
    this->~BaseUpdateManager();
    Geo::AlignedFree(this, "BaseUpdateManager");
}

// Returns null when the allocation fails. The block is released by BaseSystem::Release, which uses
// the same allocator.
BaseSystem* BaseUpdateManager::CreateSystem()
{
    void* block = Geo::AlignedMalloc(sizeof(CpuSystem), alignof(CpuSystem), "BaseSystem");
    if (block == nullptr)
        return nullptr;
    struct PlainSystem : CpuSystem
    {
    };
    return new (block) PlainSystem();
}

// Runs a command on the worker, or at once when not threaded or already stopped. Commands run in
// the order they were queued, which is why a light added before an Update is part of its solve.
void BaseUpdateManager::Run(std::function<void()> command)
{
    m_Commands.fetch_add(1);
    bool queued = false;
    if (IsThreaded())
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // Once the worker was stopped, commands run at once.
        if (!m_Quit)
        {
            // The first command starts the worker (it waits for the lock).
            if (!m_Worker.joinable())
                m_Worker = std::thread([this] { WorkerLoop(); });
            m_Queue.push_back(std::move(command));
            queued = true;
        }
    }
    if (!queued)
    {
        // Outside the lock, so that a command run at once may itself call Run without blocking on
        // the mutex.
        command();
        return;
    }
    m_Wake.notify_one();
}

void BaseUpdateManager::WorkerLoop()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Quit || !m_Queue.empty(); });
        // The queue is tested and not the quit flag, so commands queued before the stop still run.
        if (m_Queue.empty())
            break;  // quit with nothing left to run
        std::function<void()> command = std::move(m_Queue.front());
        m_Queue.pop_front();
        // Set while the lock is still held. Otherwise Flush could find the queue empty and nothing
        // running just after the last command was taken out.
        m_Running = true;
        // The command runs unlocked, so other threads can go on queueing during a long solve.
        lock.unlock();
        command();
        lock.lock();
        m_Running = false;
        if (m_Queue.empty())
            m_Idle.notify_all();
    }
    m_Idle.notify_all();
}

// Waits until every queued command has finished. It must not be called from a command on the
// worker: that command itself counts as running, so the wait would not end. Without a worker
// nothing can be pending and it returns at once.
void BaseUpdateManager::Flush()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_Worker.joinable())
        return;
    m_Idle.wait(lock, [this] { return m_Queue.empty() && !m_Running; });
}

void BaseUpdateManager::EnqueueFunction(std::function<void()> function)
{
    Run(std::move(function));
}

// Makes a system from a parsed workspace, or returns null. The system keeps the pointers to the
// workspace and visibility data, so they must outlive it. It takes no part in solves until
// EnqueueAddSystem.
BaseSystem* BaseUpdateManager::AllocateSystem(const InputWorkspace* workspace, const VisibilityData* visibility, s32)
{
    InputWorkspaceView view;
    if (workspace == nullptr || !view.Parse(*workspace))
        return nullptr;
    BaseSystem* system = CreateSystem();
    if (system == nullptr)
        return nullptr;
    system->m_Guid = GuidOf(&workspace->m_SystemId);
    system->m_Workspace = workspace;
    system->m_Visibility = visibility;
    system->m_Input = view;
    // Four floats per point in every array, so point p starts at p * 4 throughout the solve.
    const size_t values = static_cast<size_t>(view.pointCount) * 4;
    system->m_Albedo.assign(values, 0.0f);
    system->m_Emission.assign(values, 0.0f);
    system->m_Radiosity.assign(values, 0.0f);
    system->m_NextRadiosity.assign(values, 0.0f);
    system->m_Irradiance.assign(values, 0.0f);
    system->m_DirectionSum.assign(values, 0.0f);
    system->m_InputLighting.assign(values, 0.0f);
    return system;
}

RadSystemSolutionSpace* BaseUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* const outputs[4], s32)
{
    if (core == nullptr)
        return nullptr;
    // Parses into a temporary first, so that a core that does not parse costs no allocation and
    // leaves the textures untouched.
    RadSystemSolutionSpace probe;
    if (!probe.m_View.Parse(*core, core->m_Header.m_PointCount))
        return nullptr;
    void* block = Geo::AlignedMalloc(sizeof(RadSystemSolutionSpace), alignof(RadSystemSolutionSpace), "RadSystemSolutionSpace");
    if (block == nullptr)
        return nullptr;
    RadSystemSolutionSpace* space = new (block) RadSystemSolutionSpace();
    space->m_Core = core;
    space->m_View = probe.m_View;
    const size_t texels = static_cast<size_t>(space->m_View.outputWidth) * space->m_View.outputHeight;
    space->m_Irradiance.assign(texels * 4, 0.0f);
    space->m_Direction.assign(texels * 4, 0.0f);
    for (int i = 0; i < 4; ++i)
    {
        IGpuTexture* texture = outputs != nullptr ? outputs[i] : nullptr;
        if (texture == nullptr)
            continue;
        // The space takes over the textures: refused ones are released at once and accepted ones
        // in DestroySolutionSpace, so the caller must not release either. When null is returned
        // above, they still belong to the caller.
        IGpuTextureUpdater* updater = texture->GetUpdater();
        if (updater == nullptr || !updater->IsFormatSupported(kTextureFormatRGBA8))
        {
            Geo::PostMessage(Geo::kMessageError, "SetGpuTexture: incompatible texture format");
            texture->Release();
            continue;
        }
        space->m_Outputs[i] = texture;
    }
    return space;
}

// Releases the textures, then the space. Any system that lists the space must drop it, because
// solves read the list without a check.
void BaseUpdateManager::DestroySolutionSpace(RadSystemSolutionSpace* space)
{
    if (space == nullptr)
        return;
    for (IGpuTexture*& texture : space->m_Outputs)
    {
        if (texture != nullptr)
            texture->Release();
        texture = nullptr;
    }
    space->~RadSystemSolutionSpace();
    Geo::AlignedFree(space, "RadSystemSolutionSpace");
}

// positions and output are kept as pointers and must outlive the probe set: output takes 27 floats
// per probe, positions four floats per probe. Null positions are allowed and leave the lights' own
// light out of the result.
BaseProbeSet* BaseUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, s32, const void* positions, s32 shOutputs,
                                                  float* output)
{
    if (core == nullptr || output == nullptr || shOutputs != kSHCoefficients)
        return nullptr;
    RadProbeSetCoreView view;
    if (!view.Parse(*core))
        return nullptr;
    void* block = Geo::AlignedMalloc(sizeof(BaseProbeSet), alignof(BaseProbeSet), "BaseProbeSet");
    if (block == nullptr)
        return nullptr;
    struct PlainProbeSet : BaseProbeSet
    {
    };
    BaseProbeSet* probeSet = new (block) PlainProbeSet();
    probeSet->m_Core = core;
    probeSet->m_View = view;
    probeSet->m_Positions = static_cast<const float*>(positions);
    probeSet->m_Output = output;
    probeSet->m_Solution.assign(static_cast<size_t>(view.probeCount) * 27, 0.0f);
    return probeSet;
}

void BaseUpdateManager::DestroyProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet != nullptr)
        probeSet->Release();
}

bool BaseUpdateManager::EnqueueAddSystem(BaseSystem* system)
{
    if (system == nullptr)
        return false;
    // From here the manager owns the system and frees it when it is removed, replaced or left over
    // at the end.
    Run([this, system] {
        auto at = std::lower_bound(m_Systems.begin(), m_Systems.end(), system->GetGuid(),
                                   [](const BaseSystem* s, const Geo::GeoGuid& key) { return GuidLess(s->GetGuid(), key); });
        if (at != m_Systems.end() && (*at)->GetGuid() == system->GetGuid())
        {
            // The same GUID again: the newer object takes the place.
            BaseSystem* old = *at;
            *at = system;
            for (RadSystemSolutionSpace* space : old->m_SolutionSpaces)
                DestroySolutionSpace(space);
            old->Release();
        }
        else
        {
            m_Systems.insert(at, system);
        }
        // Makes the next solve treat every system as changed and solve the probes again, as the
        // new system may light them.
        m_EnvironmentChangedAll = true;
    });
    return true;
}

// An unknown GUID is ignored. The system leaves the list first, then its spaces are destroyed,
// then the object itself.
void BaseUpdateManager::RemoveSystemNow(const Geo::GeoGuid& guid)
{
    auto found = FindByGuid(m_Systems, guid);
    if (found == m_Systems.end())
        return;
    BaseSystem* system = *found;
    m_Systems.erase(found);
    for (RadSystemSolutionSpace* space : system->m_SolutionSpaces)
        DestroySolutionSpace(space);
    system->m_SolutionSpaces.clear();
    system->Release();
}

void BaseUpdateManager::EnqueueRemoveSystem(const RemoveInfo& info)
{
    Run([this, info] { RemoveSystemNow(info.m_Guid); });
}

void BaseUpdateManager::EnqueueReleaseSolutionSpaces(const std::vector<RadSystemSolutionSpace*>& spaces)
{
    Run([this, spaces] {
        for (RadSystemSolutionSpace* space : spaces)
        {
            if (space == nullptr)
                continue;
            for (BaseSystem* system : m_Systems)
            {
                // The space is taken out of every system's list before it is destroyed. A system
                // left without a space is passed over by Solve, but keeps its changed flag for
                // when it gets one.
                auto& list = system->m_SolutionSpaces;
                list.erase(std::remove(list.begin(), list.end(), space), list.end());
            }
            DestroySolutionSpace(space);
        }
    });
}

bool BaseUpdateManager::EnqueueAddProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return false;
    // Keeps the list sorted as for systems. A probe set with the same GUID is released and the new
    // one takes its place.
    Run([this, probeSet] {
        auto at = std::lower_bound(m_ProbeSets.begin(), m_ProbeSets.end(), probeSet->GetGuid(),
                                   [](const BaseProbeSet* p, const Geo::GeoGuid& key) { return GuidLess(p->GetGuid(), key); });
        if (at != m_ProbeSets.end() && (*at)->GetGuid() == probeSet->GetGuid())
        {
            (*at)->Release();
            *at = probeSet;
        }
        else
        {
            m_ProbeSets.insert(at, probeSet);
        }
        m_EnvironmentChangedAll = true;
    });
    return true;
}

void BaseUpdateManager::RemoveProbeSetNow(const Geo::GeoGuid& guid)
{
    auto found = FindByGuid(m_ProbeSets, guid);
    if (found == m_ProbeSets.end())
        return;
    BaseProbeSet* probeSet = *found;
    m_ProbeSets.erase(found);
    probeSet->Release();
}

void BaseUpdateManager::EnqueueRemoveProbeSet(const RemoveInfo& info)
{
    Run([this, info] { RemoveProbeSetNow(info.m_Guid); });
}

void BaseUpdateManager::EnqueueSetSystemEnvironmentGuid(const Geo::GeoGuid& system, const Geo::GeoGuid& environment)
{
    Run([this, system, environment] {
        auto found = FindByGuid(m_Systems, system);
        if (found != m_Systems.end())
            (*found)->SetSystemEnvironmentGuid(environment);
    });
}

void BaseUpdateManager::EnqueueSetProbeSetEnvironmentGuid(const Geo::GeoGuid& probeSet, const Geo::GeoGuid& environment)
{
    Run([this, probeSet, environment] {
        auto found = FindByGuid(m_ProbeSets, probeSet);
        if (found != m_ProbeSets.end())
            (*found)->SetProbeSetEnvironmentGuid(environment);
    });
}

void BaseUpdateManager::EnqueueSetSystemAlbedo(const Geo::GeoGuid& system, const SystemAlbedoData& data)
{
    // The command carries the pointers in data and not the values, so both buffers must stay alive
    // until it has run.
    Run([this, system, data] {
        auto found = FindByGuid(m_Systems, system);
        if (found != m_Systems.end())
            (*found)->SetAlbedoData(data);
    });
}

void BaseUpdateManager::EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    Run([this, properties] {
        m_WorkerProperties = properties;
        // Bounce scale, output scale and threshold all enter the solve, so converged systems have
        // to run again.
        m_EnvironmentChangedAll = true;
    });
}

void BaseUpdateManager::EnqueueSetUpdateCounters(s32 value)
{
    Run([this, value] {
        for (BaseSystem* system : m_Systems)
        {
            system->m_UpdateCounter = value;
            // A negative value forces a new solve. Solve then turns the counter to 0 and counts up
            // from there, so -1 leads to 0, 1, 2.
            if (value < 0)
                system->m_InputsChanged = true;
        }
        if (value < 0)
            m_EnvironmentChangedAll = true;
    });
}

void BaseUpdateManager::EnqueueUpdateEnvironment(const UpdateEnvironmentInfo& info)
{
    // The cube is the host's and may change after this returns: it is
    // projected now, the coefficients travel with the command.
    std::vector<float> sh(27);
    // Without cube data this gives all zeros, so the sky goes dark instead of keeping the old
    // light.
    ProjectCubeToSH9(info.m_Data, info.m_Resolution, sh.data());
    Run([this, sh] {
        std::memcpy(m_EnvironmentSH, sh.data(), sizeof(m_EnvironmentSH));
        m_EnvironmentChangedAll = true;
    });
}

void BaseUpdateManager::EnqueueEnvironmentWithoutData(const Geo::GeoGuid&)
{
    Run([this] {
        std::memset(m_EnvironmentSH, 0, sizeof(m_EnvironmentSH));
        m_EnvironmentChangedAll = true;
    });
}

void BaseUpdateManager::EnqueueMarkAllInputsChanged()
{
    Run([this] {
        for (BaseSystem* system : m_Systems)
        {
            system->m_EnvironmentChanged = true;
            system->m_InputsChanged = true;
        }
        m_EnvironmentChangedAll = true;
    });
}

void BaseUpdateManager::EnqueueRemoveLight(const Geo::GeoGuid& guid)
{
    Run([this, guid] {
        auto found = std::lower_bound(m_Lights.begin(), m_Lights.end(), guid,
                                      [](const LightRecord& l, const Geo::GeoGuid& key) { return GuidLess(l.m_Guid, key); });
        if (found != m_Lights.end() && found->m_Guid == guid)
        {
            m_Lights.erase(found);
            // Set only when a light was removed; an unknown GUID costs no new solve.
            m_EnvironmentChangedAll = true;
        }
    });
}

void BaseUpdateManager::EnqueueUpdateLight(const LightRecord& light)
{
    LightRecord record = light;
    // The spot cone's half-angle cosines, kept in the unused w components.
    if (record.m_Kind == kLightSpot)
    {
        // The record's angles span the whole cone, so they are halved. Working the cosines out
        // once here spares doing it for each point and light.
        record.m_Position[3] = static_cast<float>(PortableCos(0.5 * static_cast<double>(record.m_OuterAngle)));
        record.m_Direction[3] = static_cast<float>(PortableCos(0.5 * static_cast<double>(record.m_InnerAngle)));
    }
    Run([this, record] {
        auto at = std::lower_bound(m_Lights.begin(), m_Lights.end(), record.m_Guid,
                                   [](const LightRecord& l, const Geo::GeoGuid& key) { return GuidLess(l.m_Guid, key); });
        if (at != m_Lights.end() && at->m_Guid == record.m_Guid)
            *at = record;
        else
            m_Lights.insert(at, record);
        m_EnvironmentChangedAll = true;
    });
}

// Waits for the queue first, so the count includes every change already queued by this thread. The
// list is then read without a lock, so no other thread may queue changes meanwhile.
size_t BaseUpdateManager::GetSystemCount()
{
    Flush();
    return m_Systems.size();
}

size_t BaseUpdateManager::GetProbeSetCount()
{
    Flush();
    return m_ProbeSets.size();
}

size_t BaseUpdateManager::GetLightCount()
{
    Flush();
    return m_Lights.size();
}

std::vector<float> BaseUpdateManager::GetEnvironmentSH()
{
    Flush();
    return std::vector<float>(m_EnvironmentSH, m_EnvironmentSH + 27);
}

// The pointer lasts until a later command removes or replaces the system.
BaseSystem* BaseUpdateManager::FindSystem(const Geo::GeoGuid& guid)
{
    Flush();
    auto found = FindByGuid(m_Systems, guid);
    return found == m_Systems.end() ? nullptr : *found;
}

// Called once per frame by the host. While the manager is busy it does nothing at all, so the
// textures and probes keep the last result.
void BaseUpdateManager::Update()
{
    if (IsBusy())
        return;
    // The worker is idle between solves only after its queue ran dry; the
    // commit must not meet a command that changes the lists.
    Flush();
    for (BaseSystem* system : m_Systems)
        system->CommitOutput();
    for (BaseProbeSet* probeSet : m_ProbeSets)
    {
        if (!probeSet->m_PendingOutput)
            continue;
        probeSet->m_PendingOutput = false;
        // m_Solution holds 27 floats per probe, and the host's array must be at least that large.
        // The changed flag is raised after the copy, so whoever sees it finds the new values.
        std::memcpy(probeSet->m_Output, probeSet->m_Solution.data(), probeSet->m_Solution.size() * sizeof(float));
        probeSet->m_OutputChanged.store(true);
    }
    // Set before the command is queued. Set afterwards, it could overwrite the false written by a
    // solve that had already ended and stay true.
    m_SolveRequested.store(true);
    Run([this] {
        {
            std::unique_lock<std::mutex> lock(m_HoldMutex);
            // Waits on a mutex of its own, so commands can still be queued while a solve is held
            // back.
            m_HoldEnded.wait(lock, [this] { return !m_Hold; });
        }
        Solve();
        m_SolveRequested.store(false);
    });
}

// While held, a queued solve waits inside its command, so Flush and every call that uses it wait
// too. The hold must then be ended from a thread that is not itself waiting.
void BaseUpdateManager::HoldSolves(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(m_HoldMutex);
        m_Hold = hold;
    }
    m_HoldEnded.notify_all();
}

// The atomic counter gives each caller a different task: with three tasks, the fourth call gets
// index 3 and ends its thread's loop. Tasks write separate ranges, so the results need no lock.
bool BaseUpdateManager::ExecuteNextTask(s32)
{
    const size_t index = m_NextTask.fetch_add(1);
    if (index >= m_Tasks.size())
        return false;
    const Task& task = m_Tasks[index];
    if (task.kind == 0)
    {
        BaseSystem& system = *static_cast<BaseSystem*>(task.object);
        for (u32 p = task.begin; p < task.end; ++p)
            SolvePoint(system, p);
    }
    else if (task.kind == 1)
    {
        BaseSystem& system = *static_cast<BaseSystem*>(task.object);
        RadSystemSolutionSpace& space = *system.m_SolutionSpaces[0];
        for (u32 t = task.begin; t < task.end; ++t)
            SolveTexel(system, space, t);
    }
    else
    {
        BaseProbeSet& probeSet = *static_cast<BaseProbeSet*>(task.object);
        for (u32 p = task.begin; p < task.end; ++p)
            SolveProbe(probeSet, p);
    }
    return true;
}

// Runs all of m_Tasks and returns when they are done, which lets Solve rebuild the list for its
// next phase. The count only serves to skip an empty list; the threads take their limit from
// m_Tasks.
void BaseUpdateManager::RunTasks(size_t taskCount)
{
    if (taskCount == 0)
        return;
    // Reset before any thread starts, or the tasks would be passed over as already taken.
    m_NextTask.store(0);
    const s32 threads = m_ThreadGroup != nullptr ? m_ThreadGroup->GetNumThreads() : 0;
    // Without a thread group the calling thread works through the whole list itself.
    if (threads <= 0)
    {
        TaskRecord record = {this, nullptr, 0};
        RunTaskRecord(record);
        return;
    }
    // Solves run on one thread at a time (the worker's, or the caller's at
    // once): the group's threads start with the first solve that has tasks.
    if (!m_ThreadGroupStarted)
    {
        m_ThreadGroup->CreateThreads();
        m_ThreadGroupStarted = true;
    }
    std::vector<TaskRecord> records(static_cast<size_t>(threads));
    for (s32 i = 0; i < threads; ++i)
        records[static_cast<size_t>(i)] = TaskRecord{this, nullptr, i};
    m_ThreadGroup->ExecuteTaskList(records.data());
}

// Computes one point's irradiance and next radiosity. It reads m_Radiosity, which holds the last
// pass, and writes m_NextRadiosity, so the order in which points are solved does not matter.
void BaseUpdateManager::SolvePoint(BaseSystem& system, u32 p)
{
    const InputPoint& point = system.m_Input.points[p];
    const float* n = point.normal;
    float direct[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    for (const LightRecord& light : m_Lights)
    {
        float toLight[3];
        float attenuation = 0.0f;
        if (!LightAt(light, point.position, toLight, attenuation))
            continue;
        const float cosine = n[0] * toLight[0] + n[1] * toLight[1] + n[2] * toLight[2];
        if (cosine <= 0.0f)
            continue;
        const float amount = cosine * attenuation;
        for (int c = 0; c < 3; ++c)
            direct[c] += light.m_Colour[c] * amount;
        // The direction is weighted by the light's luminance at the point, so its length can later
        // be compared with the total luminance.
        const float weight = Luminance(light.m_Colour) * amount;
        for (int a = 0; a < 3; ++a)
            direction[a] += toLight[a] * weight;
    }
    // Every system sees the one environment.
    float sky[3] = {0, 0, 0};
    const float* transfer = system.m_Input.skyTransfer + static_cast<size_t>(p) * kSHCoefficients;
    for (int c = 0; c < 3; ++c)
    {
        float sum = 0.0f;
        for (int k = 0; k < kSHCoefficients; ++k)
            sum += m_EnvironmentSH[c * 9 + k] * transfer[k];
        // A sky described by few coefficients can come out negative in places, and negative light
        // must not enter the sums.
        sky[c] = sum > 0.0f ? sum : 0.0f;
    }
    // The sky's dominant direction: the luminance of its band-1
    // coefficients (y, z, x), weighted by what the point receives of it.
    const float skyWeight = Luminance(sky);
    const float luminanceOf[3] = {0.2126f, 0.7152f, 0.0722f};
    float band1[3] = {0, 0, 0};  // x, y, z
    for (int c = 0; c < 3; ++c)
    {
        band1[0] += luminanceOf[c] * m_EnvironmentSH[c * 9 + 3];
        band1[1] += luminanceOf[c] * m_EnvironmentSH[c * 9 + 1];
        band1[2] += luminanceOf[c] * m_EnvironmentSH[c * 9 + 2];
    }
    const float band1Length = std::sqrt(band1[0] * band1[0] + band1[1] * band1[1] + band1[2] * band1[2]);
    if (band1Length > 0.0f)
    {
        for (int a = 0; a < 3; ++a)
            direction[a] += band1[a] / band1Length * skyWeight;
    }
    float gather[3] = {0, 0, 0};
    const WeightListView* factors = system.m_SolutionSpaces.empty() ? nullptr : &system.m_SolutionSpaces[0]->m_View.formFactors;
    if (factors != nullptr && factors->entries != nullptr)
    {
        for (u32 e = factors->RowBegin(p); e < factors->RowEnd(p); ++e)
        {
            const WeightEntry& entry = factors->entries[e];
            // entry.index is the sending point. Each pass carries light one bounce further, so
            // several solves are needed before far points settle.
            const float* b = &system.m_Radiosity[static_cast<size_t>(entry.index) * 4];
            for (int c = 0; c < 3; ++c)
                gather[c] += entry.weight * b[c];
        }
    }
    const float bounce = m_WorkerProperties.m_BounceScale;
    float* irradiance = &system.m_Irradiance[static_cast<size_t>(p) * 4];
    float* next = &system.m_NextRadiosity[static_cast<size_t>(p) * 4];
    float* lit = &system.m_InputLighting[static_cast<size_t>(p) * 4];
    const float* albedo = &system.m_Albedo[static_cast<size_t>(p) * 4];
    const float* emission = &system.m_Emission[static_cast<size_t>(p) * 4];
    for (int c = 0; c < 3; ++c)
    {
        // Example: direct 1, sky 0.2, gather 0.4 and bounce scale 1 give irradiance 1.6. With
        // albedo 0.5 and no emission, the next radiosity is 0.8, while the input lighting counts
        // the direct part alone and is 0.5.
        irradiance[c] = direct[c] + sky[c] + bounce * gather[c];
        next[c] = emission[c] + albedo[c] * irradiance[c];
        lit[c] = emission[c] + albedo[c] * direct[c];
    }
    irradiance[3] = 1.0f;
    next[3] = 1.0f;
    lit[3] = 1.0f;
    float* sum = &system.m_DirectionSum[static_cast<size_t>(p) * 4];
    sum[0] = direction[0];
    sum[1] = direction[1];
    sum[2] = direction[2];
    sum[3] = Luminance(irradiance);
}

// Blends the points' results into one texel. It runs after all points are solved, as its weights
// may refer to any point of the system.
void BaseUpdateManager::SolveTexel(BaseSystem& system, RadSystemSolutionSpace& space, u32 t)
{
    const WeightListView& weights = space.m_View.texelWeights;
    float irradiance[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    float total = 0.0f;
    float luminance = 0.0f;
    for (u32 e = weights.RowBegin(t); e < weights.RowEnd(t); ++e)
    {
        const WeightEntry& entry = weights.entries[e];
        const float* e_p = &system.m_Irradiance[static_cast<size_t>(entry.index) * 4];
        const float* d_p = &system.m_DirectionSum[static_cast<size_t>(entry.index) * 4];
        for (int c = 0; c < 3; ++c)
        {
            irradiance[c] += entry.weight * e_p[c];
            direction[c] += entry.weight * d_p[c];
        }
        luminance += entry.weight * d_p[3];
        total += entry.weight;
    }
    const float scale = m_WorkerProperties.m_IndirectOutputScale;
    float* out = &space.m_Irradiance[static_cast<size_t>(t) * 4];
    // The output scale changes only what is shown. It does not enter the radiosity, so it has no
    // effect on the bounces.
    for (int c = 0; c < 3; ++c)
        out[c] = irradiance[c] * scale;
    out[3] = total;
    float* dir = &space.m_Direction[static_cast<size_t>(t) * 4];
    const float length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    if (length > 0.0f)
    {
        for (int a = 0; a < 3; ++a)
            dir[a] = direction[a] / length;
        // How much of the light comes from that one direction.
        dir[3] = luminance > 0.0f ? std::min(1.0f, length / luminance) : 0.0f;
    }
    else
    {
        dir[0] = dir[1] = dir[2] = 0.0f;
        dir[3] = 0.0f;
    }
}

// Fills 27 values for one probe, nine per colour, from three sources: the sky, the points it sees
// and the lights themselves. The first step overwrites the old values and the other two add to
// them.
void BaseUpdateManager::SolveProbe(BaseProbeSet& probeSet, u32 probe)
{
    const RadProbeSetCoreView& view = probeSet.m_View;
    float* out = &probeSet.m_Solution[static_cast<size_t>(probe) * 27];
    // A 9 by 9 matrix per probe turns the sky's coefficients into those that reach the probe. An
    // identity matrix would pass the sky through unchanged.
    const float* matrix = view.skyTransfer + static_cast<size_t>(probe) * 81;
    for (int c = 0; c < 3; ++c)
    {
        for (int m = 0; m < 9; ++m)
        {
            float sum = 0.0f;
            for (int k = 0; k < 9; ++k)
                sum += matrix[m * 9 + k] * m_EnvironmentSH[c * 9 + k];
            out[c * 9 + m] = sum;
        }
    }
    // The points the probe sees, in the system the core names.
    const Geo::GeoGuid systemGuid = GuidOf(&probeSet.m_Core->m_Header.m_SystemId);
    // Searched directly and not with FindSystem, whose Flush would wait for the very command this
    // runs in. If the system is not loaded, the probe gets only sky and lights.
    auto found = std::lower_bound(m_Systems.begin(), m_Systems.end(), systemGuid,
                                  [](const BaseSystem* s, const Geo::GeoGuid& key) { return GuidLess(s->GetGuid(), key); });
    if (found != m_Systems.end() && (*found)->GetGuid() == systemGuid)
    {
        const BaseSystem& system = **found;
        const u32 points = system.m_Input.pointCount;
        for (u32 e = view.entryOffsets[probe]; e < view.entryOffsets[probe + 1]; ++e)
        {
            const ProbeEntry& entry = view.entries[e];
            if (entry.point >= points)
                continue;  // another system's layout: nothing of it is read
            // The arrays have been swapped by now, so this is the radiosity of the current pass.
            const float* b = &system.m_Radiosity[static_cast<size_t>(entry.point) * 4];
            for (int c = 0; c < 3; ++c)
            {
                for (int m = 0; m < 9; ++m)
                    out[c * 9 + m] += entry.sh[m] * b[c];
            }
        }
    }
    // The lights' own radiance at the probe.
    if (probeSet.m_Positions != nullptr)
    {
        const float* position = probeSet.m_Positions + static_cast<size_t>(probe) * 4;
        for (const LightRecord& light : m_Lights)
        {
            float toLight[3];
            float attenuation = 0.0f;
            if (!LightAt(light, position, toLight, attenuation))
                continue;
            // Taken as light from a single direction, so it adds the basis at that direction times
            // the colour. There is no surface normal and so no cosine.
            float basis[9];
            EvaluateSH9(toLight, basis);
            for (int c = 0; c < 3; ++c)
            {
                for (int m = 0; m < 9; ++m)
                    out[c * 9 + m] += light.m_Colour[c] * attenuation * basis[m];
            }
        }
    }
}

// Runs one pass over everything that changed or has not settled. The phases must follow each
// other, since texels and probes read what the points have just produced.
void BaseUpdateManager::Solve()
{
    // Phase 1: each point of each system that needs it, from the previous
    // radiosity.
    m_Tasks.clear();
    std::vector<BaseSystem*> solving;
    for (BaseSystem* system : m_Systems)
    {
        if (m_EnvironmentChangedAll)
            system->m_InputsChanged = true;
        system->m_Solved = false;
        // A settled system costs nothing until an input changes. One without a solution space is
        // passed over below with its changed flag still set.
        if (system->m_Converged && !system->m_InputsChanged)
            continue;
        if (system->m_SolutionSpaces.empty())
            continue;
        solving.push_back(system);
        // Ranges are half open: 150 points give 0-64, 64-128 and 128-150.
        for (u32 begin = 0; begin < system->m_Input.pointCount; begin += kPointsPerTask)
            m_Tasks.push_back(Task{0, system, begin, std::min<u32>(system->m_Input.pointCount, begin + kPointsPerTask)});
    }
    RunTasks(m_Tasks.size());
    // The setting counts in thousandths, so 5 stops a system once no value moves by more than
    // 0.005.
    const float threshold = m_WorkerProperties.m_TemporalCoherenceThreshold * 1e-3f;
    for (BaseSystem* system : solving)
    {
        float largest = 0.0f;
        for (size_t i = 0; i < system->m_Radiosity.size(); ++i)
            largest = std::max(largest, std::fabs(system->m_NextRadiosity[i] - system->m_Radiosity[i]));
        system->m_Radiosity.swap(system->m_NextRadiosity);
        // A pass that took in new inputs does not count as settled, however small its change, so a
        // system runs at least once more after each change.
        system->m_Converged = !system->m_InputsChanged && largest <= threshold;
        system->m_InputsChanged = false;
        system->m_EnvironmentChanged = false;
        system->m_UpdateCounter = system->m_UpdateCounter < 0 ? 0 : system->m_UpdateCounter + 1;
        system->m_Solved = true;
    }
    // Phase 2: the output texels of the systems solved, and every probe.
    m_Tasks.clear();
    for (BaseSystem* system : solving)
    {
        const u32 texels = static_cast<u32>(system->m_SolutionSpaces[0]->m_View.outputWidth *
                                            system->m_SolutionSpaces[0]->m_View.outputHeight);
        // A 100 by 10 output makes four tasks, the last from 768 to 1000.
        for (u32 begin = 0; begin < texels; begin += kTexelsPerTask)
            m_Tasks.push_back(Task{1, system, begin, std::min<u32>(texels, begin + kTexelsPerTask)});
    }
    // Probes draw on the sky, the lights and the radiosity. When none of these moved, their last
    // result still holds and the work is skipped.
    const bool probesChange = !solving.empty() || m_EnvironmentChangedAll;
    if (probesChange)
    {
        for (BaseProbeSet* probeSet : m_ProbeSets)
        {
            for (u32 begin = 0; begin < probeSet->m_View.probeCount; begin += kProbesPerTask)
                m_Tasks.push_back(Task{2, probeSet, begin, std::min<u32>(probeSet->m_View.probeCount, begin + kProbesPerTask)});
        }
    }
    RunTasks(m_Tasks.size());
    m_Tasks.clear();
    for (BaseSystem* system : solving)
        system->m_SolutionSpaces[0]->m_PendingOutput = true;
    if (probesChange)
    {
        for (BaseProbeSet* probeSet : m_ProbeSets)
            probeSet->m_PendingOutput = true;
    }
    // Cleared last, because both phases read it. Changes queued during the solve are commands of
    // their own and set it again afterwards.
    m_EnvironmentChangedAll = false;
    m_Solves.fetch_add(1);
}
}  // namespace Enlighten
