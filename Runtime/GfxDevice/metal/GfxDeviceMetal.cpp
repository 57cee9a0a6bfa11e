/*
 * Runs the Metal side of a frame: it fills in the capabilities, manages the command buffer,
 * encoder and constant ring, and makes, fills and frees vertex and index buffers. StartFrame takes
 * the shell's surfaces once per frame; ShowFrame closes the pass, lets the shell finish, commits
 * the command buffer and opens the next frame. The frame counter stamps the constants the CPU
 * writes, and the completion handler raises the completed frame that frees them for reuse. When a
 * record path is set, each command buffer's calls are also written as text, with object names
 * renumbered so that two runs can be compared.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Kits/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/PluginDeviceEvents.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalClassTable.h"
#include "Runtime/GfxDevice/metal/ShellMetal.h"
#include "Runtime/GfxDevice/metal/SurfaceRecordMetal.h"
#include "Runtime/Platform/iOS/PlatformInfo.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
// Rounds up to a power of two: 3000 gives 32 - clz(2999) = 12 and so 4096, while 2048 stays 2048.
// Values of 0 and 1 return early because __builtin_clz(0) is undefined; values above 2^31 must not
// be passed, since the shift would reach 32.
uint32_t NextPowerOfTwo(uint32_t value)
{
    if (value <= 1)
        return 1;
    return 1u << (32 - __builtin_clz(value - 1));
}
}  // namespace

// Most entries are fixed numbers; the name, the memory size, formats 48 to 59 and the sample masks
// come from the arguments. A null device is accepted and gives an empty renderer name.
void FillMetalDeviceCaps(mtl::Device* device, GfxDeviceCaps& caps, int physicalMemoryMB)
{
    caps.rendererString = device != nullptr ? device->deviceName() : std::string();
    caps.vendorString = "Apple";
    caps.versionString = "Metal";
    caps.driverVersionString = "Metal";
    caps.fixedVersionString = "Metal";
    caps.vendorID = 0;
    caps.rendererID = 0;
    caps.shaderCapsLevel = 30;
    caps.graphicsTier = 1;
    caps.vertexChannelMask = 134;
    // A quarter of the rounded-up memory: 3000 MB becomes 4096 / 4 = 1024. Zero or negative sizes
    // become 0, since 1 / 4 is an integer division.
    caps.videoMemoryMB = (float)(NextPowerOfTwo((uint32_t)(physicalMemoryMB > 0 ? physicalMemoryMB : 0)) / 4);
    caps.maxTextureSize = 4096;
    caps.maxCubeMapSize = 4096;
    caps.maxRenderTextureSize = 4096;
    caps.maxTextureArraySlices = 2048;
    caps.maxAnisotropy = 16;
    caps.hasAnisotropicFiltering = true;
    caps.maxTextureImageUnits = 16;
    caps.maxTexUnits = 16;
    caps.maxTexCoords = 16;
    caps.maxMRTs = 4;
    caps.npotSupport = 2;
    caps.npotRenderTextureSupport = 2;
    caps.has3DTextures = true;
    caps.has2DArrayTextures = true;
    caps.hasMipMaxLevel = true;
    caps.hasBlendMinMax = true;
    caps.hasSeparateAlphaBlend = true;
    caps.hasBlendSubtract = true;
    caps.hasHalfFloatVertexData = true;
    caps.hasDepthTextures = true;
    caps.hasRenderTargetStencil = true;
    caps.hasDepthStencilTextures = true;
    caps.hasMultisampleRenderTargets = true;
    caps.hasTextureLodBias = true;
    caps.hasTimerQuery = false;
    caps.hasTransformFeedback = false;
    caps.isCoreProfile = false;
    caps.isES2 = false;
    caps.hasRenderTextures = true;
    caps.hasSRGBReadWrite = true;
    caps.usesGenericVertexAttributes = true;

    for (int format = 9; format <= 12; ++format)
        caps.supportsTextureFormat[format] = false;
    for (int format = 14; format <= 20; ++format)
        caps.supportsTextureFormat[format] = true;
    for (int format = 30; format <= 33; ++format)
        caps.supportsTextureFormat[format] = true;
    for (int format = 41; format <= 47; ++format)
        caps.supportsTextureFormat[format] = true;
    const bool astc = device != nullptr && device->supportsFeatureSet(1);
    for (int format = 48; format <= 59; ++format)
        caps.supportsTextureFormat[format] = astc;

    for (int format = 0; format < kGfxRenderTextureFormatCount; ++format)
        caps.supportsRenderTextureFormat[format] =
            (format >= 0 && format <= 6) || format == 8 || (format >= 11 && format <= 19) || format == 22;

    uint32_t mask = 0;
    const bool responds = device != nullptr && device->respondsToSelector("supportsTextureSampleCount:");
    for (uint32_t samples : {2u, 4u, 8u})
    {
        // Bit n stands for n samples, so 2, 4 and 8 together give 4 + 16 + 256 = 276. When the
        // query cannot be asked, the || claims all three counts without calling the device, which
        // also covers a null device.
        if (!responds || device->supportsTextureSampleCount(samples))
            mask |= 1u << samples;
    }
    for (int format = 0; format < kGfxRenderTextureFormatCount; ++format)
    {
        caps.renderTextureSampleMasks[format] = mask;
        caps.renderTextureSampleMasksSRGB[format] = mask;
    }
}

// Makes the device, or returns null when the shell has none. The shell's display setup runs before
// the device is asked for, and the capabilities are filled before the constructor runs, so code
// reached from there can already read them.
GfxDeviceMetal* CreateMetalGfxDevice()
{
    LookUpMetalClasses();
    ShellInitMainDisplayRendering();
    int width = 0, height = 0;
    ShellGetScreenSizeMetal(&width, &height);
    PrintConsole("Init: screen size %ux%u\n", (unsigned)width, (unsigned)height);
    mtl::Device* device = ShellGetMetalDeviceForDevice();
    if (device == nullptr)
        return nullptr;
    PrintConsole("Initializing Metal device caps: %s\n", device->deviceName().c_str());
    FillMetalDeviceCaps(device, GetGraphicsCapabilities(), GetPhysicalMemoryMB());
    GfxDeviceMetal* created = QUARN_NEW(GfxDeviceMetal, kMemGfxDevice)(device);
    if (HasCommandLineArgument("metal-record"))
        created->SetRecordPath(GetFirstCommandLineValue("metal-record"));
    return created;
}

// ---------------------------------------------------------------------------
// Vertex layouts

VertexDeclarationCacheMetal::~VertexDeclarationCacheMetal() { Clear(); }

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelLayout& layout)
{
    VertexDeclarationMetal* declaration = QUARN_NEW(VertexDeclarationMetal, kMemGfxDevice)();
    declaration->layout = layout;
    return declaration;
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    QUARN_DELETE(static_cast<VertexDeclarationMetal*>(declaration), kMemGfxDevice);
}

// ---------------------------------------------------------------------------
// Construction

GfxDeviceMetal::GfxDeviceMetal(mtl::Device* device) : m_Device(device)
{
    if (m_Device != nullptr)
        m_Device->retain();
    std::memset(m_BoundTextures, 0xFF, sizeof(m_BoundTextures));
    std::memset(&m_Targets, 0, sizeof(m_Targets));
    m_ClearBindings.Clear();

    // The back-buffer records: sample count 1, 2D, rows top-down.
    EnsureBackBufferRecords();
    SurfaceRecordMetal* color = GetBackBufferColorRecord();
    DepthSurfaceRecordMetal* depth = GetBackBufferDepthRecord();
    color->dimension = kTexDim2D;
    color->flip = 1;
    depth->dimension = kTexDim2D;
    depth->flip = 1;

    m_Ring.NextBuffer();
    ForgetCachedState();
    ClearStats();
    SetRenderer(kGfxRendererMetal);
    SetAppliesPreparedParameters(true);
    SetDepthBiasOffset(0.0f, 0.0f);
    SetForcedCullMode(-1);

    static const float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultAttributes = NewMetalBuffer(kOnes, sizeof(kOnes));

    // Until a render-target setup is bound, the back buffer is the current target: one colour
    // surface and no cube face (-1).
    m_Targets.color[0] = color;
    m_Targets.depth = depth;
    m_Targets.colorCount = 1;
    m_Targets.cubemapFace = -1;

    NotifyPluginsDeviceEvent(m_Device, kGfxRendererMetal, kPluginDeviceEventInitialize);
}

// Takes the device down in a fixed order: plug-ins are told first, an open pass is ended before
// its command buffer is committed, and the record file is closed only after that commit has
// written to it. The reference to the Metal device goes last.
GfxDeviceMetal::~GfxDeviceMetal()
{
    NotifyPluginsDeviceEvent(nullptr, kGfxRendererMetal, kPluginDeviceEventShutdown);
    if (m_PassOpen)
        EndEncoder();
    m_PassOpen = false;
    ReleaseClearPrograms();
    DestroyImmediateAndDefaultStreams();
    ReleaseDynamicVBO();
    m_Ring.Reset();
    for (auto& sampler : m_Samplers)
        if (sampler.second != nullptr)
            sampler.second->release();
    m_Samplers.clear();
    for (auto& pipeline : m_Pipelines)
        if (pipeline.second != nullptr)
            pipeline.second->release();
    m_Pipelines.clear();
    for (auto& state : m_DepthStencils)
        if (state.second != nullptr)
            state.second->release();
    m_DepthStencils.clear();
    // Work still in the command buffer is sent and waited for. This commit adds no completion
    // handler, so it does not change the counts compared below.
    if (m_CommandBuffer != nullptr)
        CommitCommandBuffer(true);
    // The wait is bounded at 1000 sleeps of a millisecond, about a second; a handler that runs
    // later still finds its counter, because it shares ownership of it.
    if (m_CommittedFrames > 0)
    {
        // The last frame's handler runs on the kit's thread: wait for it a
        // while, so the count says what the GPU finished.
        for (int i = 0; i < 1000 && GetCompletedHandlerCount() < m_CommittedFrames; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        PrintConsole("Metal: %d frames committed, %d completion handlers run\n", m_CommittedFrames,
                     GetCompletedHandlerCount());
    }
    if (m_RecordFile != nullptr)
        std::fclose(m_RecordFile);
    m_RecordFile = nullptr;
    if (m_DefaultAttributes != nullptr)
        m_DefaultAttributes->release();
    // The back-buffer records only alias the shell's textures.
    for (SurfaceRecordMetal* record : {GetBackBufferColorRecord(), static_cast<SurfaceRecordMetal*>(GetBackBufferDepthRecord())})
    {
        record->texture = nullptr;
        record->resolveOrStencil = nullptr;
    }
    GetBackBufferDepthRecord()->resolvedDepth = nullptr;
    GetBackBufferDepthRecord()->resolvedStencil = nullptr;
    if (m_Device != nullptr)
        m_Device->release();
}

SurfaceRecordMetal* GfxDeviceMetal::GetBackBufferColorRecord() const
{
    return static_cast<SurfaceRecordMetal*>(const_cast<GfxDeviceMetal*>(this)->GfxDevice::GetScreenColorSurface());
}

DepthSurfaceRecordMetal* GfxDeviceMetal::GetBackBufferDepthRecord() const
{
    return static_cast<DepthSurfaceRecordMetal*>(const_cast<GfxDeviceMetal*>(this)->GfxDevice::GetScreenDepthSurface());
}

// ---------------------------------------------------------------------------
// Cached state and simple state

void GfxDeviceMetal::ForgetCachedState()
{
    GfxDevice::ForgetCachedState();
    // A new encoder starts with none of the old one's state, so whatever was remembered as set
    // must be dropped and set again.
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    m_TexturesDirty = true;
    for (int i = 0; i < 4; ++i)
    {
        m_VertexBuffers[i] = nullptr;
        m_VertexOffsets[i] = -1;
    }
    m_LastPipeline = nullptr;
    m_HasLastPipeline = false;
    m_StencilRef = -1;
}

void GfxDeviceMetal::SetFlipProjectionY(bool flip)
{
    if (flip == IsProjectionFlipped())
        return;
    GfxDevice::SetFlipProjectionY(flip);
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetDepthBiasOffset(float bias, float slopeBias)
{
    GfxDevice::SetDepthBiasOffset(bias, slopeBias);
    m_RasterDirty = true;
}

void GfxDeviceMetal::EnableSRGBOutput(bool enable) { m_SRGBOutput = enable; }
bool GfxDeviceMetal::IsSRGBOutputEnabled() { return m_SRGBOutput; }

void GfxDeviceMetal::SetUserWindingFlip(bool flip)
{
    // The old value is compared before it is overwritten; the setters below keep the same order,
    // so a repeated value does not dirty the raster state.
    if (flip != m_UserWindingFlip)
        m_RasterDirty = true;
    m_UserWindingFlip = flip;
}

void GfxDeviceMetal::OverrideCullMode(int mode)
{
    if (mode != GetForcedCullMode())
        m_RasterDirty = true;
    SetForcedCullMode(mode);
}

void GfxDeviceMetal::SetFillWireframe(bool wireframe)
{
    if ((uint8_t)wireframe != m_FillMode)
        m_RasterDirty = true;
    m_FillMode = wireframe ? 1 : 0;
}

bool GfxDeviceMetal::GetFillWireframe() { return m_FillMode != 0; }

void GfxDeviceMetal::SetMirroredModelWinding(bool mirrored)
{
    if (mirrored != m_MirroredWinding)
        m_RasterDirty = true;
    m_MirroredWinding = mirrored;
}

// ---------------------------------------------------------------------------
// Command buffers and frames

void GfxDeviceMetal::EnsureCommandBuffer()
{
    m_Queue = ShellGetMetalCommandQueueForDevice();
    if (m_CommandBuffer != nullptr || m_Queue == nullptr)
        return;
    // The queue hands its buffers autoreleased: a pool of its own keeps the
    // device independent of the caller's pools.
    mtl::AutoreleasePool pool;
    mtl::CommandBuffer* buffer = m_Queue->commandBuffer();
    if (buffer == nullptr)
        return;
    // The pool drops its reference when this function returns; this one keeps the buffer until
    // CommitCommandBuffer.
    buffer->retain();
    // Takes the buffer's place in the queue's execution order now, at creation, instead of at
    // commit.
    buffer->enqueue();
    m_CommandBuffer = buffer;
}

namespace
{
// The next object name in the line at or after from ("MTLTexture#12"):
// its start and end, false when there is none.
bool FindMetalObjectName(const std::string& line, size_t from, size_t* start, size_t* end)
{
    size_t position = from;
    while (position < line.size())
    {
        const size_t found = line.find("MTL", position);
        if (found == std::string::npos)
            return false;
        size_t hash = found + 3;
        while (hash < line.size() && std::isalnum((unsigned char)line[hash]))
            ++hash;
        size_t last = hash + 1;
        while (last < line.size() && std::isdigit((unsigned char)line[last]))
            ++last;
        // A name needs at least one digit after the '#'. In "MTLTexture#12" hash is 10 and last is
        // 13; a bare "MTLTexture" fails the test and the search goes on behind it.
        if (hash < line.size() && line[hash] == '#' && last > hash + 1)
        {
            *start = found;
            *end = last;
            return true;
        }
        position = hash;
    }
    return false;
}

bool IsLabelLine(const std::string& line) { return line.compare(0, 6, "label ") == 0; }

// Lines the device's upload record put before a recorded call.
bool IsUploadOrLabelLine(const std::string& line)
{
    return line.compare(0, 7, "upload ") == 0 || IsLabelLine(line);
}
}  // namespace

// Numbering depends on the order of calls: a name gets its number when first seen and keeps it for
// this object's life, so lines must be renamed in the order they are written out. With
// MTLTexture#12 seen first and MTLTexture#40 next, they become #1 and #2.
std::string MetalRecordNames::Rename(const std::string& line)
{
    // "MTLTexture#12" -> "MTLTexture#3": objects numbered by their first
    // appearance in the record, class by class.
    std::string out;
    size_t position = 0;
    size_t start = 0, end = 0;
    while (FindMetalObjectName(line, position, &start, &end))
    {
        const std::string name = line.substr(start, end - start);
        auto found = m_Names.find(name);
        if (found == m_Names.end())
        {
            const std::string className = name.substr(0, name.find('#'));
            found = m_Names.emplace(name, className + "#" + std::to_string(++m_Counts[className])).first;
        }
        out.append(line, position, start - position);
        out += found->second;
        position = end;
    }
    out.append(line, position, std::string::npos);
    return out;
}

// Renames one command buffer's record. Ordinary lines keep their order; a stretch of neighbouring
// upload and label lines goes to WriteUploadRun as a whole, because only inside such a stretch may
// the order change.
std::vector<std::string> MetalRecordNames::RenameRecord(const std::vector<std::string>& record)
{
    std::vector<std::string> out;
    out.reserve(record.size());
    size_t i = 0;
    while (i < record.size())
    {
        if (!IsUploadOrLabelLine(record[i]))
        {
            out.push_back(Rename(record[i]));
            ++i;
            continue;
        }
        size_t runEnd = i;
        while (runEnd < record.size() && IsUploadOrLabelLine(record[runEnd]))
            ++runEnd;
        WriteUploadRun(record, i, runEnd, out);
        i = runEnd;
    }
    return out;
}

// Writes one run of upload and label lines in an order that rests on the objects' original numbers
// only when nothing else tells them apart. Lines are grouped by object, the groups are sorted, and
// only then are the names renumbered, so new numbers follow the sorted order.
void MetalRecordNames::WriteUploadRun(const std::vector<std::string>& record, size_t begin, size_t end,
                                      std::vector<std::string>& out)
{
    struct Resource
    {
        std::string name;
        uint64_t number = 0;
        std::string firstUpload;  // the run's first upload line, the name left out
        std::vector<size_t> lines;
    };
    std::vector<Resource> resources;
    std::map<std::string, size_t> byName;
    for (size_t i = begin; i < end; ++i)
    {
        const std::string& line = record[i];
        size_t start = 0, last = 0;
        std::string name;
        if (FindMetalObjectName(line, 0, &start, &last))
            name = line.substr(start, last - start);
        auto found = byName.find(name);
        if (found == byName.end())
        {
            // The map holds an index and not a pointer, since push_back may move the resources.
            found = byName.emplace(name, resources.size()).first;
            Resource resource;
            resource.name = name;
            if (!name.empty())
                resource.number = std::strtoull(name.c_str() + name.find('#') + 1, nullptr, 10);
            resources.push_back(std::move(resource));
        }
        Resource& resource = resources[found->second];
        resource.lines.push_back(i);
        // Labels stay in m_Labels after the run, so an object labelled once is still sorted by
        // that label in later runs; a newer label replaces it.
        if (IsLabelLine(line))
        {
            // "label MTLTexture#12: Checker"
            if (!name.empty() && last + 2 <= line.size())
                m_Labels[name] = line.substr(last + 2);
        }
        else if (resource.firstUpload.empty())
            resource.firstUpload = name.empty() ? line : line.substr(0, start) + line.substr(last);
    }
    auto labelOf = [&](const Resource& resource) -> const std::string& {
        static const std::string none;
        auto found = m_Labels.find(resource.name);
        return found == m_Labels.end() ? none : found->second;
    };
    std::vector<size_t> order(resources.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The label decides first, then the first upload with its name cut out, then the original
    // number, compared as a number so that 9 comes before 10. Two unlabelled textures with
    // different upload text are thus ordered by that text, whichever was created first.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Resource& x = resources[a];
        const Resource& y = resources[b];
        if (const int byLabel = labelOf(x).compare(labelOf(y)))
            return byLabel < 0;
        if (const int byUpload = x.firstUpload.compare(y.firstUpload))
            return byUpload < 0;
        return x.number < y.number;
    });
    for (size_t index : order)
        for (size_t line : resources[index].lines)
            out.push_back(Rename(record[line]));
}

int GfxDeviceMetal::GetCompletedHandlerCount() const { return m_HandlersRun->load(std::memory_order_acquire); }

// Starts a new record, or stops recording for an empty path. Opening with "w" empties an existing
// file, and a file that cannot be opened leaves recording off.
void GfxDeviceMetal::SetRecordPath(const std::string& path)
{
    if (m_RecordFile != nullptr)
        std::fclose(m_RecordFile);
    m_RecordFile = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
    if (!path.empty() && m_RecordFile == nullptr)
        LogFormat(kLogModeError, 0, "Metal: the command record file %s cannot be written", path.c_str());
    // The record shows the uploads too: texture and buffer bytes the CPU
    // wrote, with their sizes and hashes.
    if (m_Device != nullptr)
        m_Device->setRecordsUploads(m_RecordFile != nullptr);
}

// Sends the open command buffer and lets go of it, so that the next EnsureCommandBuffer makes a
// new one; does nothing when none is open. An encoder still open on the buffer must be ended
// first.
void GfxDeviceMetal::CommitCommandBuffer(bool wait)
{
    if (m_CommandBuffer == nullptr)
        return;
    if (m_RecordFile != nullptr)
    {
        // Uploads are noted before record() is read, or they would be absent from the text written
        // here.
        m_CommandBuffer->noteUploads();
        for (const std::string& line : m_RecordNames.RenameRecord(m_CommandBuffer->record()))
            std::fprintf(m_RecordFile, "%s\n", line.c_str());
        // The text follows m_CommittingFrame and not wait, because a recorded frame waits too and
        // would otherwise be listed as the second kind.
        std::fprintf(m_RecordFile, m_CommittingFrame ? "commit\n" : "commit and wait\n");
    }
    m_CommandBuffer->commit();
    if (wait)
        m_CommandBuffer->waitUntilCompleted();
    m_CommandBuffer->release();
    m_CommandBuffer = nullptr;
}

// Opens a pass, making a command buffer if needed. m_Encoder stays null when there is no command
// buffer or no descriptor. The previous encoder must have gone through EndEncoder first: its
// pointer is simply overwritten here, and Metal allows one open encoder per command buffer.
void GfxDeviceMetal::BeginEncoder(mtl::RenderPassDescriptor* descriptor)
{
    EnsureCommandBuffer();
    if (m_PassDescriptor != nullptr)
        m_PassDescriptor->release();
    m_PassDescriptor = descriptor;
    if (m_PassDescriptor != nullptr)
        m_PassDescriptor->retain();
    m_Encoder = nullptr;
    if (m_CommandBuffer != nullptr && descriptor != nullptr)
    {
        mtl::AutoreleasePool pool;
        m_Encoder = m_CommandBuffer->renderCommandEncoderWithDescriptor(descriptor);
        // This reference outlives the pool above and is given back in EndEncoder.
        if (m_Encoder != nullptr)
            m_Encoder->retain();
    }
}

void GfxDeviceMetal::EndEncoder()
{
    if (m_PassDescriptor != nullptr)
        m_PassDescriptor->release();
    m_PassDescriptor = nullptr;
    if (m_Encoder != nullptr)
    {
        m_Encoder->endEncoding();
        m_Encoder->release();
    }
    m_Encoder = nullptr;
}

bool GfxDeviceMetal::CanRenderFrame() { return true; }

void GfxDeviceMetal::StartFrame()
{
    // Several calls within one frame set up the shell only once; the counter moves on in
    // BeginNextFrame. A surface the shell does not have leaves that back-buffer record as it was.
    if (m_LastSetUpFrame != GetMetalFrameCounter())
    {
        ShellStartFrameRenderingMetal();
        // The shell's display records are this device's own records (the
        // shell makes them for the device, not through the threaded client).
        if (GfxRenderSurface* color = ShellGetMainColorSurface())
            ShareSurface(GetBackBufferColorRecord(), color);
        if (GfxRenderSurface* depth = ShellGetMainDepthSurface())
            ShareSurface(GetBackBufferDepthRecord(), depth);
        m_LastSetUpFrame = GetMetalFrameCounter();
    }
    SetInsideFrame(true);
    EnsureCommandBuffer();
}

void GfxDeviceMetal::FinishFrame() { SetInsideFrame(false); }

// Ends the frame in a fixed order. The pass is closed before the shell's turn, the shell's turn
// comes before the commit so that whatever it adds to the command buffer goes out with this frame,
// and the next frame opens only when the old buffer has been handed over.
void GfxDeviceMetal::ShowFrame()
{
    // 1.
    EndRenderPass();
    // 2.
    PresentFrameRecordMetal record;
    std::memset(&record, 0, sizeof(record));
    // Takes the counters from the engine's current device when there is one, which need not be
    // this object, and from this device otherwise.
    const GfxDeviceStats& stats = (HasGfxDevice() ? GetGfxDevice() : *this).GetStats();
    const GfxDeviceStats::DrawCounters& draws = stats.GetDrawCounters();
    record.batches = draws.calls;
    record.draws = draws.ranges;
    record.primitives = draws.primitives;
    record.vertices = draws.vertices;
    const GfxDeviceStats::TargetCounters& targets = stats.GetTargetCounters();
    record.deviceCounters[0] = targets.renderTargetChanges;
    record.deviceCounters[1] = targets.vertexBufferUploads;
    record.deviceCounters[2] = targets.vertexBufferUploadBytes;
    record.deviceCounters[3] = targets.indexBufferUploads;
    record.deviceCounters[4] = targets.indexBufferUploadBytes;
    record.deviceCounters[5] = draws.setPassCalls;
    ShellNotifyPresent(&record);
    // 3.
    ForgetCachedState();
    // 4.
    ShellEndFrameRenderingMetal();
    // 5.
    CommitFrame();
    // 6.
    BeginNextFrame(ShellGetMainColorSurface(), ShellGetMainDepthSurface());
}

void GfxDeviceMetal::CommitFrame()
{
    // The ring's writes are recorded before EndFrame, which may trim slots, and before the commit,
    // which writes the record out.
    if (m_RecordFile != nullptr)
        m_Ring.RecordFrameWrites();
    m_Ring.EndFrame();
    if (m_CommandBuffer != nullptr)
    {
        const int32_t frame = GetMetalFrameCounter();
        // The handler gets copies of the frame number and of the shared counter: it may run after
        // the frame counter has advanced or after the device is gone.
        std::shared_ptr<std::atomic<int>> handlersRun = m_HandlersRun;
        // Added before the commit, as Metal requires. SetMetalCompletedFrame is what lets the ring
        // reuse buffers stamped up to this frame.
        m_CommandBuffer->addCompletedHandler([frame, handlersRun](mtl::CommandBuffer*) {
            SetMetalCompletedFrame(frame);
            handlersRun->fetch_add(1, std::memory_order_acq_rel);
        });
        m_CommittedFrames += 1;
    }
    // While recording, each frame waits for its buffer: which buffers are
    // free again, and so what is made and reused, then does not depend on
    // when the completion thread gets to them, and two runs of the same
    // work give the same record.
    m_CommittingFrame = true;
    CommitCommandBuffer(m_RecordFile != nullptr);
    m_CommittingFrame = false;
}

void GfxDeviceMetal::BeginNextFrame(GfxRenderSurface* color, GfxRenderSurface* depth)
{
    // Advances first, so that the ring buffer taken at the end is stamped with the new frame and
    // not with the one just committed.
    AdvanceMetalFrameCounter();
    EnsureCommandBuffer();
    SetScreenSurfaces(color, depth);
    SurfaceRecordMetal* backColor = GetBackBufferColorRecord();
    DepthSurfaceRecordMetal* backDepth = GetBackBufferDepthRecord();
    backColor->pendingLoadAction = 1;
    backDepth->pendingLoadAction = 1;
    RenderTargetSetupMetal setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = backColor;
    setup.depth = backDepth;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    // The setup takes over the pending actions, and the records go back to 0 straight after, so
    // they apply to this one binding.
    setup.colorLoadActions[0] = backColor->pendingLoadAction;
    setup.colorStoreActions[0] = backColor->pendingStoreAction;
    setup.depthLoadAction = backDepth->pendingLoadAction;
    setup.depthStoreAction = backDepth->pendingStoreAction;
    backColor->pendingLoadAction = 0;
    backColor->pendingStoreAction = 0;
    backDepth->pendingLoadAction = 0;
    backDepth->pendingStoreAction = 0;
    BindRenderTargetSetup(setup);
    // A buffer carries a single stamp, so each frame starts in one of its own and does not go on
    // writing in the committed frame's.
    m_Ring.NextBuffer();
    // NextBuffer zeroes the write offset but keeps the block size. A leftover 768 would make the
    // next BeginBlock start at 768 instead of 0.
    m_Ring.ResetBlock();
}

bool GfxDeviceMetal::IsValidState() { return true; }

void GfxDeviceMetal::FinishGpu() {}

void GfxDeviceMetal::ReloadResources() {}

// ---------------------------------------------------------------------------
// Buffers

IndexBuffer* GfxDeviceMetal::NewIndexBuffer()
{
    IndexBufferMetal* buffer = QUARN_NEW(IndexBufferMetal, kMemGfxDevice)();
    LinkBuffer(buffer);
    return buffer;
}

VertexBuffer* GfxDeviceMetal::NewVertexBuffer()
{
    VertexBufferMetal* buffer = QUARN_NEW(VertexBufferMetal, kMemGfxDevice)();
    LinkBuffer(buffer);
    return buffer;
}

void GfxDeviceMetal::FillBuffer(GfxBuffer* buffer, int usage, int mode, uint64_t size, const void* data,
                                uint32_t flags)
{
    BufferMetalState* state = GetBufferMetalState(buffer);
    if (state == nullptr)
        return;
    // SetFill below gets the size that Update returned, which need not be the size asked for. The
    // upload statistics count the requested size, and only when data was given.
    const uint64_t held = state->Update(usage, data, size);
    if (buffer->IsIndexBuffer())
        static_cast<IndexBufferMetal*>(buffer)->SetFill(usage, mode, held);
    else
        static_cast<VertexBufferMetal*>(buffer)->SetFill(usage, mode, held);
    if (data != nullptr)
        GetStats().AddBufferUpload(buffer->IsIndexBuffer(), size);
}

// A buffer without Metal state gives null. Otherwise the caller writes through the returned
// pointer and then reports the bytes with FinishBufferWrite.
void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size)
{
    BufferMetalState* state = GetBufferMetalState(buffer);
    if (state == nullptr)
        return nullptr;
    GetStats().AddBufferUpload(buffer->IsIndexBuffer(), buffer->GetSize());
    return state->BeginWrite(offset, size);
}

void GfxDeviceMetal::FinishBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten)
{
    if (BufferMetalState* state = GetBufferMetalState(buffer))
        state->FinishWrite(bytesWritten);
}

void GfxDeviceMetal::FreeBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unlinked first, so that the device does not keep track of a deleted buffer. The delete then
    // names the concrete type, matching how it was allocated.
    UnlinkBuffer(buffer);
    if (buffer->IsIndexBuffer())
        QUARN_DELETE(static_cast<IndexBufferMetal*>(buffer), kMemGfxDevice);
    else
        QUARN_DELETE(static_cast<VertexBufferMetal*>(buffer), kMemGfxDevice);
}

void GfxDeviceMetal::LabelBuffer(GfxBuffer* buffer, const char* name)
{
    BufferMetalState* state = GetBufferMetalState(buffer);
    // The label goes to the Metal buffer held at this moment; an object that holds none is
    // skipped.
    if (state != nullptr && state->GetCurrentBuffer() != nullptr && name != nullptr)
        state->GetCurrentBuffer()->setLabel(name);
}

DynamicVBO* GfxDeviceMetal::MakeDynamicVBO()
{
    return QUARN_NEW(GenericDynamicVBO, kMemGfxDevice)(*this, 2, 0x400000, 0x10000);
}

void* GfxDeviceMetal::GetNativeDevice() { return m_Device; }

// ---------------------------------------------------------------------------
// The current command buffer and the back end

mtl::CommandBuffer* GetCurrentCommandBufferMetal()
{
    if (!HasGfxDevice())
        return nullptr;
    GfxDevice& backend = GetBackendGfxDevice();
    // The back end is asked, not the front device, and this check is what makes the downcast below
    // valid.
    if (backend.GetRenderer() != kGfxRendererMetal)
        return nullptr;
    return static_cast<GfxDeviceMetal&>(backend).GetCommandBuffer();
}
