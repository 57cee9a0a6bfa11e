// The Metal stand-in's device, command queues, command buffers and
// encoders, and the layer the shell takes its drawables from.
//
// The device answers name "Quarn Metal stand-in"; its answers to
// supportsFeatureSet: and supportsTextureSampleCount: are set by tests
// (including "does not respond"). It makes CPU-backed buffers and textures,
// states from descriptors and libraries from source text.
//
// A command buffer keeps one ordered record of every call of its encoders,
// objects named by creation order ("MTLTexture#12"), so two runs of the same
// work compare line for line. Render encoders validate what they record:
// the pipeline's attachment formats and sample count against the pass's,
// indexed draws inside their index buffer, a bound vertex buffer at every
// index the pipeline's vertex layout reads; a failure is a kit error naming
// the call's place in the record ("MTLCommandBuffer#5 call 3"). A pass runs
// its load actions (clears of colour, depth and stencil) when it begins and
// its store actions (multisample resolve by averaging) when it ends, on the
// CPU; draws change no pixels. Blit encoders copy textures and buffers and
// generate mipmaps (2 x 2 box filter) on the CPU.
//
// commit hands the buffer to the kit's completion thread, which completes
// buffers in commit order: presented drawables are returned to their layer,
// then the completed handlers run in the order they were added;
// waitUntilCompleted returns after them.
//
// The upload record (off until setRecordsUploads): what the CPU writes into
// the device's resources joins the command buffers' records, so that two
// runs of the same work compare their uploads too. Each texture upload
// ("upload replaceRegion: MTLTexture#12 level: 0 slice: 0 region: (0, 0, 0,
// 64, 64, 1) bytes: 16384 hash: ..."), each buffer made with bytes ("upload
// newBufferWithBytes: MTLBuffer#4 length: 256 hash: ...") and each label a
// texture or buffer is given ("label MTLTexture#12: Checker") waits in the
// device until a command buffer records its next line ("enqueue", an
// encoder's call) and goes in before it, or until the buffer's commit (or
// noteUploads); so does each write the back end names through a buffer's
// contents (Buffer::recordWrite: "upload contents: MTLBuffer#4 offset: 0
// bytes: 256 hash: ..."). The hash is ContentHash over the bytes uploaded (a
// region's rows without the source's padding), the size is in bytes.
//
// A layer (the shell's Metal layer) gives drawables of its drawable size and
// pixel format (80 or 81): at most three in flight; nextDrawable waits for
// one to come back (a presenting buffer completed, or the drawable released
// unpresented) at most maximumDrawableWait seconds (1 by default), then
// answers null.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Kits/Metal/MetalResources.h"

namespace mtl
{
class CommandQueue;
class CommandBuffer;
class Drawable;
class Layer;

class Device : public Object
{
public:
    Device();
    ~Device() override;

    const std::string& deviceName() const { return m_Name; }

    // Test settings: the answers, and whether the device responds at all.
    void setFeatureSetAnswer(uint32_t featureSet, bool supported);
    void setSampleCountAnswer(uint32_t count, bool supported);
    void setRespondsToSampleCountQuery(bool responds) { m_RespondsToSampleCount = responds; }
    bool respondsToSelector(const char* selector) const override;

    // False for sets not set true.
    bool supportsFeatureSet(uint32_t featureSet) const;
    // 1, 2 and 4 by default.
    bool supportsTextureSampleCount(uint32_t count) const;

    CommandQueue* newCommandQueue();
    // A zeroed buffer; null (kit error) for 0 bytes or above 256 MiB.
    Buffer* newBufferWithLength(size_t length, uint32_t options = 0);
    Buffer* newBufferWithBytes(const void* bytes, size_t length, uint32_t options = 0);
    // Null, with a kit error, for an unknown pixel format, a side of 0 or
    // above 16384, more mip levels than the size has, or a sample count the
    // device does not support.
    Texture* newTextureWithDescriptor(const TextureDescriptor* descriptor);
    SamplerState* newSamplerStateWithDescriptor(const SamplerDescriptor* descriptor);
    DepthStencilState* newDepthStencilStateWithDescriptor(const DepthStencilDescriptor* descriptor);
    // Null with an error when a function is missing or the vertex function
    // is not a vertex function.
    RenderPipelineState* newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor* descriptor, Error** error);
    // "Compiling": the scripted outcome for a text that contains a scripted
    // marker (an error: null and the error; a warning: the library and the
    // error object), else the library. The text is kept for
    // newFunctionWithName:.
    Library* newLibraryWithSource(const std::string& source, const CompileOptions* options, Error** error);
    void scriptCompileOutcome(const std::string& marker, bool fails, const std::string& message);

    // The upload record (see above); off by default. Turning it off drops
    // the lines still waiting.
    void setRecordsUploads(bool records);
    bool recordsUploads() const { return m_RecordsUploads.load(std::memory_order_acquire); }
    // A line for the next command buffer's record (nothing while off).
    void noteUpload(const std::string& line);
    // The lines waiting, oldest first; the device keeps none.
    std::vector<std::string> takeUploads();

private:
    struct CompileScript
    {
        std::string marker;
        bool fails;
        std::string message;
    };
    std::string m_Name = "Quarn Metal stand-in";
    std::vector<uint32_t> m_FeatureSets;
    uint32_t m_SampleCounts = (1u << 1) | (1u << 2) | (1u << 4);
    bool m_RespondsToSampleCount = true;
    std::vector<CompileScript> m_CompileScripts;
    std::atomic<bool> m_RecordsUploads{false};
    std::mutex m_UploadMutex;
    std::vector<std::string> m_Uploads;
};

class CommandQueue : public Object
{
public:
    explicit CommandQueue(Device* device);
    ~CommandQueue() override;
    Device* device() const { return m_Device; }
    // A new buffer (autoreleased into the caller's pool, as the framework
    // hands it; retain to keep it).
    CommandBuffer* commandBuffer();

private:
    Device* m_Device;
};

class RenderCommandEncoder;
class BlitCommandEncoder;

class CommandBuffer : public Object
{
public:
    enum Status
    {
        kNotEnqueued = 0,
        kEnqueued = 1,
        kCommitted = 2,
        kScheduled = 3,
        kCompleted = 4,
    };
    typedef std::function<void(CommandBuffer*)> Handler;

    explicit CommandBuffer(CommandQueue* queue);
    ~CommandBuffer() override;

    void enqueue();
    void commit();
    void waitUntilCompleted();
    void addCompletedHandler(Handler handler);
    void presentDrawable(Drawable* drawable);
    Status status() const;

    // Autoreleased like the buffer; null while another encoder is open or
    // after commit (kit error).
    RenderCommandEncoder* renderCommandEncoderWithDescriptor(RenderPassDescriptor* descriptor);
    BlitCommandEncoder* blitCommandEncoder();

    // The record: one line a call, in order.
    std::vector<std::string> record() const;
    // Appends a line (encoders); returns its place, 1 first.
    size_t note(const std::string& line);
    // A kit error at the given place of the record, noted in the record too.
    void fail(size_t place, const std::string& problem);
    // With the device's upload record on: the uploads waiting in the
    // device go into the record. commit calls it first; a reader of the
    // record before commit calls it itself.
    void noteUploads();

private:
    friend class RenderCommandEncoder;
    friend class BlitCommandEncoder;
    friend class CompletionThread;
    void encoderEnded() { m_EncoderOpen = false; }
    // Runs on the completion thread, which hands its reference over here:
    // the buffer is done with it (its handlers and drawables let go) before
    // it says it is complete, so a waiter that then releases the last
    // reference destroys it on its own thread and the completion thread
    // touches neither the buffer nor the heap for it afterwards.
    void complete();
    // Moves the device's waiting uploads into the record (m_Mutex held).
    void takeDeviceUploadsLocked();

    CommandQueue* m_Queue;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Completed;
    Status m_Status = kNotEnqueued;
    std::vector<Handler> m_Handlers;
    std::vector<Drawable*> m_Presented;
    std::vector<std::string> m_Record;
    bool m_EncoderOpen = false;
};

struct Viewport
{
    double originX, originY, width, height, znear, zfar;
};
struct ScissorRect
{
    uint32_t x, y, width, height;
};

class RenderCommandEncoder : public Object
{
public:
    RenderCommandEncoder(CommandBuffer* buffer, RenderPassDescriptor* descriptor);
    ~RenderCommandEncoder() override;

    void setRenderPipelineState(RenderPipelineState* state);
    void setDepthStencilState(DepthStencilState* state);
    void setStencilReferenceValue(uint32_t value);
    void setCullMode(uint32_t mode);
    void setFrontFacingWinding(uint32_t winding);
    void setTriangleFillMode(uint32_t mode);
    void setDepthBias(float bias, float slopeScale, float clamp);
    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);
    void setVertexBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void setVertexBufferOffset(size_t offset, uint32_t index);
    void setFragmentBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void setVertexTexture(Texture* texture, uint32_t index);
    void setFragmentTexture(Texture* texture, uint32_t index);
    void setVertexSamplerState(SamplerState* sampler, uint32_t index);
    void setFragmentSamplerState(SamplerState* sampler, uint32_t index);
    void drawPrimitives(uint32_t primitiveType, uint32_t vertexStart, uint32_t vertexCount, uint32_t instanceCount = 1);
    // Index type 0: 16-bit, 1: 32-bit.
    void drawIndexedPrimitives(uint32_t primitiveType, uint32_t indexCount, uint32_t indexType, Buffer* indexBuffer,
                               size_t indexBufferOffset, uint32_t instanceCount = 1);
    // Runs the pass's store actions; the encoder takes no more calls.
    void endEncoding();

    uint32_t drawCount() const { return m_Draws; }

private:
    bool Open(const char* call, size_t& place);
    void validateDraw(size_t place);
    void runLoadActions();
    void runStoreActions();

    CommandBuffer* m_Buffer;
    RenderPassDescriptor* m_Descriptor;
    RenderPipelineState* m_Pipeline = nullptr;
    Buffer* m_VertexBuffers[kMaximumBufferIndices] = {};
    bool m_Ended = false;
    uint32_t m_Draws = 0;
};

class BlitCommandEncoder : public Object
{
public:
    explicit BlitCommandEncoder(CommandBuffer* buffer);
    ~BlitCommandEncoder() override;

    // copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:
    // toTexture:destinationSlice:destinationLevel:destinationOrigin: (same
    // pixel format and sample count).
    void copyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel, Origin sourceOrigin, Size size,
                         Texture* destination, uint32_t destinationSlice, uint32_t destinationLevel,
                         Origin destinationOrigin);
    void copyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination, size_t destinationOffset, size_t size);
    // Every level from the one above it (2 x 2 box filter; plain formats).
    void generateMipmapsForTexture(Texture* texture);
    void endEncoding();

private:
    bool Open(const char* call, size_t& place);

    CommandBuffer* m_Buffer;
    bool m_Ended = false;
};

class Drawable : public Object
{
public:
    Drawable(Layer* layer, Texture* texture);
    ~Drawable() override;
    Texture* texture() const { return m_Texture; }
    Layer* layer() const { return m_Layer; }
    // Presented and its buffer completed.
    bool presented() const { return m_Presented; }

private:
    friend class CommandBuffer;
    void markPresented();

    Layer* m_Layer;
    Texture* m_Texture;
    bool m_Presented = false;
    bool m_Returned = false;
};

class Layer : public Object
{
public:
    Layer();
    ~Layer() override;

    Device* device() const { return m_Device; }
    void setDevice(Device* device);
    uint32_t pixelFormat() const { return m_PixelFormat; }
    // 80 or 81; others are refused with a kit error.
    void setPixelFormat(uint32_t format);
    Size drawableSize() const { return m_DrawableSize; }
    void setDrawableSize(uint32_t width, uint32_t height);
    // The shell's flags.
    bool framebufferOnly = true;
    bool presentsWithTransaction = false;
    bool opaque = true;
    double contentsScale = 1.0;

    // Autoreleased; null without a device or size, or when three drawables
    // stay in flight for the wait.
    Drawable* nextDrawable();
    double maximumDrawableWait = 1.0;
    int drawablesInFlight() const;

private:
    friend class Drawable;
    void drawableReturned();

    Device* m_Device = nullptr;
    uint32_t m_PixelFormat = PixelFormatBGRA8Unorm;
    Size m_DrawableSize{0, 0, 1};
    mutable std::mutex m_Mutex;
    std::condition_variable m_Returned;
    int m_InFlight = 0;
};

constexpr int kMaximumDrawablesInFlight = 3;

// The device of the process (made on first use; not retained for the
// caller), as the system's default device.
Device* CreateSystemDefaultDevice();
}  // namespace mtl
