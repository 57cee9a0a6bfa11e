/*
 * Turns script calls on a mesh into Mesh operations. Channels and submesh numbers arrive as raw
 * 32-bit integers. A channel is range-checked before it is cast to the engine's enum, and array
 * getters empty their output before any check. Calls that read or write channel arrays or
 * triangles also pass a readability gate, which logs against the mesh's instance ID when it
 * refuses. Counts, bounds assignment, Clear and HasChannel skip that gate.
 */
#include "Runtime/Meshes/MeshScriptBindings.h"

#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// The lower bound also turns away kShaderChannelNone, which is negative, so a value that passes
// can be cast to ShaderChannel.
bool IsChannel(int32_t channel)
{
    return channel >= 0 && channel < kShaderChannelCount;
}

// Call only with a channel that passed IsChannel, because the refusal message looks up the
// channel's name. The setter relies on the short circuit of || for this order.
bool CanAccessChannel(const Mesh& self, int32_t channel)
{
    if (self.IsReadable())
        return true;
    LogFormat(kLogModeError, self.GetInstanceID(), "Not allowed to access %s on mesh '%s'",
              GetShaderChannelName(static_cast<ShaderChannel>(channel)), self.GetName());
    return false;
}

bool CanAccessIndices(const Mesh& self)
{
    if (self.IsReadable())
        return true;
    LogFormat(kLogModeError, self.GetInstanceID(), "Not allowed to access triangles/indices on mesh '%s'", self.GetName());
    return false;
}

bool IsByteColorFormat(int32_t format)
{
    return format == static_cast<int32_t>(VertexChannelFormat::Color);
}
}  // namespace

namespace MeshBindings
{
// Reset runs before AwakeFromLoad, so the mesh is awoken with its default state already in place.
// When creation fails, null is returned and neither step runs.
Mesh* InternalCreate()
{
    Mesh* mesh = static_cast<Mesh*>(
        ClassRegistry::CreateObject(CLASS_Mesh, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->AwakeFromLoad(kAwakeFromLoadClone);
    return mesh;
}

void Clear(Mesh& self, bool keepVertexLayout)
{
    self.Clear(keepVertexLayout);
}

bool GetCanAccess(const Mesh& self)
{
    return self.IsReadable();
}

int32_t GetVertexCount(const Mesh& self)
{
    return static_cast<int32_t>(self.GetVertexCount());
}

// The element type of values follows from the channel, so the caller's array must match it: format
// matters only for colours and dimension only for uv sets. Positions are read as Vector3f whatever
// dimension says.
void SetArrayForChannelImpl(Mesh& self, int32_t channel, int32_t format, int32_t dimension, const void* values,
                            int32_t count)
{
    if (!IsChannel(channel) || !CanAccessChannel(self, channel))
        return;
    // A negative count becomes 0; cast directly, -1 would turn into 4294967295 elements.
    const uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 0;
    switch (channel)
    {
        case kShaderChannelVertex:
            self.SetVertices(static_cast<const Vector3f*>(values), n);
            break;
        case kShaderChannelNormal:
            self.SetNormals(static_cast<const Vector3f*>(values), n);
            break;
        case kShaderChannelColor:
            if (IsByteColorFormat(format))
                self.SetColors32(static_cast<const ColorRGBA32*>(values), n);
            else
                self.SetColors(static_cast<const ColorRGBAf*>(values), n);
            break;
        case kShaderChannelTangent:
            self.SetTangents(static_cast<const Vector4f*>(values), n);
            break;
        // The uv set is the distance from the first uv channel: kShaderChannelTexCoord1 gives set
        // 1.
        default:
            if (dimension >= 2 && dimension <= 4)
                self.SetUVs(channel - kShaderChannelTexCoord0, static_cast<const float*>(values), dimension, n);
            break;
    }
}

// The result tells null from empty: false stands for null, while true with an empty array is what
// a refused read gives. The dimension is tested before readability, so a bad dimension returns
// false without logging.
bool GetAllocArrayFromChannelImpl(const Mesh& self, int32_t channel, int32_t format, int32_t dimension,
                                  dynamic_array<uint8_t>& out)
{
    out.clear();
    if (!IsChannel(channel))
        return false;
    const bool color = channel == kShaderChannelColor;
    if (!color && (dimension < 2 || dimension > 4))
        return false;
    if (!CanAccessChannel(self, channel))
        return true;
    const uint32_t vertexCount = self.GetVertexCount();
    // With 3 vertices, byte colours take 3 * 4 = 12 bytes, float colours 3 * 16 = 48 and float
    // pairs 3 * 8 = 24.
    const size_t elementSize = color ? (IsByteColorFormat(format) ? sizeof(ColorRGBA32) : sizeof(ColorRGBAf))
                                     : sizeof(float) * static_cast<size_t>(dimension);
    // The zero fill is itself the answer for an absent channel, which returns before any
    // extraction. The size is compared afterwards so that extraction never writes into a buffer
    // shorter than it needs.
    out.resize_initialized(static_cast<size_t>(vertexCount) * elementSize, 0);
    if (out.size() != static_cast<size_t>(vertexCount) * elementSize)
        return false;
    if (!self.HasChannel(static_cast<ShaderChannel>(channel)))
        return true;
    if (color && IsByteColorFormat(format))
        self.ExtractColorArray32(reinterpret_cast<ColorRGBA32*>(out.data()));
    else if (color)
        self.ExtractColorArray(reinterpret_cast<ColorRGBAf*>(out.data()));
    else
        self.ExtractChannelFloats(static_cast<ShaderChannel>(channel), reinterpret_cast<float*>(out.data()), dimension);
    return true;
}

bool HasChannel(const Mesh& self, int32_t channel)
{
    return channel != kShaderChannelNone && IsChannel(channel) && self.HasChannel(static_cast<ShaderChannel>(channel));
}

void GetIndicesImpl(const Mesh& self, int32_t submesh, dynamic_array<uint32_t>& out)
{
    out.clear();
    if (!CanAccessIndices(self))
        return;
    // The sign is tested before the unsigned cast. Here -1 is out of bounds, unlike in
    // GetTrianglesImpl.
    if (submesh < 0 || static_cast<uint32_t>(submesh) >= self.GetSubMeshCount())
    {
        LogFormat(kLogModeError, self.GetInstanceID(), "Failed getting indices. Submesh index is out of bounds.");
        return;
    }
    self.GetIndices(out, submesh);
}

void GetTrianglesImpl(const Mesh& self, int32_t submesh, dynamic_array<uint32_t>& out)
{
    out.clear();
    if (!CanAccessIndices(self))
        return;
    // Only -1 means the whole mesh; -2 falls through to the range check and is logged.
    if (submesh == -1)
    {
        self.GetTriangles(out);
        return;
    }
    if (submesh < 0 || static_cast<uint32_t>(submesh) >= self.GetSubMeshCount())
    {
        LogFormat(kLogModeError, self.GetInstanceID(), "Failed getting triangles. Submesh index is out of bounds.");
        return;
    }
    self.AppendTriangles(out, submesh);
}

void SetTrianglesImpl(Mesh& self, int32_t submesh, const int32_t* values, int32_t count, bool calculateBounds)
{
    if (!CanAccessIndices(self))
        return;
    // This comes after the readability gate, so a refused call leaves the submesh count as it was.
    if (submesh == -1)
    {
        self.SetSubMeshCount(1, true);
        submesh = 0;
    }
    const uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 0;
    // A negative index keeps its bits, so -1 arrives as 4294967295 and fails the mesh's own check
    // against the vertex count.
    self.SetTriangles(reinterpret_cast<const uint32_t*>(values), n, submesh, calculateBounds);
}

void SetBounds(Mesh& self, const AABB& bounds)
{
    self.SetBounds(bounds);
}

void RecalculateBounds(Mesh& self)
{
    if (self.IsReadable())
        self.RecalculateBounds();
    else
        LogFormat(kLogModeError, self.GetInstanceID(), "Not allowed to call RecalculateBounds() on mesh '%s'", self.GetName());
}

void RecalculateNormals(Mesh& self)
{
    if (self.IsReadable())
        self.RecalculateNormals();
    else
        LogFormat(kLogModeError, self.GetInstanceID(), "Not allowed to call RecalculateNormals() on mesh '%s'", self.GetName());
}

int32_t GetSubMeshCount(const Mesh& self)
{
    return static_cast<int32_t>(self.GetSubMeshCount());
}

void SetSubMeshCount(Mesh& self, int32_t count)
{
    // Refused rather than clamped to 0, so the mesh keeps its present submeshes.
    if (count < 0)
    {
        LogFormat(kLogModeError, self.GetInstanceID(), "subMeshCount can't be set to negative value");
        return;
    }
    self.SetSubMeshCount(static_cast<uint32_t>(count), true);
}

// A refusal is silent here, unlike in the recalculation calls.
void MarkDynamic(Mesh& self)
{
    if (self.IsReadable())
        self.MarkDynamic();
}
}  // namespace MeshBindings
