/*
 * Records rendering commands into a flat byte stream and replays that stream at camera events.
 * CommandBufferRecorder appends the records; RenderingCommandBuffer::Prepare walks them first,
 * writing pointers for the instance IDs back into the same records, taking temporary textures and
 * filling render nodes. Execute then walks the same bytes and drives the device. The walks share
 * ReadRecord, so its length table and the recorder's offsets must agree. CommandBufferEventLists
 * holds counted buffers per event, and RunCameraCommandBuffers prepares a whole event before
 * executing it. ReleaseTemporaries gives back the textures and material data that Prepare took.
 */
#include "Runtime/Camera/RenderLoops/RenderingCommandBuffer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/RenderNodeQueue.h"
#include "Runtime/Camera/GUITexture/GraphicsBlit.h"
#include "Runtime/Camera/RenderLoops/CameraRender.h"
#include "Runtime/Camera/RenderLoops/CameraRenderLoop.h"
#include "Runtime/Camera/TempRenderTexturePool.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SharedMaterialData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/Renderer/BaseRenderer.h"
#include "Runtime/Meshes/Renderer/Renderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// SetShadowSampling acts only on a texture whose colour format equals this value; for another
// format Execute skips the command without a message.
const int kShadowMapFormat = 3;

// --- Stream access -------------------------------------------------------

size_t Align4(size_t value)
{
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: 9 becomes 12, and 12
    // stays 12.
    return (value + 3) & ~size_t(3);
}
size_t Align8(size_t value)
{
    // Applied to the offset just past the 4-byte kind. A record starting at 8 gets its payload at
    // 16 after 4 bytes of padding; one starting at 12 also gets 16, with no padding.
    return (value + 7) & ~size_t(7);
}

// Goes through memcpy because payloads of the unaligned kinds sit on 4-byte offsets only, where a
// cast pointer could be misaligned for T. T must be trivially copyable. There is no range check
// here: ReadRecord has to have accepted the record first.
template <typename T>
T Read(const uint8_t* bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof(T));
    return value;
}

// Overwrites bytes that already exist and does not grow the stream. Prepare relies on this to fill
// the slots the recorder left zeroed.
template <typename T>
void Write(uint8_t* bytes, size_t offset, const T& value)
{
    std::memcpy(bytes + offset, &value, sizeof(T));
}

// The 12 bytes are an instance ID, a built-in type and a name ID, in that order. The depth target
// of SetMultipleRenderTargets shows it: stored whole at 100, it is read back field by field at
// 100, 104 and 108.
RenderTargetRef ReadRef(const uint8_t* bytes, size_t offset)
{
    RenderTargetRef ref;
    std::memcpy(&ref, bytes + offset, sizeof(ref));
    return ref;
}

// Must give the same answer as the aligned argument the recorder passes to BeginRecord for that
// kind; otherwise the reader can look for the payload 4 bytes away from where it was written. The
// listed kinds hold neither pointers nor 64-bit values. The valid kinds left to the default hold a
// pointer slot or, for the native event, a 64-bit ID.
bool IsAlignedKind(int32_t kind)
{
    switch (kind)
    {
        case kRenderCommandClear:
        case kRenderCommandNoOpWithOperand:
        case kRenderCommandSetFloat:
        case kRenderCommandSetVector:
        case kRenderCommandSetMatrix:
        case kRenderCommandSetFloatArray:
        case kRenderCommandSetVectorArray:
        case kRenderCommandSetMatrixArray:
            return false;
        default:
            return true;
    }
}

// One record of the stream: where it starts, its payload, and where the
// next record's search begins; the property block of kinds 1-3.
struct Record
{
    // kRenderCommandNone when too few bytes were left to read a kind; WalkError then prints that
    // value.
    int32_t kind;
    size_t start;
    // The field offsets used by the recorder and by the walks count from here, not from start.
    size_t payload;
    size_t end;
    // Both block fields are 0 for a record without a property block. Execute tests blockSize to
    // decide whether there is one.
    size_t blockStart;
    size_t blockSize;
};

// The record at the cursor; false (kind set when it could be read) when the
// stream ends there or the record would pass the used size.
bool ReadRecord(const uint8_t* bytes, size_t size, size_t cursor, Record& out)
{
    out.kind = kRenderCommandNone;
    out.start = Align4(cursor);
    out.blockStart = 0;
    out.blockSize = 0;
    // With a size of 10 and a cursor of 8, 12 > 10 reports the end instead of reading past the
    // stream.
    if (out.start + 4 > size)
        return false;
    out.kind = Read<int32_t>(bytes, out.start);
    // kRenderCommandNone doubles as the upper bound of the valid kinds, so a kind at or past it
    // stops the walk.
    if (out.kind < 0 || out.kind >= kRenderCommandNone)
        return false;
    out.payload = IsAlignedKind(out.kind) ? Align8(out.start + 4) : out.start + 4;
    size_t length = 0;
    size_t blockSizeOffset = 0;
    // The lengths include the slots Prepare fills, not just the recorded fields. DrawMesh has its
    // matrix at 0, mesh and material IDs at 64 and 68, sub mesh and pass at 72 and 74, the block
    // size at 76, then slots for shader, material data and node index at 80, 88 and 96. At stream
    // offset 0 its payload starts at 8, so the fixed part ends at 112. A changed layout has to be
    // changed here, in the recorder and in the walks together.
    switch (out.kind)
    {
        case kRenderCommandDrawRenderer: length = 40; break;
        case kRenderCommandDrawMesh: length = 104; blockSizeOffset = 76; break;
        case kRenderCommandDrawProcedural:
        case kRenderCommandDrawProceduralIndirect: length = 104; blockSizeOffset = 84; break;
        case kRenderCommandSetRenderTarget: length = 32; break;
        case kRenderCommandSetMultipleRenderTargets: length = 272; break;
        case kRenderCommandBlit: length = 64; break;
        case kRenderCommandClear: length = 28; break;
        case kRenderCommandCreateTemporaryTarget: length = 40; break;
        case kRenderCommandNoOpWithOperand: length = 4; break;
        case kRenderCommandSetFloat: length = 8; break;
        case kRenderCommandSetVector: length = 20; break;
        case kRenderCommandSetMatrix: length = 68; break;
        case kRenderCommandSetTextureFromTarget: length = 24; break;
        case kRenderCommandSetFloatArray:
        case kRenderCommandSetVectorArray:
        case kRenderCommandSetMatrixArray:
        {
            // The count at payload + 4 determines the length, so the name and count must be known
            // to lie inside the stream before it is read.
            if (out.payload + 8 > size)
                return false;
            const int32_t count = Read<int32_t>(bytes, out.payload + 4);
            const size_t element = out.kind == kRenderCommandSetFloatArray    ? 4
                                   : out.kind == kRenderCommandSetVectorArray ? 16
                                                                              : 64;
            // The product is formed in 64 bits, so a huge count cannot wrap round to a small
            // length. An accepted count of 3 vectors gives 8 + 3 * 16 = 56 bytes.
            if (count < 0 || static_cast<uint64_t>(count) * element > size)
                return false;
            length = 8 + static_cast<size_t>(count) * element;
            break;
        }
        case kRenderCommandSetShadowSampling: length = 24; break;
        case kRenderCommandNativeEvent: length = 16; break;
        default: return false;
    }
    out.end = out.payload + length;
    if (out.end > size)
        return false;
    if (blockSizeOffset != 0)
    {
        // The block lies behind the fixed part and is padded to 4 bytes. If a DrawMesh ends at 112
        // and its block size is 10, the block starts at 112, takes 12 bytes and the next search
        // begins at 124. A size below 1 means no block, and end stays 112.
        const int32_t blockSize = Read<int32_t>(bytes, out.payload + blockSizeOffset);
        if (blockSize >= 1)
        {
            out.blockStart = Align4(out.end);
            out.blockSize = static_cast<size_t>(blockSize);
            const size_t blockEnd = out.blockStart + Align4(out.blockSize);
            if (out.blockSize > size || blockEnd > size)
                return false;
            out.end = blockEnd;
        }
    }
    return true;
}

void Warn(const std::string& message)
{
    LogOnce(message, kLogModeWarning, kInstanceIDNone);
}

// The attribute lets the compiler check the arguments against the format string. It sits on a
// separate declaration because it is not accepted in this position on a definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts the text at 511 characters and still terminates it, so a long buffer name
    // shortens the message rather than overrunning the array.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// ID 0 means no object and skips the lookup. Callers have to handle null for a nonzero ID as well.
template <typename T>
T* Resolve(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return PPtr<T>::FromInstanceID(instanceID).Dereference();
}

RenderTexture* ActiveColorTarget()
{
    // Asked anew on each call, because the commands of a running walk change the active target.
    return RenderTexture::GetActive(0);
}

// --- Native callbacks ----------------------------------------------------

std::map<uint32_t, RenderEventCallback>& RenderEventCallbacks()
{
    // Being local to the function, the map is constructed on first use, so a registration made
    // from another file's static initialiser still finds it ready.
    static std::map<uint32_t, RenderEventCallback> callbacks;
    return callbacks;
}
// Starts at 1 because RegisterRenderEventCallback returns 0 for a null callback. Unregistering
// does not give an ID back for reuse.
uint32_t s_NextRenderEventID = 1;

// Offered to linked plug-ins under its identifier.
struct PluginRenderEventInterface
{
    // Returns the ID to record with NativeEvent, or 0 for a null callback.
    uint32_t (*Register)(RenderEventCallback callback);
    void (*Unregister)(uint32_t id);
};
// InstallCommandBuffers hands out a pointer to this table, so it needs static storage and must not
// move.
const PluginRenderEventInterface kPluginRenderEvents = {RegisterRenderEventCallback, UnregisterRenderEventCallback};
constexpr PluginInterfaceGUID kPluginRenderEventInterfaceGUID = {0x51A7C0DE2E4B4A11ull, 0x9E3D6C5B7A1F0D23ull};

// The node of a DrawMesh command: the mesh in customData, drawn with the
// command's matrix.
void DrawCommandMeshNode(const RenderNode* nodes, int nodeIndex, const ShaderChannelBindings& bindings, int subset)
{
    const RenderNode& node = nodes[nodeIndex];
    Mesh* mesh = static_cast<Mesh*>(node.customData);
    if (mesh == nullptr)
        return;
    // A sub mesh outside the mesh falls back to the last one. With three sub meshes, last is 2: -1
    // and 5 both give 2, while 1 stays 1. For a mesh with none, last is -1 and max turns the
    // result into 0, so DrawMesh does not get a negative index.
    const int last = static_cast<int>(mesh->GetSubMeshCount()) - 1;
    const int subMesh = subset < 0 || subset > last ? std::max(last, 0) : subset;
    DrawMesh(bindings, *mesh, subMesh);
}

void EmptyNode(RenderNode& node)
{
    // Clears the callback, customData and flags in one go, which also wipes whatever the reserved
    // memory held before. An all-zero matrix is no usable transform, so both matrices are set to
    // identity afterwards. The cast to void* keeps the compiler from warning about memset on a
    // class type.
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.rendererData.worldMatrix.SetIdentity();
    node.rendererData.previousWorldMatrix.SetIdentity();
}

// The passes of a draw: every pass for -1, else the one pass; false (the
// message given) for a pass outside the subshader.
bool PassRange(const Shader* shader, int pass, const char* command, int& first, int& end)
{
    const Tintwork::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const Tintwork::SubShader* subShader = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    // A missing shader, runtime shader or active subshader counts as zero passes, so any explicit
    // index is then refused.
    const int count = subShader != nullptr ? subShader->GetPassCount() : 0;
    if (pass == -1)
    {
        // The end is exclusive. With three passes, -1 gives 0 to 3, 2 gives 2 to 3, and 3 is
        // refused with a warning.
        first = 0;
        end = count;
        return true;
    }
    if (pass < 0 || pass >= count)
    {
        Warn(Format("RenderingCommandBuffer: invalid pass index %i in %s", pass, command));
        return false;
    }
    first = pass;
    end = pass + 1;
    return true;
}

// Makes the passes current one after another and calls draw for each that
// yields channel bindings.
template <typename DrawFunc>
void DrawPasses(ShaderPassContext& context, const SharedMaterialData& material, Shader* shader, int pass,
                const char* command, const ShaderPropertySheet* sheet, DrawFunc draw)
{
    int first = 0;
    int end = 0;
    if (!PassRange(shader, pass, command, first, end))
        return;
    // The whole mask is kept because a union cannot be undone: a keyword of the material may have
    // been set in the context already, and removing it afterwards would lose it.
    const ShaderKeywordMask saved = context.keywords;
    context.keywords.Union(material.keywords);
    const Tintwork::SubShader* subShader = shader->GetRuntimeShader()->GetActiveSubShader();
    for (int p = first; p < end; ++p)
    {
        Tintwork::Pass& current = *subShader->GetPass(p);
        const ShaderChannelBindings* bindings = material.ActivatePass(context, shader, current, nullptr, nullptr);
        // Only this pass is dropped; the following ones are still tried.
        if (bindings == nullptr)
            continue;
        // Has to come after ActivatePass and before draw, so that the command's own property
        // values are uploaded on top of the state the pass has just set up.
        if (sheet != nullptr && sheet->GetPropertyCount() != 0)
            GetGfxDevice().UploadProgramConstants(*sheet);
        draw(*bindings);
    }
    context.keywords = saved;
}
// The global-property commands, shared by the full walk and the shadow-map
// end's properties-only walk.
void ApplyPropertyRecord(RenderingCommandBuffer& buffer, ShaderPassContext& context, const uint8_t* bytes, int32_t kind,
                         size_t p)
{
    // Here p is the payload offset. Some cases read slots or temporaries that Prepare filled in,
    // so callers must not pass a record beyond m_PreparedSize. The values go into
    // context.properties, which neither walk restores, so later draws with the same context see
    // them.
    switch (kind)
    {
        case kRenderCommandCreateTemporaryTarget:
        {
            // Publishes the temporary as a texture under its own name. It is looked up among the
            // buffer's temporaries; if the pool gave no texture, ResolveTarget warns and the
            // property keeps its earlier value.
            const int32_t nameID = Read<int32_t>(bytes, p);
            RenderTexture* texture = nullptr;
            if (buffer.ResolveTarget(kBuiltinTargetNone, nameID, "Temporary Render Target", texture) &&
                texture != nullptr)
                context.properties.SetTextureId(FastPropertyName(nameID), texture->GetTextureID(),
                                                texture->GetDimension());
            break;
        }
        case kRenderCommandSetFloat:
            context.properties.SetFloat(FastPropertyName(Read<int32_t>(bytes, p)), Read<float>(bytes, p + 4));
            break;
        case kRenderCommandSetVector:
            context.properties.SetVector(FastPropertyName(Read<int32_t>(bytes, p)), Read<Vector4f>(bytes, p + 4));
            break;
        case kRenderCommandSetMatrix:
            context.properties.SetMatrix(FastPropertyName(Read<int32_t>(bytes, p)), Read<Matrix4x4f>(bytes, p + 4));
            break;
        case kRenderCommandSetTextureFromTarget:
        {
            // The target reference follows the 4-byte property name. The pointer Prepare stored at
            // 16 is passed in as the starting value, which ResolveTarget keeps when the reference
            // names neither a built-in target nor a temporary.
            const RenderTargetRef ref = ReadRef(bytes, p + 4);
            RenderTexture* texture = Read<RenderTexture*>(bytes, p + 16);
            if (buffer.ResolveTarget(ref.builtinType, ref.nameID, "SetRenderTarget", texture) && texture != nullptr)
                context.properties.SetTextureId(FastPropertyName(Read<int32_t>(bytes, p)), texture->GetTextureID(),
                                                texture->GetDimension());
            break;
        }
        case kRenderCommandSetFloatArray:
        case kRenderCommandSetVectorArray:
        case kRenderCommandSetMatrixArray:
        {
            const ShaderPropertyType type = kind == kRenderCommandSetFloatArray    ? kShaderPropFloat
                                            : kind == kRenderCommandSetVectorArray ? kShaderPropVector
                                                                                          : kShaderPropMatrix;
            const size_t element = kind == kRenderCommandSetFloatArray    ? 4
                                   : kind == kRenderCommandSetVectorArray ? 16
                                                                                 : 64;
            // The elements are handed over straight from the stream; they begin at 8, after the
            // name and the count. The element size must match the one in ReadRecord's table.
            context.properties.SetArray(FastPropertyName(Read<int32_t>(bytes, p)), type, bytes + p + 8, element,
                                        Read<int32_t>(bytes, p + 4));
            break;
        }
        default:
            break;
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// RenderingCommandBuffer

RenderingCommandBuffer::RenderingCommandBuffer()
    : drawNodeCount(0),
      runsAtShadowMapEnd(false),
      name("Unnamed command buffer"),
      m_Bytes(kMemUtility),
      m_PreparedSize(0),
      m_Temporaries(kMemRenderer),
      m_RetainedMaterials(kMemRenderer),
      m_Builtins{}
{
}

// The copied bytes may still contain pointers from the source's last Prepare, so the prepared size
// starts at 0 and Execute does nothing until the copy has had its own Prepare. The retained
// material data is not copied: those references stay with the source, which releases them. The
// built-in targets start out null as well.
RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& source)
    : ThreadSharedObject(),
      drawNodeCount(source.drawNodeCount),
      runsAtShadowMapEnd(source.runsAtShadowMapEnd),
      name(source.name),
      m_Bytes(kMemUtility),
      m_PreparedSize(0),
      m_Temporaries(kMemRenderer),
      m_RetainedMaterials(kMemRenderer),
      m_Builtins{}
{
    m_Bytes.assign(source.m_Bytes.begin(), source.m_Bytes.end());
    m_Temporaries.assign(source.m_Temporaries.begin(), source.m_Temporaries.end());
}

RenderingCommandBuffer::~RenderingCommandBuffer() = default;

// The previous kind helps in tracing an error, since a record length that disagrees with what was
// recorded only shows up when the next kind is read.
void RenderingCommandBuffer::WalkError(int32_t kind, int32_t previous)
{
    Warn(Format("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", kind, previous,
                name.c_str()));
}

// Takes a reference to the material's shared data and notes it for ReleaseTemporaries. There is
// one entry per call, so a material used by two draws is retained twice and released twice.
// Returns null for a missing material, and the walks treat a null slot as nothing to draw with.
SharedMaterialData* RenderingCommandBuffer::RetainMaterialData(int32_t materialInstanceID)
{
    Material* material = Resolve<Material>(materialInstanceID);
    if (material == nullptr)
        return nullptr;
    SharedMaterialData* data = material->RetainSharedData();
    if (data != nullptr)
        m_RetainedMaterials.push_back(data);
    return data;
}

// Uses texture as both input and output: the caller passes in the pointer found through the
// instance ID, and it is replaced when the reference names a built-in target or a temporary. False
// means a named target was missing and a warning was given. True does not promise a non-null
// texture.
bool RenderingCommandBuffer::ResolveTarget(int32_t builtinType, int32_t nameID, const char* label,
                                           RenderTexture*& texture)
{
    // Read from the current state and not from m_Builtins, whose entry dates from Prepare and goes
    // stale as soon as a command switches targets.
    if (builtinType == kBuiltinTargetCurrentActive)
    {
        texture = ActiveColorTarget();
        return true;
    }
    if (builtinType >= kBuiltinTargetCameraTarget && builtinType < kBuiltinTargetCount)
    {
        texture = m_Builtins[builtinType];
        // The camera target may be null: a camera without a target texture is a valid case. For
        // the other built-in types null means the target does not exist, which is an error.
        if (texture != nullptr || builtinType == kBuiltinTargetCameraTarget)
            return true;
        Warn(Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", builtinType,
                    name.c_str(), label));
        return false;
    }
    // Neither a built-in target nor a temporary is named, so the texture passed in stands, null
    // included.
    if (nameID == -1)
        return true;
    // The first entry with the name decides. If its texture is null the search stops there and the
    // lookup fails, even when a later entry has the same name.
    for (const CommandBufferTemporary& temporary : m_Temporaries)
    {
        if (temporary.nameID != nameID)
            continue;
        if (temporary.texture == nullptr)
            break;
        texture = temporary.texture;
        return true;
    }
    // Clears the caller's pointer so that a failed lookup does not leave the texture that was
    // passed in.
    texture = nullptr;
    Warn(Format("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                FastPropertyName(nameID).GetName(), name.c_str(), label));
    return false;
}

// Makes the stream executable: a single walk in recording order that replaces IDs by pointers,
// creates temporaries and fills render nodes. It adds to m_Temporaries and m_RetainedMaterials
// without clearing them, so each round of Prepare and Execute is to be closed by
// ReleaseTemporaries.
void RenderingCommandBuffer::Prepare(ShaderPassContext&, RenderNodeQueue& queue)
{
    // Reset before anything else, so that a buffer with no commands keeps 0 and Execute returns at
    // once.
    m_PreparedSize = 0;
    if (m_Bytes.empty())
        return;
    uint8_t* bytes = m_Bytes.data();
    const size_t size = m_Bytes.size();

    // 2. The built-in targets of the current camera.
    CameraManager* manager = GetCameraManagerPtr();
    // Without a current camera all built-in targets become null, which replaces pointers left from
    // an earlier camera.
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    CameraRenderLoop* loop = camera != nullptr ? camera->GetRenderLoop() : nullptr;
    for (int type = 0; type < kBuiltinTargetCount; ++type)
    {
        RenderTexture* texture = nullptr;
        if (camera != nullptr)
        {
            if (type == kBuiltinTargetCameraTarget)
                texture = Resolve<RenderTexture>(camera->GetTargetTexture());
            else if (type == kBuiltinTargetCurrentActive)
                texture = ActiveColorTarget();
            else if (loop != nullptr)
                texture = loop->textures[type];
        }
        m_Builtins[type] = texture;
    }

    // 3. The nodes the draws need.
    const size_t firstNode = queue.GetReservedSize();
    // Nodes are appended behind those of buffers prepared earlier into the same queue. With 5
    // nodes reserved and 2 draws here, the queue grows to 7 and this buffer uses nodes 5 and 6.
    if (drawNodeCount != 0)
        queue.Reserve(firstNode + drawNodeCount);
    // Created by the first renderer draw that needs it and then shared by the later ones in this
    // walk. A buffer with only mesh or procedural draws does not touch the page store.
    std::optional<PageAllocator> allocator;
    uint32_t filled = 0;

    size_t cursor = 0;
    int32_t previous = kRenderCommandNone;
    Record record;
    while (cursor < size)
    {
        if (!ReadRecord(bytes, size, cursor, record))
        {
            WalkError(record.kind, previous);
            // The cursor is the end of the last good record, so Execute replays exactly the
            // records prepared up to here. If the first record is bad this is 0 and nothing is
            // executed.
            m_PreparedSize = cursor;
            return;
        }
        const size_t p = record.payload;
        switch (record.kind)
        {
            case kRenderCommandDrawRenderer:
            case kRenderCommandDrawMesh:
            {
                if (filled >= drawNodeCount)
                {
                    // More draws than the buffer reserved nodes for.
                    WalkError(record.kind, previous);
                    m_PreparedSize = cursor;
                    return;
                }
                const uint32_t e = static_cast<uint32_t>(firstNode + filled++);
                // Fetched again for each draw instead of being kept across the loop, so the
                // pointer is current even if the queue's storage has moved.
                RenderNode* nodes = queue.GetNodes();
                EmptyNode(nodes[e]);
                const bool renderer = record.kind == kRenderCommandDrawRenderer;
                // The two draws share this path and differ only in layout: a renderer draw has its
                // material ID at 4 and its slots from 16, a mesh draw has them at 68 and from 80.
                // Inside the slots the order is the same: shader at +0, material data at +8, node
                // index at +16.
                const size_t materialOffset = renderer ? 4 : 68;
                const size_t slots = renderer ? 16 : 80;
                Material* material = Resolve<Material>(Read<int32_t>(bytes, p + materialOffset));
                int32_t index = -1;
                if (renderer)
                {
                    Renderer* component = Resolve<Renderer>(Read<int32_t>(bytes, p));
                    if (component != nullptr && material != nullptr)
                    {
                        if (!allocator)
                            allocator.emplace(queue.GetPageStore());
                        RenderNodeFillRequest request{static_cast<BaseRenderer*>(component), 0.0f, e, &*allocator};
                        index = component->FillRenderNode(nodes, request);
                    }
                }
                else
                {
                    Mesh* mesh = Resolve<Mesh>(Read<int32_t>(bytes, p + 64));
                    if (mesh != nullptr && material != nullptr)
                    {
                        RenderNode& node = nodes[e];
                        // A mesh draw has no component to fill its node, so the node is built by
                        // hand. The mesh goes into customData, where DrawCommandMeshNode expects
                        // it.
                        node.rendererData.SetFlagField(kRendererTypeMask, 0, kRendererMesh);
                        node.rendererData.worldMatrix = Read<Matrix4x4f>(bytes, p);
                        node.rendererData.transformType = 1;
                        node.customData = mesh;
                        node.drawCallback = DrawCommandMeshNode;
                        index = static_cast<int32_t>(e);
                    }
                }
                // Reached when an object or the material is missing and when FillRenderNode yields
                // -1. The slots are zeroed explicitly because an earlier Prepare of the same
                // stream may have left pointers there; Execute skips a draw whose slots are null.
                if (index == -1)
                {
                    EmptyNode(nodes[e]);
                    Write<uint64_t>(bytes, p + slots, 0);
                    Write<uint64_t>(bytes, p + slots + 8, 0);
                }
                else
                {
                    Write<Shader*>(bytes, p + slots, material->GetShader());
                    Write<SharedMaterialData*>(bytes, p + slots + 8, RetainMaterialData(material->GetInstanceID()));
                }
                Write<int32_t>(bytes, p + slots + 16, index);
                break;
            }
            case kRenderCommandDrawProcedural:
            case kRenderCommandDrawProceduralIndirect:
            {
                // Procedural draws take no node from the queue: the matrix stays in the stream and
                // only shader and material data are filled in, at 88 and 96.
                Material* material = Resolve<Material>(Read<int32_t>(bytes, p + 64));
                Write<Shader*>(bytes, p + 88, material != nullptr ? material->GetShader() : nullptr);
                Write<SharedMaterialData*>(bytes, p + 96,
                                           material != nullptr ? RetainMaterialData(material->GetInstanceID())
                                                               : nullptr);
                break;
            }
            case kRenderCommandSetRenderTarget:
                Write<RenderTexture*>(bytes, p + 24, Resolve<RenderTexture>(ReadRef(bytes, p).instanceID));
                break;
            case kRenderCommandSetTextureFromTarget:
            case kRenderCommandSetShadowSampling:
            {
                // The reference starts at 4 for the texture command, behind the property name, and
                // at 0 for shadow sampling. Both have their pointer slot at 16.
                const size_t ref = record.kind == kRenderCommandSetTextureFromTarget ? 4 : 0;
                Write<RenderTexture*>(bytes, p + 16, Resolve<RenderTexture>(ReadRef(bytes, p + ref).instanceID));
                break;
            }
            case kRenderCommandSetMultipleRenderTargets:
            {
                // The recorder stores the count unclamped but writes at most 8 targets, so the
                // clamp keeps the loop within the arrays of the record: IDs from 4, pointers from
                // 128 to 191, depth pointer at 192.
                const int32_t count = std::clamp(Read<int32_t>(bytes, p), 0, 8);
                for (int32_t i = 0; i < count; ++i)
                    Write<RenderTexture*>(bytes, p + 128 + 8 * i,
                                          Resolve<RenderTexture>(Read<int32_t>(bytes, p + 4 + 4 * i)));
                Write<RenderTexture*>(bytes, p + 192, Resolve<RenderTexture>(Read<int32_t>(bytes, p + 100)));
                break;
            }
            case kRenderCommandBlit:
            {
                const RenderTargetRef source = ReadRef(bytes, p);
                const RenderTargetRef destination = ReadRef(bytes, p + 12);
                Material* material = Resolve<Material>(Read<int32_t>(bytes, p + 24));
                RenderTexture* sourceTexture = Resolve<RenderTexture>(source.instanceID);
                // A built-in or temporary source is resolved now because the material below needs
                // it. A temporary is therefore found only if its creating command comes earlier in
                // the stream. The currently active target is left null and looked up in Execute,
                // since it depends on the commands that run before the blit.
                if (sourceTexture == nullptr && source.builtinType != kBuiltinTargetCurrentActive)
                    ResolveTarget(source.builtinType, source.nameID, "Blit source", sourceTexture);
                static const FastPropertyName kMainTex("_MainTex");
                // The source is bound as _MainTex with scale 1 and offset 0, but only if the
                // shader has that property.
                if (material != nullptr && sourceTexture != nullptr && material->HasProperty(kMainTex))
                {
                    material->SetTexture(kMainTex, sourceTexture);
                    material->SetTextureScaleAndOffset(kMainTex, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
                }
                Write<RenderTexture*>(bytes, p + 32, sourceTexture);
                Write<RenderTexture*>(bytes, p + 40, Resolve<RenderTexture>(destination.instanceID));
                Write<Shader*>(bytes, p + 48, material != nullptr ? material->GetShader() : nullptr);
                Write<SharedMaterialData*>(bytes, p + 56,
                                           material != nullptr ? RetainMaterialData(material->GetInstanceID())
                                                               : nullptr);
                break;
            }
            case kRenderCommandCreateTemporaryTarget:
            {
                TempRenderTexturePool* pool = GetTempRenderTexturePool();
                // The pool takes the depth format before the colour format while the stream has
                // them the other way round, hence 16 ahead of 12.
                RenderTexture* texture =
                    pool != nullptr
                        ? pool->GetTempBuffer(Read<int32_t>(bytes, p + 4), Read<int32_t>(bytes, p + 8),
                                              Read<int32_t>(bytes, p + 16), Read<int32_t>(bytes, p + 12), 0,
                                              Read<int32_t>(bytes, p + 24), 0, Read<int32_t>(bytes, p + 28))
                        : nullptr;
                if (texture != nullptr)
                    texture->SetFilterMode(Read<int32_t>(bytes, p + 20));
                Write<RenderTexture*>(bytes, p + 32, texture);
                // Added even when the pool gave nothing. The null entry makes a later lookup of
                // this name fail with a warning.
                m_Temporaries.push_back(CommandBufferTemporary{Read<int32_t>(bytes, p), texture});
                break;
            }
            default:
                // Kinds 7, 9-12, 14-16 and 18 need no preparation.
                break;
        }
        previous = record.kind;
        cursor = record.end;
    }
    m_PreparedSize = size;
}

// Replays the prepared records and then puts back render targets, matrices, stencil state and
// shadow sampling. Global shader properties set on the way stay in the context. The queue must be
// the one given to Prepare, as the node indices in the stream refer to it.
void RenderingCommandBuffer::Execute(ShaderPassContext& context, RenderNodeQueue& queue)
{
    if (m_Bytes.empty() || m_PreparedSize == 0)
        return;
    const uint8_t* bytes = m_Bytes.data();
    // A walk that Prepare cut short ends where Prepare stopped (its message
    // was logged there): the slots past it were never written.
    const bool complete = m_PreparedSize >= m_Bytes.size();
    const size_t size = std::min(m_PreparedSize, m_Bytes.size());
    GfxDevice& device = GetGfxDevice();

    // 2. What the walk changes and puts back.
    const Matrix4x4f savedWorld = device.GetModelMatrix();
    const Matrix4x4f savedView = device.GetCameraViewMatrix();
    const Matrix4x4f savedProjection = device.GetCameraProjection();
    // The clamp keeps the device's count within the fixed arrays below.
    const int boundCount = std::clamp(device.GetBoundColorSurfaceCount(), 0, static_cast<int>(kMaxColorRenderTargets));
    GfxRenderSurface* boundColors[kMaxColorRenderTargets] = {};
    RenderTexture* boundTextures[kMaxColorRenderTargets] = {};
    for (int i = 0; i < boundCount; ++i)
    {
        boundColors[i] = device.GetBoundColorSurface(i);
        // Owners are looked up as well as surfaces because SetActiveTargets takes both when the
        // targets are restored.
        boundTextures[i] = RenderTexture::FindOwner(boundColors[i]);
    }
    GfxRenderSurface* boundDepth = device.GetBoundDepthSurface();
    const uint8_t savedStencil = context.bindStencilState;
    context.bindStencilState = 1;
    bool targetsChanged = false;
    RenderTexture* shadowTarget = nullptr;
    int shadowFilter = 0;
    // Taken once, which is valid because Execute reserves no nodes itself.
    const RenderNode* nodes = queue.GetNodes();
    const size_t nodeCount = queue.GetReservedSize();

    size_t cursor = 0;
    int32_t previous = kRenderCommandNone;
    Record record;
    while (cursor < size)
    {
        if (!ReadRecord(bytes, size, cursor, record))
        {
            if (complete)
                WalkError(record.kind, previous);
            break;
        }
        const size_t p = record.payload;
        // The property block of a draw, borrowed in place for this command.
        std::optional<ShaderPropertySheet> block;
        // The sheet refers to bytes inside the stream and lives for one iteration, so the stream
        // must not grow during the walk. If ReadFlat fails, the draw still happens, just without
        // the block's values.
        if (record.blockSize != 0)
        {
            block.emplace(kMemTempAlloc);
            if (!block->ReadFlat(bytes + record.blockStart, record.blockSize))
                block.reset();
        }
        const ShaderPropertySheet* sheet = block ? &*block : nullptr;
        switch (record.kind)
        {
            case kRenderCommandDrawRenderer:
            case kRenderCommandDrawMesh:
            {
                const bool renderer = record.kind == kRenderCommandDrawRenderer;
                const size_t slots = renderer ? 16 : 80;
                const SharedMaterialData* material = Read<SharedMaterialData*>(bytes, p + slots + 8);
                Shader* shader = Read<Shader*>(bytes, p + slots);
                const int32_t index = Read<int32_t>(bytes, p + slots + 16);
                // Null slots are how Prepare marks a draw it could not resolve. The index is
                // checked against the queue so that a node outside it is not read.
                if (material == nullptr || shader == nullptr || index < 0 || static_cast<size_t>(index) >= nodeCount)
                    break;
                const RenderNode& node = nodes[index];
                const int subMesh = Read<int16_t>(bytes, p + (renderer ? 8 : 72));
                const int pass = Read<int16_t>(bytes, p + (renderer ? 10 : 74));
                // Set before the passes are activated, from the node and not from the stream, so
                // renderer and mesh draws go the same way.
                device.SetModelMatrix(node.rendererData.worldMatrix);
                DrawPasses(context, *material, shader, pass, renderer ? "DrawRenderer" : "DrawMesh",
                           sheet, [&](const ShaderChannelBindings& bindings) {
                               if (node.drawCallback != nullptr)
                                   node.drawCallback(nodes, index, bindings, subMesh);
                           });
                break;
            }
            case kRenderCommandDrawProcedural:
            case kRenderCommandDrawProceduralIndirect:
            {
                const SharedMaterialData* material = Read<SharedMaterialData*>(bytes, p + 96);
                Shader* shader = Read<Shader*>(bytes, p + 88);
                if (material == nullptr || shader == nullptr)
                    break;
                // The draw's matrix is read from the stream, as there is no node. The two integers
                // at 76 and 80 are vertex and instance count for a direct draw, but a buffer ID
                // and an offset-like unsigned argument for an indirect one.
                device.SetModelMatrix(Read<Matrix4x4f>(bytes, p));
                const bool indirect = record.kind == kRenderCommandDrawProceduralIndirect;
                const int32_t topology = Read<int32_t>(bytes, p + 72);
                const int32_t a = Read<int32_t>(bytes, p + 76);
                const int32_t b = Read<int32_t>(bytes, p + 80);
                DrawPasses(context, *material, shader, Read<int32_t>(bytes, p + 68),
                           indirect ? "DrawProceduralIndirect" : "DrawProcedural", sheet,
                           [&](const ShaderChannelBindings&) {
                               if (indirect)
                                   DrawProceduralIndirect(topology, static_cast<ComputeBufferID>(a),
                                                          static_cast<uint32_t>(b));
                               else
                                   DrawProcedural(topology, a, b);
                           });
                break;
            }
            case kRenderCommandSetRenderTarget:
            {
                const RenderTargetRef ref = ReadRef(bytes, p);
                RenderTexture* texture = Read<RenderTexture*>(bytes, p + 24);
                // If the target cannot be found, the previous one stays active and later commands
                // draw into that.
                if (ResolveTarget(ref.builtinType, ref.nameID, "SetRenderTarget", texture))
                {
                    RenderTexture::SetActive(texture, Read<int32_t>(bytes, p + 12), Read<int32_t>(bytes, p + 16),
                                             Read<int32_t>(bytes, p + 20), 0);
                    targetsChanged = true;
                }
                break;
            }
            case kRenderCommandSetMultipleRenderTargets:
            {
                // The arrays are sized by kMaxColorRenderTargets, which must not be less than the
                // 8 allowed here.
                const int32_t count = std::clamp(Read<int32_t>(bytes, p), 0, 8);
                GfxRenderSurface* colors[kMaxColorRenderTargets] = {};
                RenderTexture* textures[kMaxColorRenderTargets] = {};
                bool resolved = true;
                for (int32_t i = 0; i < count && resolved; ++i)
                {
                    RenderTexture* texture = Read<RenderTexture*>(bytes, p + 128 + 8 * i);
                    // The first target that cannot be resolved ends the loop, and the whole
                    // command is then dropped: no partial set of targets is bound.
                    resolved = ResolveTarget(Read<int32_t>(bytes, p + 36 + 4 * i), Read<int32_t>(bytes, p + 68 + 4 * i),
                                             "SetRenderTarget color buffer", texture);
                    // A texture that has not been created yet is created first, since its surfaces
                    // are asked for right below.
                    if (texture != nullptr && !texture->IsCreated())
                        texture->Create();
                    textures[i] = texture;
                    // A null texture, or one without a colour surface, stands for the screen. The
                    // depth target below falls back in the same way.
                    colors[i] = texture != nullptr && texture->GetColorSurface() != nullptr ? texture->GetColorSurface()
                                                                                           : device.GetScreenColorSurface();
                }
                RenderTexture* depthTexture = Read<RenderTexture*>(bytes, p + 192);
                if (resolved)
                    resolved = ResolveTarget(Read<int32_t>(bytes, p + 104), Read<int32_t>(bytes, p + 108),
                                             "SetRenderTarget depth buffer", depthTexture);
                // A count of 0 changes nothing, even when the depth target resolves.
                if (resolved && count > 0)
                {
                    if (depthTexture != nullptr && !depthTexture->IsCreated())
                        depthTexture->Create();
                    GfxRenderSurface* depth = depthTexture != nullptr && depthTexture->GetDepthSurface() != nullptr
                                                  ? depthTexture->GetDepthSurface()
                                                  : device.GetScreenDepthSurface();
                    RenderTexture::SetActiveTargets(count, colors, depth, textures, Read<int32_t>(bytes, p + 112),
                                                    Read<int32_t>(bytes, p + 116), Read<int32_t>(bytes, p + 120), 0);
                    targetsChanged = true;
                }
                break;
            }
            case kRenderCommandBlit:
            {
                const RenderTargetRef source = ReadRef(bytes, p);
                const RenderTargetRef destination = ReadRef(bytes, p + 12);
                RenderTexture* sourceTexture = Read<RenderTexture*>(bytes, p + 32);
                bool resolved = true;
                // Completes what Prepare left open: by now earlier commands have made their target
                // active, so this is the one the blit should read.
                if (sourceTexture == nullptr && source.builtinType == kBuiltinTargetCurrentActive)
                    resolved = ResolveTarget(source.builtinType, source.nameID, "Blit source", sourceTexture);
                RenderTexture* destinationTexture = Read<RenderTexture*>(bytes, p + 40);
                if (!resolved || !ResolveTarget(destination.builtinType, destination.nameID, "Blit destination",
                                                destinationTexture))
                    break;
                Material* material = Resolve<Material>(Read<int32_t>(bytes, p + 24));
                // The retained data shows that the material existed in Prepare; the second lookup
                // makes sure it still does. If either is missing, the blit becomes a plain copy.
                if (Read<SharedMaterialData*>(bytes, p + 56) != nullptr && material != nullptr)
                    Graphics::BlitWithMaterial(sourceTexture, destinationTexture, *material,
                                               Read<int16_t>(bytes, p + 28), true);
                else
                    Graphics::BlitCopy(sourceTexture, destinationTexture);
                // Marked for both kinds of blit, so the targets bound before the walk are put back
                // at the end.
                targetsChanged = true;
                break;
            }
            case kRenderCommandClear:
            {
                const ColorRGBAf color(Read<float>(bytes, p), Read<float>(bytes, p + 4), Read<float>(bytes, p + 8),
                                       Read<float>(bytes, p + 12));
                // Only the low three bits of the recorded flags are passed on: 13 becomes 5.
                device.ClearTarget(Read<uint32_t>(bytes, p + 16) & 7u, color, Read<float>(bytes, p + 20),
                                   Read<int32_t>(bytes, p + 24));
                break;
            }
            case kRenderCommandCreateTemporaryTarget:
            case kRenderCommandSetFloat:
            case kRenderCommandSetVector:
            case kRenderCommandSetMatrix:
            case kRenderCommandSetTextureFromTarget:
            case kRenderCommandSetFloatArray:
            case kRenderCommandSetVectorArray:
            case kRenderCommandSetMatrixArray:
                ApplyPropertyRecord(*this, context, bytes, record.kind, p);
                break;
            case kRenderCommandSetShadowSampling:
            {
                const RenderTargetRef ref = ReadRef(bytes, p);
                RenderTexture* texture = Read<RenderTexture*>(bytes, p + 16);
                if (ResolveTarget(ref.builtinType, ref.nameID, "Shadowmap", texture) && texture != nullptr &&
                    texture->GetColorFormat() == kShadowMapFormat)
                {
                    const int32_t mode = Read<int32_t>(bytes, p + 12);
                    // The filter is saved only when the texture changes. Suppose a texture with
                    // filter 1 is set to mode 1 twice: the first command saves 1 and sets 0;
                    // without this test the second would save 0 and the original filter would be
                    // lost.
                    if (texture != shadowTarget)
                    {
                        // Just one texture is tracked at a time, so the previous one is restored
                        // before another takes its place.
                        if (shadowTarget != nullptr)
                        {
                            shadowTarget->SetShadowSamplingMode(0);
                            shadowTarget->SetFilterMode(shadowFilter);
                        }
                        shadowTarget = texture;
                        shadowFilter = texture->GetFilterMode();
                    }
                    texture->SetShadowSamplingMode(mode);
                    if (mode == 1)
                        texture->SetFilterMode(0);
                }
                break;
            }
            case kRenderCommandNativeEvent:
            {
                const uint32_t id = static_cast<uint32_t>(Read<uint64_t>(bytes, p));
                // Looked up at execution and not at recording, so an ID unregistered in between
                // leads to a warning instead of a call through an old pointer.
                auto found = RenderEventCallbacks().find(id);
                if (found == RenderEventCallbacks().end())
                    Warn(Format("RenderingCommandBuffer: no native render callback %u in %s", id, name.c_str()));
                else
                    device.CallNativeCallback(found->second, Read<int32_t>(bytes, p + 8));
                break;
            }
            default:
                break;
        }
        previous = record.kind;
        cursor = record.end;
    }

    // 4.
    if (shadowTarget != nullptr)
    {
        shadowTarget->SetShadowSamplingMode(0);
        shadowTarget->SetFilterMode(shadowFilter);
    }
    if (targetsChanged)
    {
        // Skipped when no command touched the targets, which avoids a needless rebind. If no
        // colour surface was bound before the walk, the default target is activated instead.
        if (boundCount > 0 && boundColors[0] != nullptr)
            RenderTexture::SetActiveTargets(boundCount, boundColors, boundDepth, boundTextures, 0, -1, 0, 0);
        else
            RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    }
    // The matrices go back after the targets, so whatever the draws, blits and target switches did
    // to them is overwritten.
    context.bindStencilState = savedStencil;
    device.SetModelMatrix(savedWorld);
    device.SetCameraViewMatrix(savedView);
    device.SetCameraProjection(savedProjection);
}

// Applies just the commands that set global properties. Draws, blits, clears, shadow sampling and
// native events are passed over, and no targets are bound. It needs a preceding Prepare like
// Execute does, and runs only for buffers with runsAtShadowMapEnd set.
void RenderingCommandBuffer::ExecutePropertyCommands(ShaderPassContext& context)
{
    if (m_Bytes.empty() || !runsAtShadowMapEnd || m_PreparedSize == 0)
        return;
    const uint8_t* bytes = m_Bytes.data();
    const bool complete = m_PreparedSize >= m_Bytes.size();
    const size_t size = std::min(m_PreparedSize, m_Bytes.size());
    size_t cursor = 0;
    int32_t previous = kRenderCommandNone;
    Record record;
    while (cursor < size)
    {
        if (!ReadRecord(bytes, size, cursor, record))
        {
            if (complete)
                WalkError(record.kind, previous);
            return;
        }
        const size_t p = record.payload;
        switch (record.kind)
        {
            case kRenderCommandSetRenderTarget:
            {
                const RenderTargetRef ref = ReadRef(bytes, p);
                RenderTexture* texture = Read<RenderTexture*>(bytes, p + 24);
                // The result is not used: nothing is bound, and what remains is the warning when
                // the target is missing.
                ResolveTarget(ref.builtinType, ref.nameID, "SetRenderTarget", texture);
                break;
            }
            case kRenderCommandSetMultipleRenderTargets:
                // Checks the first colour target only; with a count below 1 there is none.
                if (Read<int32_t>(bytes, p) >= 1)
                {
                    RenderTexture* texture = Read<RenderTexture*>(bytes, p + 128);
                    ResolveTarget(Read<int32_t>(bytes, p + 36), Read<int32_t>(bytes, p + 68),
                                  "SetRenderTarget color buffer", texture);
                }
                break;
            case kRenderCommandCreateTemporaryTarget:
            case kRenderCommandSetTextureFromTarget:
            case kRenderCommandSetFloat:
            case kRenderCommandSetVector:
            case kRenderCommandSetMatrix:
            case kRenderCommandSetFloatArray:
            case kRenderCommandSetVectorArray:
            case kRenderCommandSetMatrixArray:
                ApplyPropertyRecord(*this, context, bytes, record.kind, p);
                break;
            default:
                break;
        }
        previous = record.kind;
        cursor = record.end;
    }
}

// Ends a round begun by Prepare. Call it after the last Execute or ExecutePropertyCommands of that
// round: the stream's slots keep the old pointers, so Prepare has to run again before the buffer
// is replayed.
void RenderingCommandBuffer::ReleaseTemporaries()
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    for (CommandBufferTemporary& temporary : m_Temporaries)
    {
        // An entry is null when the pool had no texture to give, so there is nothing to return for
        // it.
        if (temporary.texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(temporary.texture);
    }
    // clear empties the list, and shrink_to_fit asks for its storage to be given back too, so an
    // idle buffer holds little memory.
    m_Temporaries.clear();
    m_Temporaries.shrink_to_fit();
    for (SharedMaterialData* data : m_RetainedMaterials)
        data->Release(kMemMaterial);
    m_RetainedMaterials.clear();
    m_RetainedMaterials.shrink_to_fit();
}

// ---------------------------------------------------------------------------
// Recorder

size_t CommandBufferRecorder::BeginRecord(int32_t kind, bool aligned)
{
    // Pads to a multiple of 4, writes the kind and returns the offset of the payload. For the
    // first record of an empty stream that is 8 if aligned, with bytes 4 to 7 zero, and 4 if not.
    // Callers get an offset and not a pointer because each later resize may move the bytes.
    dynamic_array<uint8_t>& bytes = m_Buffer.GetBytes();
    const size_t start = Align4(bytes.size());
    bytes.resize_initialized(start + 4, 0);
    Write<int32_t>(bytes.data(), start, kind);
    const size_t payload = aligned ? Align8(start + 4) : start + 4;
    bytes.resize_initialized(payload, 0);
    return payload;
}

// Grows the stream as needed and fills gaps with zeros, so fields may be written in any order and
// skipped ones read as 0.
void CommandBufferRecorder::Put(size_t offset, const void* data, size_t size)
{
    dynamic_array<uint8_t>& bytes = m_Buffer.GetBytes();
    if (bytes.size() < offset + size)
        bytes.resize_initialized(offset + size, 0);
    std::memcpy(bytes.data() + offset, data, size);
}

// Extends the record to its full length, so the slots for Prepare exist and are zero. Without it
// the reader would take the next record's bytes for part of this one, or find the stream too
// short. Nothing is ever cut off.
void CommandBufferRecorder::End(size_t end)
{
    dynamic_array<uint8_t>& bytes = m_Buffer.GetBytes();
    if (bytes.size() < end)
        bytes.resize_initialized(end, 0);
}

// Writes the block size into the fixed part and appends the block behind it. End must have been
// called first, since the block starts at the current end of the stream. A null or empty sheet
// stores size 0 and appends nothing.
void CommandBufferRecorder::PutBlock(const ShaderPropertySheet* properties, size_t sizeOffset)
{
    const int32_t size = properties != nullptr && properties->GetPropertyCount() != 0
                             ? static_cast<int32_t>(properties->GetFlatSize())
                             : 0;
    Put(sizeOffset, &size, 4);
    if (size < 1)
        return;
    dynamic_array<uint8_t>& bytes = m_Buffer.GetBytes();
    const size_t start = Align4(bytes.size());
    // The padding matches the Align4 in ReadRecord: a 10-byte block takes 12 bytes on both sides.
    bytes.resize_initialized(start + Align4(static_cast<size_t>(size)), 0);
    properties->WriteFlat(bytes.data() + start);
}

void CommandBufferRecorder::DrawRenderer(int32_t rendererID, int32_t materialID, int16_t subMesh, int16_t pass)
{
    const size_t p = BeginRecord(kRenderCommandDrawRenderer, true);
    Put(p, &rendererID, 4);
    Put(p + 4, &materialID, 4);
    Put(p + 8, &subMesh, 2);
    Put(p + 10, &pass, 2);
    End(p + 40);
    // Prepare reserves this many nodes and treats a further draw as an error, so the count must
    // rise once for each recorded renderer or mesh draw.
    ++m_Buffer.drawNodeCount;
}

void CommandBufferRecorder::DrawMesh(const Matrix4x4f& matrix, int32_t meshID, int32_t materialID, int16_t subMesh,
                                     int16_t pass, const ShaderPropertySheet* properties)
{
    const size_t p = BeginRecord(kRenderCommandDrawMesh, true);
    Put(p, &matrix, 64);
    Put(p + 64, &meshID, 4);
    Put(p + 68, &materialID, 4);
    Put(p + 72, &subMesh, 2);
    Put(p + 74, &pass, 2);
    // Has to come before PutBlock, which would otherwise place the block where the shader and
    // material slots belong.
    End(p + 104);
    PutBlock(properties, p + 76);
    ++m_Buffer.drawNodeCount;
}

void CommandBufferRecorder::DrawProcedural(const Matrix4x4f& matrix, int32_t materialID, int32_t pass,
                                           int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    const size_t p = BeginRecord(kRenderCommandDrawProcedural, true);
    Put(p, &matrix, 64);
    Put(p + 64, &materialID, 4);
    Put(p + 68, &pass, 4);
    Put(p + 72, &topology, 4);
    Put(p + 76, &vertexCount, 4);
    Put(p + 80, &instanceCount, 4);
    End(p + 104);
    // No properties are taken for procedural draws. The call still stores a size of 0 at 84, which
    // tells the reader that no block follows.
    PutBlock(nullptr, p + 84);
}

void CommandBufferRecorder::SetRenderTarget(const RenderTargetRef& target, int32_t mip, int32_t face, int32_t slice)
{
    const size_t p = BeginRecord(kRenderCommandSetRenderTarget, true);
    Put(p, &target, 12);
    Put(p + 12, &mip, 4);
    Put(p + 16, &face, 4);
    Put(p + 20, &slice, 4);
    // Reserves 24 to 31 for the texture pointer.
    End(p + 32);
}

void CommandBufferRecorder::SetMultipleRenderTargets(const RenderTargetRef* colors, int32_t count,
                                                     const RenderTargetRef& depth)
{
    const size_t p = BeginRecord(kRenderCommandSetMultipleRenderTargets, true);
    Put(p, &count, 4);
    // Stored as three arrays of 8 each: instance IDs from 4, built-in types from 36 and name IDs
    // from 68. Target 2 therefore lies at 12, 44 and 76. Targets past the eighth are left out, and
    // the readers clamp the count to match.
    for (int32_t i = 0; i < count && i < 8; ++i)
    {
        Put(p + 4 + 4 * i, &colors[i].instanceID, 4);
        Put(p + 36 + 4 * i, &colors[i].builtinType, 4);
        Put(p + 68 + 4 * i, &colors[i].nameID, 4);
    }
    Put(p + 100, &depth, 12);
    // Only the face is written. The mip at 112 and the slice at 120 are not recorded and stay 0
    // from the zero fill.
    const int32_t face = -1;
    Put(p + 116, &face, 4);
    End(p + 272);
}

void CommandBufferRecorder::Blit(const RenderTargetRef& source, const RenderTargetRef& destination,
                                 int32_t materialID, int16_t pass)
{
    const size_t p = BeginRecord(kRenderCommandBlit, true);
    Put(p, &source, 12);
    Put(p + 12, &destination, 12);
    Put(p + 24, &materialID, 4);
    Put(p + 28, &pass, 2);
    // The fields end at 30; the rest holds four pointers from 32 on: source, destination, shader
    // and material data.
    End(p + 64);
}

void CommandBufferRecorder::Clear(uint32_t flags, const ColorRGBAf& color, float depth, int32_t stencil)
{
    const size_t p = BeginRecord(kRenderCommandClear, false);
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    Put(p, rgba, 16);
    Put(p + 16, &flags, 4);
    Put(p + 20, &depth, 4);
    Put(p + 24, &stencil, 4);
    End(p + 28);
}

void CommandBufferRecorder::CreateTemporaryTarget(int32_t nameID, int32_t width, int32_t height, int32_t colorFormat,
                                                  int32_t depthFormat, int32_t filter, int32_t readWrite,
                                                  int32_t antiAliasing)
{
    const size_t p = BeginRecord(kRenderCommandCreateTemporaryTarget, true);
    // The order is the stream layout that Prepare reads at 0, 4, 8 and so on. The eight values
    // take 32 bytes, and End adds the texture slot behind them.
    const int32_t fields[8] = {nameID, width, height, colorFormat, depthFormat, filter, readWrite, antiAliasing};
    Put(p, fields, sizeof(fields));
    End(p + 40);
}

void CommandBufferRecorder::NoOp(int32_t operand)
{
    const size_t p = BeginRecord(kRenderCommandNoOpWithOperand, false);
    // No End is needed here, because Put itself extends the record to the 4 bytes the reader
    // expects. The other fixed-size property commands work the same way.
    Put(p, &operand, 4);
}

void CommandBufferRecorder::SetFloat(int32_t nameID, float value)
{
    const size_t p = BeginRecord(kRenderCommandSetFloat, false);
    Put(p, &nameID, 4);
    Put(p + 4, &value, 4);
}

void CommandBufferRecorder::SetVector(int32_t nameID, const Vector4f& value)
{
    const size_t p = BeginRecord(kRenderCommandSetVector, false);
    Put(p, &nameID, 4);
    Put(p + 4, &value, 16);
}

void CommandBufferRecorder::SetMatrix(int32_t nameID, const Matrix4x4f& value)
{
    const size_t p = BeginRecord(kRenderCommandSetMatrix, false);
    Put(p, &nameID, 4);
    Put(p + 4, &value, 64);
}

void CommandBufferRecorder::SetTextureFromTarget(int32_t nameID, const RenderTargetRef& target)
{
    const size_t p = BeginRecord(kRenderCommandSetTextureFromTarget, true);
    Put(p, &nameID, 4);
    Put(p + 4, &target, 12);
    End(p + 24);
}

// An array command: the name and the count, then count elements of
// elementSize bytes each.
void CommandBufferRecorder::PutArray(int32_t kind, int32_t nameID, const void* values, int32_t count, size_t elementSize)
{
    const size_t p = BeginRecord(kind, false);
    Put(p, &nameID, 4);
    Put(p + 4, &count, 4);
    End(p + 8);
    // With a count of 0 the values pointer is not touched, so it may be null, and the record ends
    // after its 8 bytes.
    if (count > 0)
        Put(p + 8, values, elementSize * static_cast<size_t>(count));
}

void CommandBufferRecorder::SetFloatArray(int32_t nameID, const float* values, int32_t count)
{
    PutArray(kRenderCommandSetFloatArray, nameID, values, count, 4);
}

void CommandBufferRecorder::SetVectorArray(int32_t nameID, const Vector4f* values, int32_t count)
{
    PutArray(kRenderCommandSetVectorArray, nameID, values, count, 16);
}

void CommandBufferRecorder::SetMatrixArray(int32_t nameID, const Matrix4x4f* values, int32_t count)
{
    PutArray(kRenderCommandSetMatrixArray, nameID, values, count, 64);
}

void CommandBufferRecorder::SetShadowSampling(const RenderTargetRef& target, int32_t mode)
{
    const size_t p = BeginRecord(kRenderCommandSetShadowSampling, true);
    Put(p, &target, 12);
    Put(p + 12, &mode, 4);
    End(p + 24);
}

void CommandBufferRecorder::NativeEvent(uint32_t callbackID, int32_t eventID)
{
    const size_t p = BeginRecord(kRenderCommandNativeEvent, true);
    // Widened to 64 bits because the record gives the ID 8 bytes, with the event ID at 8. Execute
    // narrows it back, which loses nothing.
    const uint64_t id = callbackID;
    Put(p, &id, 8);
    Put(p + 8, &eventID, 4);
    End(p + 16);
}

// Writes a kind without any payload. If the kind needs one, ReadRecord takes the bytes that follow
// as its fields, or reports an error when the stream is too short.
void CommandBufferRecorder::RawKind(int32_t kind)
{
    BeginRecord(kind, false);
}

// ---------------------------------------------------------------------------
// Event lists

CommandBufferEventLists::CommandBufferEventLists(int count) : m_Lists(nullptr), m_Count(std::max(count, 0))
{
    // A count of 0 is fine: new[] then yields an empty array that delete[] accepts. The memory
    // label is set before the first push_back, so the lists allocate under it.
    m_Lists = new dynamic_array<RenderingCommandBuffer*>[m_Count];
    for (int i = 0; i < m_Count; ++i)
        m_Lists[i].set_memory_label(kMemDynamicArray);
}

CommandBufferEventLists::~CommandBufferEventLists()
{
    // Frees the lists only. The references to the buffers in them are dropped by
    // RemoveAllFromEvent or RemoveAll.
    delete[] m_Lists;
}

void CommandBufferEventLists::Add(int event, RenderingCommandBuffer* buffer)
{
    if (event < 0 || event >= m_Count || buffer == nullptr)
        return;
    // Each entry owns one reference, which RemoveAllFromEvent gives up. A buffer added twice to an
    // event is held twice and runs twice.
    buffer->AddRef();
    m_Lists[event].push_back(buffer);
}

void CommandBufferEventLists::PrepareEvent(int event, ShaderPassContext& context, RenderNodeQueue& queue)
{
    // The only check before m_Lists is indexed. The two execute methods rely on it in the same
    // way.
    if (IsEmpty(event))
        return;
    for (RenderingCommandBuffer* buffer : m_Lists[event])
        buffer->Prepare(context, queue);
}

void CommandBufferEventLists::ExecuteEvent(int event, ShaderPassContext& context, RenderNodeQueue& queue)
{
    if (IsEmpty(event))
        return;
    for (RenderingCommandBuffer* buffer : m_Lists[event])
        buffer->Execute(context, queue);
}

void CommandBufferEventLists::ExecuteEventPropertiesOnly(int event, ShaderPassContext& context)
{
    if (IsEmpty(event))
        return;
    for (RenderingCommandBuffer* buffer : m_Lists[event])
        buffer->ExecutePropertyCommands(context);
}

void CommandBufferEventLists::ReleaseTemporaries()
{
    // Covers the buffers of all events, since any of them may have been prepared since the last
    // call.
    for (int i = 0; i < m_Count; ++i)
    {
        for (RenderingCommandBuffer* buffer : m_Lists[i])
            buffer->ReleaseTemporaries();
    }
}

void CommandBufferEventLists::RemoveAllFromEvent(int event)
{
    if (event < 0 || event >= m_Count)
        return;
    for (RenderingCommandBuffer* buffer : m_Lists[event])
        buffer->ReleaseAndDelete();
    // Emptied right after the release, so no list keeps pointers to buffers it no longer holds.
    m_Lists[event].clear();
    m_Lists[event].shrink_to_fit();
}

void CommandBufferEventLists::RemoveAll()
{
    for (int i = 0; i < m_Count; ++i)
        RemoveAllFromEvent(i);
}

// Hands this object the source's present buffers and leaves fresh copies in the source, so later
// recording into the source does not change what this object replays. If the two have different
// event counts, only the events common to both are taken.
void CommandBufferEventLists::CopySnapshot(CommandBufferEventLists& source)
{
    const int count = std::min(m_Count, source.m_Count);
    for (int i = 0; i < count; ++i)
    {
        // Must come before the loop, which overwrites the source's entries. The references that
        // went with the old entries pass to this object, so no AddRef is needed.
        m_Lists[i].assign(source.m_Lists[i].begin(), source.m_Lists[i].end());
        for (RenderingCommandBuffer*& entry : source.m_Lists[i])
        {
            if (entry != nullptr)
                entry = new RenderingCommandBuffer(*entry);
        }
    }
}

// ---------------------------------------------------------------------------
// Native callbacks

uint32_t RegisterRenderEventCallback(RenderEventCallback callback)
{
    if (callback == nullptr)
        return 0;
    const uint32_t id = s_NextRenderEventID++;
    RenderEventCallbacks()[id] = callback;
    return id;
}

// Erasing an unknown ID does nothing, so unregistering twice, or with the 0 from a refused
// registration, is harmless.
void UnregisterRenderEventCallback(uint32_t id)
{
    RenderEventCallbacks().erase(id);
}

// ---------------------------------------------------------------------------
// Cameras

CommandBufferEventLists* GetCameraCommandBuffers(Camera& camera)
{
    // Purely a query: a camera without a render loop or without lists gives null, and nothing is
    // created. RunCameraCommandBuffers uses it so that cameras without command buffers stay cheap.
    CameraRenderLoop* loop = camera.GetRenderLoop();
    return loop != nullptr ? loop->commandBuffers : nullptr;
}

CommandBufferEventLists& GetOrCreateCameraCommandBuffers(Camera& camera)
{
    // The lists are made on the first request and then kept in the camera's render loop, so
    // repeated calls return the same object.
    CameraRenderLoop& loop = CameraRender::GetRenderLoop(camera);
    if (loop.commandBuffers == nullptr)
        loop.commandBuffers = new CommandBufferEventLists(CommandBufferEventLists::kCameraEventCount);
    return *loop.commandBuffers;
}

void RunCameraCommandBuffers(Camera& camera, int32_t event)
{
    CommandBufferEventLists* lists = GetCameraCommandBuffers(camera);
    ShaderPassContext* context = GetGlobalShaderPassContext();
    // Checked before the queue is built, so an event without buffers costs next to nothing.
    if (lists == nullptr || context == nullptr || lists->IsEmpty(event))
        return;
    // Has to live through both calls, because Prepare stores node indices into this queue and
    // Execute reads the nodes. The temporaries and material data outlast it, until
    // ReleaseTemporaries is called.
    RenderNodeQueue queue(kMemTempJobAlloc);
    // All buffers of the event are prepared before the first one executes, so nothing a buffer
    // draws or binds in Execute can affect the preparation of the next.
    lists->PrepareEvent(event, *context, queue);
    lists->ExecuteEvent(event, *context, queue);
}

GlobalCallbackList<Camera&>& GetCameraPreRenderCallbacks()
{
    static GlobalCallbackList<Camera&> callbacks;
    return callbacks;
}

namespace
{
// A plain function with a fixed address, which lets UninstallCommandBuffers recognise its own hook
// by comparison.
void InvokeCameraPreRender(Camera& camera)
{
    GetCameraPreRenderCallbacks().Invoke(camera);
}
}  // namespace

void InstallCommandBuffers()
{
    // The same runner serves both camera events raised by the camera and those raised by the
    // render loop's passes.
    GetCameraRenderHooks().preRender = InvokeCameraPreRender;
    GetCameraRenderHooks().cameraEvent = RunCameraCommandBuffers;
    GetRenderLoopPassHooks().cameraEvent = RunCameraCommandBuffers;
    // The registry is optional; without it the hooks still work and plug-ins just get no table.
    // The cast is there because the interface is passed as a non-const pointer, while the table
    // itself is constant.
    if (HasPluginInterfaceRegistry())
        GetPluginInterfaces().RegisterInterface(kPluginRenderEventInterfaceGUID,
                                                const_cast<PluginRenderEventInterface*>(&kPluginRenderEvents));
}

void UninstallCommandBuffers()
{
    // A hook is cleared only if it still points to the function installed here, so one that
    // someone else has put in since is left alone.
    if (GetCameraRenderHooks().preRender == InvokeCameraPreRender)
        GetCameraRenderHooks().preRender = nullptr;
    if (GetCameraRenderHooks().cameraEvent == RunCameraCommandBuffers)
        GetCameraRenderHooks().cameraEvent = nullptr;
    if (GetRenderLoopPassHooks().cameraEvent == RunCameraCommandBuffers)
        GetRenderLoopPassHooks().cameraEvent = nullptr;
}
