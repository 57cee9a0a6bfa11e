#pragma once

// Rendering command buffers: recorded, replayable lists of rendering
// commands (draw a renderer or a mesh, set targets, blit, clear, set global
// shader properties, make temporary targets, change shadow-map sampling,
// call a registered native callback). A buffer is not drawn on its own: it
// sits in the per-event lists of a camera (23 events) or of a light (4
// events), and the render code fires an event at fixed points of the frame.
// Firing runs two walks over every buffer of the event, in list order:
// Prepare (resolve references, fill render nodes, make temporary targets),
// then Execute (issue the commands on the device). Temporaries live until
// the camera has finished its frame (ReleaseTemporaries).
//
// The command bytes are a stream of variable-length records. Each record
// starts at the first multiple of 4 at or after the cursor with its 32-bit
// kind; its payload follows at once (packed) or at the next multiple of 8
// (aligned). Pointer-sized slots are 8 bytes, written by Prepare and read by
// Execute (recorded as zero). The layouts are fixed by kind (see the
// recorder, CommandBufferRecorder, which writes them). A record whose end or
// whose counts would pass the used size, or an unknown kind, ends the walk
// with the warning "Unknown RenderingCommandBuffer command: %d (previous
// command: %d) in %s" (19 as the previous kind for a first record). Every
// message is logged once per text as a warning.
//
// Native events carry the ID of a callback registered with
// RegisterRenderEventCallback (also offered to linked plug-ins through the
// plug-in registry); no address is ever read from the bytes.
//
// Main thread; the reference counts are atomic.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Callbacks/GlobalCallbackList.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"

class Camera;
class RenderNodeQueue;
class RenderTexture;
class SharedMaterialData;
struct ShaderPassContext;

enum RenderCommandKind : int32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandSetRenderTarget = 4,
    kRenderCommandSetMultipleRenderTargets = 5,
    kRenderCommandBlit = 6,
    kRenderCommandClear = 7,
    kRenderCommandCreateTemporaryTarget = 8,
    kRenderCommandNoOpWithOperand = 9,
    kRenderCommandSetFloat = 10,
    kRenderCommandSetVector = 11,
    kRenderCommandSetMatrix = 12,
    kRenderCommandSetTextureFromTarget = 13,
    kRenderCommandSetFloatArray = 14,
    kRenderCommandSetVectorArray = 15,
    kRenderCommandSetMatrixArray = 16,
    kRenderCommandSetShadowSampling = 17,
    kRenderCommandNativeEvent = 18,
    // The previous kind of a first record, in messages.
    kRenderCommandNone = 19,
};

// The render loop's texture slots a reference can name (CameraRenderLoop.h):
// 1 the current colour target, 2 the camera's target texture (null, the back
// buffer, accepted); 3 and 9 have no producer; others below 0 or above 15
// count as 0 (an explicit texture or a temporary).
enum BuiltinTargetType : int32_t
{
    kBuiltinTargetNone = 0,
    kBuiltinTargetCurrentActive = 1,
    kBuiltinTargetCameraTarget = 2,
    kBuiltinTargetCount = 16,
};

// Twelve bytes in the stream.
struct RenderTargetRef
{
    int32_t instanceID = 0;
    int32_t builtinType = kBuiltinTargetNone;
    // Property-name ID of a temporary target, -1 for none.
    int32_t nameID = -1;
};
static_assert(sizeof(RenderTargetRef) == 12, "three words");

struct CommandBufferTemporary
{
    int32_t nameID;
    RenderTexture* texture;
};

class RenderingCommandBuffer : public ThreadSharedObject
{
public:
    RenderingCommandBuffer();
    // Copies the bytes, the node count, the shadow-map flag, the temporary
    // list and the name; the retained material list starts empty.
    explicit RenderingCommandBuffer(const RenderingCommandBuffer& source);
    // Frees what it holds; releases nothing (ReleaseTemporaries first).
    ~RenderingCommandBuffer() override;
    RenderingCommandBuffer& operator=(const RenderingCommandBuffer&) = delete;

    // The first walk: the built-in target snapshot of the current camera,
    // drawNodeCount nodes reserved in the queue, then per record the
    // references resolved, nodes filled and temporaries made.
    void Prepare(ShaderPassContext& context, RenderNodeQueue& queue);
    // The second walk: the commands on the device, up to where the last
    // Prepare got (nothing without one); targets, the stencil flag and the
    // device matrices are restored after it.
    void Execute(ShaderPassContext& context, RenderNodeQueue& queue);
    // The properties-only walk of a light's shadow-map end (nothing unless
    // runsAtShadowMapEnd).
    void ExecutePropertyCommands(ShaderPassContext& context);
    // Resolves a reference's target into texture (see the file comment);
    // false, with its message, when it cannot be found.
    bool ResolveTarget(int32_t builtinType, int32_t nameID, const char* label, RenderTexture*& texture);
    // Temporaries back to the pool, retained material data released.
    void ReleaseTemporaries();

    dynamic_array<uint8_t>& GetBytes() { return m_Bytes; }
    const dynamic_array<uint8_t>& GetBytes() const { return m_Bytes; }
    const dynamic_array<CommandBufferTemporary>& GetTemporaries() const { return m_Temporaries; }
    size_t GetRetainedMaterialCount() const { return m_RetainedMaterials.size(); }

    uint32_t drawNodeCount;
    bool runsAtShadowMapEnd;
    std::string name;

private:
    SharedMaterialData* RetainMaterialData(int32_t materialInstanceID);
    void WalkError(int32_t kind, int32_t previous);

    dynamic_array<uint8_t> m_Bytes;
    // How far the last Prepare walked: the executing walks read the slots
    // it wrote and never go past it (0 before any Prepare).
    size_t m_PreparedSize;
    dynamic_array<CommandBufferTemporary> m_Temporaries;
    dynamic_array<SharedMaterialData*> m_RetainedMaterials;
    RenderTexture* m_Builtins[kBuiltinTargetCount];
};

// Writes records exactly as the walks read them: zeroed slots, property
// blocks in the sheets' flat form, drawNodeCount counting kinds 0 and 1.
// Nothing in the engine records buffers; tools and tests use this.
class CommandBufferRecorder
{
public:
    explicit CommandBufferRecorder(RenderingCommandBuffer& buffer) : m_Buffer(buffer) {}
    RenderingCommandBuffer& GetBuffer() { return m_Buffer; }

    void DrawRenderer(int32_t rendererID, int32_t materialID, int16_t subMesh, int16_t pass);
    void DrawMesh(const Matrix4x4f& matrix, int32_t meshID, int32_t materialID, int16_t subMesh, int16_t pass,
                  const class ShaderPropertySheet* properties = nullptr);
    void DrawProcedural(const Matrix4x4f& matrix, int32_t materialID, int32_t pass, int32_t topology,
                        int32_t vertexCount, int32_t instanceCount);
    void SetRenderTarget(const RenderTargetRef& target, int32_t mip = 0, int32_t face = -1, int32_t slice = 0);
    void SetMultipleRenderTargets(const RenderTargetRef* colors, int32_t count, const RenderTargetRef& depth);
    void Blit(const RenderTargetRef& source, const RenderTargetRef& destination, int32_t materialID = 0,
              int16_t pass = -1);
    void Clear(uint32_t flags, const ColorRGBAf& color, float depth, int32_t stencil);
    void CreateTemporaryTarget(int32_t nameID, int32_t width, int32_t height, int32_t colorFormat,
                               int32_t depthFormat, int32_t filter = 1, int32_t readWrite = 0,
                               int32_t antiAliasing = 1);
    void NoOp(int32_t operand);
    void SetFloat(int32_t nameID, float value);
    void SetVector(int32_t nameID, const Vector4f& value);
    void SetMatrix(int32_t nameID, const Matrix4x4f& value);
    void SetTextureFromTarget(int32_t nameID, const RenderTargetRef& target);
    void SetFloatArray(int32_t nameID, const float* values, int32_t count);
    void SetVectorArray(int32_t nameID, const Vector4f* values, int32_t count);
    void SetMatrixArray(int32_t nameID, const Matrix4x4f* values, int32_t count);
    void SetShadowSampling(const RenderTargetRef& target, int32_t mode);
    void NativeEvent(uint32_t callbackID, int32_t eventID);
    // A raw kind word (tests of damaged streams).
    void RawKind(int32_t kind);

private:
    size_t BeginRecord(int32_t kind, bool aligned);
    void Put(size_t offset, const void* data, size_t size);
    void PutBlock(const class ShaderPropertySheet* properties, size_t sizeOffset);
    void End(size_t end);
    void PutArray(int32_t kind, int32_t nameID, const void* values, int32_t count, size_t elementSize);

    RenderingCommandBuffer& m_Buffer;
};

// Per-event lists of buffers (23 for a camera, 4 for a light); each list
// holds one reference to each of its buffers.
class CommandBufferEventLists
{
public:
    enum
    {
        kCameraEventCount = 23,
        kLightEventCount = 4,
    };

    explicit CommandBufferEventLists(int count);
    // Frees the lists; releases no buffer (RemoveAll first).
    ~CommandBufferEventLists();
    CommandBufferEventLists(const CommandBufferEventLists&) = delete;
    CommandBufferEventLists& operator=(const CommandBufferEventLists&) = delete;

    int GetEventCount() const { return m_Count; }
    // Takes a reference; nothing for an event out of range.
    void Add(int event, RenderingCommandBuffer* buffer);
    const dynamic_array<RenderingCommandBuffer*>& GetList(int event) const { return m_Lists[event]; }
    bool IsEmpty(int event) const { return event < 0 || event >= m_Count || m_Lists[event].empty(); }

    void PrepareEvent(int event, ShaderPassContext& context, RenderNodeQueue& queue);
    void ExecuteEvent(int event, ShaderPassContext& context, RenderNodeQueue& queue);
    void ExecuteEventPropertiesOnly(int event, ShaderPassContext& context);
    void ReleaseTemporaries();
    void RemoveAll();
    void RemoveAllFromEvent(int event);
    // This object gets the source's buffer pointers, and each entry of the
    // source becomes a fresh copy: the data that stays in use keeps the
    // buffers others point to, the superseded data a private snapshot. No
    // count changes.
    void CopySnapshot(CommandBufferEventLists& source);

private:
    dynamic_array<RenderingCommandBuffer*>* m_Lists;
    int m_Count;
};

// The native callbacks records can name: an ID (from 1) per registration.
typedef void (*RenderEventCallback)(int eventID);
uint32_t RegisterRenderEventCallback(RenderEventCallback callback);
void UnregisterRenderEventCallback(uint32_t id);

// The camera's lists (null until the first buffer is added), and made on
// demand.
CommandBufferEventLists* GetCameraCommandBuffers(Camera& camera);
CommandBufferEventLists& GetOrCreateCameraCommandBuffers(Camera& camera);
// Fires a camera event: prepare, then execute, every buffer of its list over
// a fresh node queue with the global pass context.
void RunCameraCommandBuffers(Camera& camera, int32_t event);

// The engine's callback list for camera pre-render: called with each camera
// as its render begins (the render sequence's pre-render step).
GlobalCallbackList<Camera&>& GetCameraPreRenderCallbacks();

// Installs the camera events of the render sequence and the render loop, the
// pre-render step over that list
// (and publishes the callback registration to linked plug-ins), and takes
// them out.
void InstallCommandBuffers();
void UninstallCommandBuffers();
