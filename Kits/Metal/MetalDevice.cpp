/*
 * Carries out Metal calls on the CPU: encoders clear, copy, resolve and build mipmaps while they
 * are being called, not at commit, and draws are checked against the pass and the pipeline without
 * producing pixels. A queue hands out command buffers, and the encoders made from a buffer write
 * their calls, and any misuse, into its record. Commit passes the buffer to one background thread,
 * which presents drawables, runs the handlers and wakes waiters. A buffer has one encoder open at
 * a time, to be ended before commit. Lifetimes rest on retain, release and autorelease.
 */
#include "Kits/Metal/MetalDevice.h"

#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>

#include "Runtime/Core/Threads/Thread.h"

namespace mtl
{
namespace
{
// 256 MiB, or 268435456 bytes; newBufferWithLength() refuses more.
constexpr size_t kMaximumBufferLength = 256u * 1024u * 1024u;

std::string Describe(const Object* object)
{
    return object != nullptr ? object->name() : std::string("null");
}

// Declared apart from its definition because GCC does not take an attribute in this place on a
// definition. With it the compiler checks the arguments against the format string.
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
std::string Format(const char* format, ...)
{
    // Text past 511 characters is cut off, since vsnprintf keeps one byte for the terminator. A
    // record line built from long object names can therefore end early.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}

// The number of mipmap levels down to a side of 1, halving and rounding down: 5 goes 5, 2, 1 and
// gives 3, and 16384 gives 15. A side of 0 gives 1, so callers have to refuse it themselves.
uint32_t LevelsOf(uint32_t side)
{
    uint32_t levels = 1;
    while (side > 1)
    {
        side >>= 1;
        ++levels;
    }
    return levels;
}
}  // namespace

// ---------------------------------------------------------------------------
// The completion thread: completes committed buffers in commit order.

class CompletionThread
{
public:
    static CompletionThread& Get()
    {
        // Never destroyed: buffers may complete while the process ends.
        static CompletionThread* thread = new CompletionThread();
        return *thread;
    }

    void Push(CommandBuffer* buffer)
    {
        // This thread's reference, given up by the buffer itself at the end
        // of complete().
        buffer->retain();
        {
            // The reference is taken before the buffer can be seen in the queue; taken later,
            // complete() could drop it first and delete a buffer still in use here. The order of
            // pushes under this lock is the order of completion.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Queue.push_back(buffer);
        }
        m_Wake.notify_one();
    }

private:
    CompletionThread()
    {
        m_Thread.SetName("MetalCompletion");
        // Started in the constructor's body, when the mutex, the condition and the queue already
        // exist. m_Thread is declared ahead of them, so starting it from its initializer would let
        // Loop() touch members not yet made.
        m_Thread.Run(&CompletionThread::Entry, this);
    }

    static void* Entry(void* self)
    {
        static_cast<CompletionThread*>(self)->Loop();
        return nullptr;
    }

    void Loop()
    {
        for (;;)
        {
            CommandBuffer* buffer = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                // The predicate covers a push made before the wait began as well as a wake without
                // cause, so front() is not read from an empty queue.
                m_Wake.wait(lock, [this] { return !m_Queue.empty(); });
                buffer = m_Queue.front();
                m_Queue.pop_front();
            }
            // Called without the queue's lock, because a completion handler may commit another
            // buffer and so come back to Push(). The call may delete the buffer, which must not be
            // touched after it.
            buffer->complete();
        }
    }

    Thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<CommandBuffer*> m_Queue;
};

// ---------------------------------------------------------------------------
// Device

Device::Device() : Object("MTLDevice") {}
Device::~Device() = default;

void Device::setFeatureSetAnswer(uint32_t featureSet, bool supported)
{
    // Removed before it is added, so repeated answers leave one entry and the latest answer holds.
    m_FeatureSets.erase(std::remove(m_FeatureSets.begin(), m_FeatureSets.end(), featureSet), m_FeatureSets.end());
    if (supported)
        m_FeatureSets.push_back(featureSet);
}

void Device::setSampleCountAnswer(uint32_t count, bool supported)
{
    // The answers are kept as bits, count 4 being bit 4 (value 16). Shifting a 32-bit unsigned
    // value by 32 or more is undefined, so larger counts are ignored.
    if (count >= 32)
        return;
    if (supported)
        m_SampleCounts |= 1u << count;
    else
        m_SampleCounts &= ~(1u << count);
}

bool Device::respondsToSelector(const char* selector) const
{
    // The one selector with a variable answer: a device may lack the method, and callers have to
    // ask here before they call supportsTextureSampleCount(). Selectors not listed count as
    // missing.
    if (std::strcmp(selector, "supportsTextureSampleCount:") == 0)
        return m_RespondsToSampleCount;
    return std::strcmp(selector, "supportsFeatureSet:") == 0 || std::strcmp(selector, "name") == 0;
}

bool Device::supportsFeatureSet(uint32_t featureSet) const
{
    return std::find(m_FeatureSets.begin(), m_FeatureSets.end(), featureSet) != m_FeatureSets.end();
}

bool Device::supportsTextureSampleCount(uint32_t count) const
{
    // Asking a device that lacks the method is the caller's mistake, so it is reported. A count
    // that is merely unsupported gives false without an error.
    if (!m_RespondsToSampleCount)
    {
        MetalKitError("%s does not respond to supportsTextureSampleCount:", name().c_str());
        return false;
    }
    return count < 32 && (m_SampleCounts & (1u << count)) != 0;
}

CommandQueue* Device::newCommandQueue()
{
    // Methods starting with new hand the caller a reference to release; commandBuffer() and the
    // methods that make encoders return autoreleased objects instead.
    return new CommandQueue(this);
}

void Device::setRecordsUploads(bool records)
{
    std::lock_guard<std::mutex> lock(m_UploadMutex);
    // Turning recording off drops the lines not yet taken, so they do not turn up in a buffer's
    // record when recording is turned on again.
    m_RecordsUploads.store(records, std::memory_order_release);
    if (!records)
        m_Uploads.clear();
}

void Device::noteUpload(const std::string& line)
{
    // Looked at before the lock, so an upload costs no locking while recording is off.
    if (!recordsUploads())
        return;
    std::lock_guard<std::mutex> lock(m_UploadMutex);
    m_Uploads.push_back(line);
}

std::vector<std::string> Device::takeUploads()
{
    std::vector<std::string> lines;
    std::lock_guard<std::mutex> lock(m_UploadMutex);
    // The swap reads and empties the list in one locked step, so a line goes to one taker and is
    // not recorded twice.
    lines.swap(m_Uploads);
    return lines;
}

Buffer* Device::newBufferWithLength(size_t length, uint32_t)
{
    if (length == 0 || length > kMaximumBufferLength)
    {
        MetalKitError("newBufferWithLength: of %s: %zu bytes (1 to %zu)", name().c_str(), length, kMaximumBufferLength);
        return nullptr;
    }
    return new Buffer(this, length);
}

Buffer* Device::newBufferWithBytes(const void* bytes, size_t length, uint32_t options)
{
    if (bytes == nullptr)
    {
        MetalKitError("newBufferWithBytes: of %s: no bytes", name().c_str());
        return nullptr;
    }
    // The length is checked and reported there, so a null here needs no second error.
    Buffer* buffer = newBufferWithLength(length, options);
    if (buffer == nullptr)
        return nullptr;
    std::memcpy(buffer->contents(), bytes, length);
    if (recordsUploads())
    {
        // The line waits in the device until a command buffer next notes something;
        // takeDeviceUploadsLocked() moves it there.
        noteUpload(Format("upload newBufferWithBytes: %s length: %zu hash: %s", buffer->name().c_str(), length,
                          FormatContentHash(ContentHash(bytes, length)).c_str()));
    }
    return buffer;
}

Texture* Device::newTextureWithDescriptor(const TextureDescriptor* d)
{
    if (d == nullptr)
    {
        MetalKitError("newTextureWithDescriptor: of %s: no descriptor", name().c_str());
        return nullptr;
    }
    const PixelFormatInfo* format = FindPixelFormat(d->pixelFormat);
    const char* problem = nullptr;
    // Depth counts for 3D textures and height for types other than 1D; elsewhere the side is taken
    // as 1, so a value left in the descriptor does not fail the checks below.
    const uint32_t depth = d->textureType == TextureType3D ? d->depth : 1;
    const uint32_t height = d->textureType == TextureType1D ? 1 : d->height;
    // The first failing test names the problem, and the order matters: the format must be known to
    // exist before its kind is read, and sides of 0 are ruled out before LevelsOf() sees them. A
    // 1024 x 512 texture may have up to 11 levels, counted from the longer side. For multisampled
    // textures m_RespondsToSampleCount is read first, so that supportsTextureSampleCount() does
    // not add an error of its own.
    if (format == nullptr)
        problem = "an unknown pixel format";
    else if (d->width == 0 || height == 0 || depth == 0 || d->width > kMaximumTextureSide ||
             height > kMaximumTextureSide || depth > kMaximumTextureSide)
        problem = "a side of 0 or above 16384";
    else if (d->textureType != TextureType1D && d->textureType != TextureType2D && d->textureType != TextureType2DArray &&
             d->textureType != TextureType2DMultisample && d->textureType != TextureTypeCube &&
             d->textureType != TextureType3D)
        problem = "an unknown texture type";
    else if (d->mipmapLevelCount == 0 || d->mipmapLevelCount > LevelsOf(std::max({d->width, height, depth})))
        problem = "more mipmap levels than the size has";
    else if (d->textureType == TextureTypeCube && d->width != height)
        problem = "a cube that is not square";
    else if (d->textureType == TextureType2DArray && (d->arrayLength == 0 || d->arrayLength > 2048))
        problem = "an array length of 0 or above 2048";
    else if (d->textureType == TextureType2DMultisample &&
             (d->mipmapLevelCount != 1 || !m_RespondsToSampleCount || !supportsTextureSampleCount(d->sampleCount)))
        problem = "a sample count the device does not support (or mipmaps on a multisampled texture)";
    else if (d->textureType != TextureType2DMultisample && d->sampleCount != 1)
        problem = "samples on a texture type that has none";
    else if (format->kind == PixelKind::kCompressed && d->textureType == TextureType3D)
        problem = "a compressed 3D texture";
    if (problem != nullptr)
    {
        MetalKitError("newTextureWithDescriptor: of %s: %s (type %u, format %u, %u x %u x %u, %u levels, %u samples, %u "
                      "slices)",
                      name().c_str(), problem, d->textureType, d->pixelFormat, d->width, d->height, d->depth,
                      d->mipmapLevelCount, d->sampleCount, d->arrayLength);
        return nullptr;
    }
    return new Texture(this, *d, *format);
}

SamplerState* Device::newSamplerStateWithDescriptor(const SamplerDescriptor* descriptor)
{
    if (descriptor == nullptr)
    {
        MetalKitError("newSamplerStateWithDescriptor: of %s: no descriptor", name().c_str());
        return nullptr;
    }
    return new SamplerState(*descriptor);
}

DepthStencilState* Device::newDepthStencilStateWithDescriptor(const DepthStencilDescriptor* descriptor)
{
    if (descriptor == nullptr)
    {
        MetalKitError("newDepthStencilStateWithDescriptor: of %s: no descriptor", name().c_str());
        return nullptr;
    }
    return new DepthStencilState(*descriptor);
}

RenderPipelineState* Device::newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor* descriptor, Error** error)
{
    std::string problem;
    // The tests run in order, so the vertex function is known to exist before its type is read. A
    // missing fragment function is accepted, and a sample count of 1 passes without asking the
    // device.
    if (descriptor == nullptr)
        problem = "no descriptor";
    else if (descriptor->vertexFunction() == nullptr)
        problem = "no vertex function";
    else if (descriptor->vertexFunction()->functionType() != 1)
        problem = "the vertex function " + descriptor->vertexFunction()->functionName() + " is not a vertex function";
    else if (descriptor->fragmentFunction() != nullptr && descriptor->fragmentFunction()->functionType() != 2)
        problem = "the fragment function " + descriptor->fragmentFunction()->functionName() + " is not a fragment function";
    else if (descriptor->sampleCount == 0 || (descriptor->sampleCount > 1 && !supportsTextureSampleCount(descriptor->sampleCount)))
        problem = Format("sample count %u is not supported", descriptor->sampleCount);
    if (!problem.empty())
    {
        MetalKitError("newRenderPipelineStateWithDescriptor: of %s: %s", name().c_str(), problem.c_str());
        if (error != nullptr)
        {
            // Autoreleased, so the caller gets the error without a reference to give up. Success
            // leaves *error untouched; callers have to judge by the returned state.
            Error* made = new Error(problem);
            *error = static_cast<Error*>(made->autorelease());
        }
        return nullptr;
    }
    return new RenderPipelineState(*descriptor);
}

void Device::scriptCompileOutcome(const std::string& marker, bool fails, const std::string& message)
{
    m_CompileScripts.push_back({marker, fails, message});
}

Library* Device::newLibraryWithSource(const std::string& source, const CompileOptions*, Error** error)
{
    if (error != nullptr)
        *error = nullptr;
    // Scripts are tried in the order they were added, and the first whose marker occurs in the
    // source decides. Without a match the library is made and the error stays null.
    for (const CompileScript& script : m_CompileScripts)
    {
        if (source.find(script.marker) == std::string::npos)
            continue;
        // A script that does not fail still sets the error, which gives a library together with a
        // message, as a compile with warnings does. Callers must therefore look at the returned
        // library, not at the error.
        if (error != nullptr)
        {
            Error* made = new Error(script.message);
            *error = static_cast<Error*>(made->autorelease());
        }
        if (script.fails)
            return nullptr;
        break;
    }
    return new Library(source);
}

Device* CreateSystemDefaultDevice()
{
    // Made on the first call and kept for the life of the process. Later calls return the same
    // device, with no reference added for the caller.
    static Device* device = new Device();
    return device;
}

// ---------------------------------------------------------------------------
// Queues and command buffers

CommandQueue::CommandQueue(Device* device) : Object("MTLCommandQueue"), m_Device(device)
{
    // The queue keeps its device alive, as a command buffer keeps its queue, so the way from a
    // buffer to the device's uploads stays valid as long as the buffer lives.
    m_Device->retain();
}

CommandQueue::~CommandQueue()
{
    m_Device->release();
}

CommandBuffer* CommandQueue::commandBuffer()
{
    CommandBuffer* buffer = new CommandBuffer(this);
    // Autoreleased: a caller that needs the buffer beyond the current pool has to retain it. From
    // commit to completion the completion thread holds it as well.
    return static_cast<CommandBuffer*>(buffer->autorelease());
}

CommandBuffer::CommandBuffer(CommandQueue* queue) : Object("MTLCommandBuffer"), m_Queue(queue)
{
    m_Queue->retain();
}

CommandBuffer::~CommandBuffer()
{
    // The completion thread may still be leaving complete()'s last locked
    // section when another holder releases the last reference.
    { std::lock_guard<std::mutex> lock(m_Mutex); }
    // There are entries left when the buffer dies without having completed; otherwise complete()
    // has taken the list away.
    for (Drawable* drawable : m_Presented)
        drawable->release();
    m_Queue->release();
}

CommandBuffer::Status CommandBuffer::status() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Status;
}

void CommandBuffer::takeDeviceUploadsLocked()
{
    // The caller holds m_Mutex, and takeUploads() takes the device's upload lock inside it. Code
    // that holds the upload lock must therefore not call into a command buffer.
    Device* device = m_Queue->device();
    if (device == nullptr || !device->recordsUploads())
        return;
    // An upload belongs to no buffer when it is made. It lands in the next buffer that notes
    // something, ahead of that buffer's own line, so the record shows it before the call that
    // follows it.
    for (std::string& upload : device->takeUploads())
        m_Record.push_back(std::move(upload));
}

size_t CommandBuffer::note(const std::string& line)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    takeDeviceUploadsLocked();
    m_Record.push_back(line);
    // The line's place, counted from 1 with uploads included: with two uploads waiting and an
    // empty record, the call gets place 3. fail() names the call by this number.
    return m_Record.size();
}

void CommandBuffer::noteUploads()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    takeDeviceUploadsLocked();
}

void CommandBuffer::fail(size_t place, const std::string& problem)
{
    {
        // The failure is a line of its own at the end, so the places given out earlier stay right.
        // The lock is released before the error is reported.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Record.push_back("! call " + std::to_string(place) + ": " + problem);
    }
    MetalKitError("%s call %zu: %s", name().c_str(), place, problem.c_str());
}

std::vector<std::string> CommandBuffer::record() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Record;
}

void CommandBuffer::enqueue()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    takeDeviceUploadsLocked();
    m_Record.push_back("enqueue");
    // Does not set the status back: a buffer that is already committed gets the line in its record
    // and stays where it is.
    if (m_Status == kNotEnqueued)
        m_Status = kEnqueued;
}

void CommandBuffer::addCompletedHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Refused after commit because complete() may already have taken the handlers, and one added
    // later would not run.
    if (m_Status >= kCommitted)
    {
        m_Record.push_back("! addCompletedHandler: after commit");
        MetalKitError("addCompletedHandler: of %s after commit", name().c_str());
        return;
    }
    m_Record.push_back("addCompletedHandler:");
    m_Handlers.push_back(std::move(handler));
}

void CommandBuffer::presentDrawable(Drawable* drawable)
{
    const std::string line = "presentDrawable: " + Describe(drawable);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (drawable == nullptr || m_Status >= kCommitted)
    {
        m_Record.push_back("! " + line + (drawable == nullptr ? "" : " after commit"));
        MetalKitError("presentDrawable: of %s: %s", name().c_str(), drawable == nullptr ? "no drawable" : "after commit");
        return;
    }
    m_Record.push_back(line);
    // The buffer holds the drawable until complete() has presented it, or until the destructor if
    // the buffer is dropped uncommitted.
    drawable->retain();
    m_Presented.push_back(drawable);
}

void CommandBuffer::commit()
{
    // Waiting uploads have to stand before the commit line. noteUploads() takes the lock itself,
    // so it runs ahead of the locked block, and the status is tested again inside because another
    // thread may commit in between.
    if (status() < kCommitted)
        noteUploads();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Status >= kCommitted)
        {
            m_Record.push_back("! commit again");
            MetalKitError("commit of %s, which is already committed", name().c_str());
            return;
        }
        // An open encoder is reported but does not stop the commit, so handlers still run and
        // waiters still wake.
        if (m_EncoderOpen)
        {
            m_Record.push_back("! commit with an encoder open");
            MetalKitError("commit of %s with an encoder open", name().c_str());
        }
        m_Record.push_back("commit");
        m_Status = kCommitted;
    }
    // Pushed after the lock is released, since the completion thread needs it in complete(). The
    // thread has its own reference from here on, so the caller may drop its own afterwards.
    CompletionThread::Get().Push(this);
}

void CommandBuffer::complete()
{
    std::vector<Drawable*> presented;
    std::vector<Handler> handlers;
    {
        // The lists are taken under the lock and worked through without it, so a handler can call
        // status() or record() on this buffer. A handler must not wait for this buffer: kCompleted
        // is set on this same thread, after the last handler has returned.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Status = kScheduled;
        presented.swap(m_Presented);
        handlers.swap(m_Handlers);
    }
    for (Drawable* drawable : presented)
    {
        // Gives the drawable's place in the layer back at presentation, even while others still
        // hold the drawable.
        drawable->markPresented();
        drawable->release();
    }
    for (Handler& handler : handlers)
        handler(this);
    // What the handlers hold goes now, on this thread, not after a waiter
    // has gone on (a waiter at the process's end tears the heap down).
    std::vector<Handler>().swap(handlers);
    std::vector<Drawable*>().swap(presented);
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // The status, the wake-up and the dropped reference share one locked section, so a woken
        // waiter cannot go on and release the buffer halfway through.
        m_Status = kCompleted;
        m_Completed.notify_all();
        last = dropReference();
    }
    // Deleted after the section has ended, since the destructor locks the same mutex.
    if (last)
        delete this;
}

void CommandBuffer::waitUntilCompleted()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Without a commit nothing sets kCompleted and the wait could last for good, so it is refused.
    if (m_Status < kCommitted)
    {
        m_Record.push_back("! waitUntilCompleted before commit");
        lock.unlock();
        MetalKitError("waitUntilCompleted of %s before commit", name().c_str());
        return;
    }
    // Returns at once if the buffer completed earlier. kScheduled is not enough, as handlers may
    // still be running then.
    m_Completed.wait(lock, [this] { return m_Status == kCompleted; });
}

RenderCommandEncoder* CommandBuffer::renderCommandEncoderWithDescriptor(RenderPassDescriptor* descriptor)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const char* problem = descriptor == nullptr          ? "no descriptor"
                              : m_Status >= kCommitted       ? "after commit"
                              : m_EncoderOpen                ? "with another encoder open"
                                                             : nullptr;
        if (problem != nullptr)
        {
            m_Record.push_back(std::string("! renderCommandEncoderWithDescriptor: ") + problem);
            MetalKitError("renderCommandEncoderWithDescriptor: of %s %s", name().c_str(), problem);
            return nullptr;
        }
        // Set inside the lock, so two threads can't both open an encoder. The encoder itself is
        // made after the lock is released, because its constructor calls note(), which takes the
        // same mutex.
        m_EncoderOpen = true;
    }
    RenderCommandEncoder* encoder = new RenderCommandEncoder(this, descriptor);
    return static_cast<RenderCommandEncoder*>(encoder->autorelease());
}

BlitCommandEncoder* CommandBuffer::blitCommandEncoder()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const char* problem = m_Status >= kCommitted ? "after commit" : m_EncoderOpen ? "with another encoder open" : nullptr;
        if (problem != nullptr)
        {
            m_Record.push_back(std::string("! blitCommandEncoder ") + problem);
            MetalKitError("blitCommandEncoder of %s %s", name().c_str(), problem);
            return nullptr;
        }
        // Render and blit encoders share this flag, so neither kind can be opened while the other
        // is open.
        m_EncoderOpen = true;
    }
    BlitCommandEncoder* encoder = new BlitCommandEncoder(this);
    return static_cast<BlitCommandEncoder*>(encoder->autorelease());
}

// ---------------------------------------------------------------------------
// Render encoders

namespace
{
std::string AttachmentText(RenderPassAttachmentDescriptor* a)
{
    std::string text = Describe(a->texture()) + Format(" level %u slice %u load %u store %u", a->level, a->slice,
                                                        a->loadAction, a->storeAction);
    if (a->resolveTexture() != nullptr)
        text += " resolve " + Describe(a->resolveTexture());
    return text;
}

// The slice of the storage an attachment draws into: cube faces and array
// slices are slices; a 3D texture's depth plane is a depth slice.
struct Target
{
    uint32_t slice;
    uint32_t z;
};

Target TargetOf(const Texture& texture, uint32_t slice, uint32_t depthPlane)
{
    // Slice 5 of a cube gives {5, 0}, and depth plane 3 of a 3D texture gives {0, 3}. Callers pass
    // both numbers, and the one that does not apply to the type is dropped.
    if (texture.textureType() == TextureType3D)
        return {0, depthPlane};
    return {slice, 0};
}

bool TargetInside(const Texture& texture, uint32_t level, Target target)
{
    // The level is tested first, so levelDepth() is not asked about a level that does not exist.
    return level < texture.mipmapLevelCount() && target.slice < texture.sliceCount() && target.z < texture.levelDepth(level);
}

void FillPixels(Texture& texture, uint32_t level, Target target, const uint8_t* value, size_t bytes, size_t offset)
{
    // Writes the value into each sample of each pixel of the level. bytes and offset may cover
    // part of a pixel, which lets a depth clear leave the stencil beside it alone. The target must
    // have passed TargetInside().
    const uint32_t w = texture.levelWidth(level), h = texture.levelHeight(level);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t s = 0; s < texture.sampleCount(); ++s)
                std::memcpy(texture.pixel(level, target.slice, x, y, target.z, s) + offset, value, bytes);
}
}  // namespace

RenderCommandEncoder::RenderCommandEncoder(CommandBuffer* buffer, RenderPassDescriptor* descriptor)
    : Object("MTLRenderCommandEncoder"), m_Buffer(buffer), m_Descriptor(descriptor)
{
    m_Buffer->retain();
    // The descriptor is shared, not copied, and read again at draws and at endEncoding, so a
    // change made to it while the encoder is open shows there.
    m_Descriptor->retain();
    std::string line = "renderCommandEncoderWithDescriptor: " + m_Descriptor->name() + " -> " + name();
    for (int i = 0; i < kMaximumColorAttachments; ++i)
    {
        RenderPassColorAttachmentDescriptor* a = m_Descriptor->madeColorAttachment(i);
        if (a != nullptr && a->texture() != nullptr)
            line += Format(" color%d ", i) + AttachmentText(a) +
                    Format(" clear (%g, %g, %g, %g)", a->clearColor.red, a->clearColor.green, a->clearColor.blue,
                           a->clearColor.alpha);
    }
    if (RenderPassDepthAttachmentDescriptor* a = m_Descriptor->madeDepthAttachment(); a != nullptr && a->texture() != nullptr)
        line += " depth " + AttachmentText(a) + Format(" clear %g", a->clearDepth);
    if (RenderPassStencilAttachmentDescriptor* a = m_Descriptor->madeStencilAttachment(); a != nullptr && a->texture() != nullptr)
        line += " stencil " + AttachmentText(a) + Format(" clear %u", a->clearStencil);
    // Noted before the load actions run, so a failed clear stands after the encoder's own line.
    // The clears themselves happen in this constructor, ahead of any call made on the encoder.
    const size_t place = m_Buffer->note(line);
    (void)place;
    runLoadActions();
}

RenderCommandEncoder::~RenderCommandEncoder()
{
    if (!m_Ended)
    {
        // An encoder that was not ended is reported, and the buffer is told of the end as
        // endEncoding() would have done. The store actions are not run, so no resolve takes place.
        m_Buffer->fail(m_Buffer->note("(encoder released)"), name() + " released without endEncoding");
        m_Buffer->encoderEnded();
    }
    if (m_Pipeline != nullptr)
        m_Pipeline->release();
    for (Buffer*& vertexBuffer : m_VertexBuffers)
    {
        if (vertexBuffer != nullptr)
            vertexBuffer->release();
    }
    m_Descriptor->release();
    // Released last, because the report above still goes through the buffer.
    m_Buffer->release();
}

void RenderCommandEncoder::runLoadActions()
{
    for (int i = 0; i < kMaximumColorAttachments; ++i)
    {
        RenderPassColorAttachmentDescriptor* a = m_Descriptor->madeColorAttachment(i);
        Texture* texture = a != nullptr ? a->texture() : nullptr;
        // Load actions other than clear leave the texture's pixels as they are.
        if (texture == nullptr || a->loadAction != LoadActionClear)
            continue;
        const Target target = TargetOf(*texture, a->slice, a->depthPlane);
        const double colour[4] = {a->clearColor.red, a->clearColor.green, a->clearColor.blue, a->clearColor.alpha};
        // Sixteen bytes, as many as four 32-bit float channels take. FillPixels() copies
        // bytesPerBlock of them.
        uint8_t pixel[16];
        if (!TargetInside(*texture, a->level, target) || !EncodeColour(texture->formatInfo(), colour, pixel))
        {
            m_Buffer->fail(1, Format("colour %d: %s cannot be cleared at level %u slice %u", i, texture->name().c_str(),
                                     a->level, target.slice));
            continue;
        }
        FillPixels(*texture, a->level, target, pixel, texture->formatInfo().bytesPerBlock, 0);
    }
    RenderPassDepthAttachmentDescriptor* depth = m_Descriptor->madeDepthAttachment();
    if (Texture* texture = depth != nullptr ? depth->texture() : nullptr; texture != nullptr && depth->loadAction == LoadActionClear)
    {
        const Target target = TargetOf(*texture, depth->slice, depth->depthPlane);
        const PixelKind kind = texture->formatInfo().kind;
        // The clear depth is narrowed to a float first, because its 4 bytes are copied into the
        // texture as they stand. In a combined format they are the start of the pixel, and the
        // stencil byte behind them is not touched.
        const float value = (float)depth->clearDepth;
        if (!TargetInside(*texture, depth->level, target) || (kind != PixelKind::kDepth && kind != PixelKind::kDepthStencil))
            m_Buffer->fail(1, "depth: " + texture->name() + " cannot be cleared");
        else
            FillPixels(*texture, depth->level, target, reinterpret_cast<const uint8_t*>(&value), 4, 0);
    }
    RenderPassStencilAttachmentDescriptor* stencil = m_Descriptor->madeStencilAttachment();
    if (Texture* texture = stencil != nullptr ? stencil->texture() : nullptr; texture != nullptr && stencil->loadAction == LoadActionClear)
    {
        const Target target = TargetOf(*texture, stencil->slice, stencil->depthPlane);
        const PixelKind kind = texture->formatInfo().kind;
        // Stencil takes one byte, so the low 8 bits of the clear value remain: 256 becomes 0. In a
        // combined format the byte follows the 4 bytes of depth, hence offset 4; in a stencil
        // format it is at offset 0.
        const uint8_t value = (uint8_t)stencil->clearStencil;
        if (!TargetInside(*texture, stencil->level, target) || (kind != PixelKind::kStencil && kind != PixelKind::kDepthStencil))
            m_Buffer->fail(1, "stencil: " + texture->name() + " cannot be cleared");
        else
            FillPixels(*texture, stencil->level, target, &value, 1, kind == PixelKind::kDepthStencil ? 4 : 0);
    }
}

void RenderCommandEncoder::runStoreActions()
{
    for (int i = 0; i < kMaximumColorAttachments; ++i)
    {
        RenderPassColorAttachmentDescriptor* a = m_Descriptor->madeColorAttachment(i);
        Texture* texture = a != nullptr ? a->texture() : nullptr;
        Texture* resolve = a != nullptr ? a->resolveTexture() : nullptr;
        // A resolve is the one store action that does work here; for the others the attachment's
        // pixels simply stay in the texture.
        if (texture == nullptr || a->storeAction != StoreActionMultisampleResolve)
            continue;
        const Target from = TargetOf(*texture, a->slice, a->depthPlane);
        // A missing resolve texture gets a placeholder target, so that the test below can report
        // it.
        const Target to = resolve != nullptr ? TargetOf(*resolve, a->resolveSlice, 0) : Target{0, 0};
        const PixelFormatInfo& f = texture->formatInfo();
        // The null test goes first because the others read the resolve texture. Both levels must
        // have one size, since pixels are matched by position, and the kinds let through are those
        // the averaging below can handle. A failure skips this attachment, and the loop goes on
        // with the next.
        if (resolve == nullptr || resolve->pixelFormat() != texture->pixelFormat() || resolve->sampleCount() != 1 ||
            !TargetInside(*texture, a->level, from) || !TargetInside(*resolve, a->resolveLevel, to) ||
            resolve->levelWidth(a->resolveLevel) != texture->levelWidth(a->level) ||
            resolve->levelHeight(a->resolveLevel) != texture->levelHeight(a->level) ||
            (f.kind != PixelKind::kUnorm8 && f.kind != PixelKind::kFloat16 && f.kind != PixelKind::kFloat32))
        {
            m_Buffer->fail(m_Buffer->note("(resolve of colour " + std::to_string(i) + ")"),
                           "colour " + std::to_string(i) + ": " + texture->name() + " cannot be resolved into " +
                               Describe(resolve));
            continue;
        }
        const uint32_t samples = texture->sampleCount();
        for (uint32_t y = 0; y < texture->levelHeight(a->level); ++y)
        {
            for (uint32_t x = 0; x < texture->levelWidth(a->level); ++x)
            {
                uint8_t* out = resolve->pixel(a->resolveLevel, to.slice, x, y, to.z, 0);
                if (f.kind == PixelKind::kUnorm8)
                {
                    for (int c = 0; c < f.bytesPerBlock; ++c)
                    {
                        uint32_t sum = 0;
                        for (uint32_t s = 0; s < samples; ++s)
                            sum += texture->pixel(a->level, from.slice, x, y, from.z, s)[c];
                        // Adding half the sample count rounds to nearest: samples of 10, 11, 11
                        // and 11 sum to 43, and (43 + 2) / 4 is 11, where plain division gives 10.
                        // Working byte by byte needs no knowledge of the channels' order.
                        out[c] = (uint8_t)((sum + samples / 2) / samples);
                    }
                    continue;
                }
                // Float formats are decoded, averaged as numbers and encoded again, since the
                // single bytes of a float have no meaningful average.
                double average[4] = {0, 0, 0, 0};
                for (uint32_t s = 0; s < samples; ++s)
                {
                    double one[4];
                    DecodeColour(f, texture->pixel(a->level, from.slice, x, y, from.z, s), one);
                    for (int c = 0; c < 4; ++c)
                        average[c] += one[c];
                }
                for (double& c : average)
                    c /= samples;
                EncodeColour(f, average, out);
            }
        }
    }
}

bool RenderCommandEncoder::Open(const char* call, size_t& place)
{
    // Noted before the test, so a refused call is in the record too, followed by its failure.
    // place is set in both cases.
    place = m_Buffer->note(std::string(call));
    if (m_Ended)
    {
        m_Buffer->fail(place, std::string(call) + " after endEncoding of " + name());
        return false;
    }
    return true;
}

void RenderCommandEncoder::setRenderPipelineState(RenderPipelineState* state)
{
    size_t place;
    if (!Open(("setRenderPipelineState: " + Describe(state)).c_str(), place))
        return;
    // Retained before the old state is released, so setting the same state again cannot delete it
    // between the two steps. Null clears the state, and a draw then fails.
    if (state != nullptr)
        state->retain();
    if (m_Pipeline != nullptr)
        m_Pipeline->release();
    m_Pipeline = state;
}

void RenderCommandEncoder::setDepthStencilState(DepthStencilState* state)
{
    size_t place;
    // The answer of Open() is not needed: the call leaves a line in the record and keeps nothing,
    // so draws are not checked against it. The setters down to setScissorRect() work the same way,
    // as do those for textures and samplers.
    Open(("setDepthStencilState: " + Describe(state)).c_str(), place);
}

void RenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    size_t place;
    Open(Format("setStencilReferenceValue: %u", value).c_str(), place);
}

void RenderCommandEncoder::setCullMode(uint32_t mode)
{
    size_t place;
    Open(Format("setCullMode: %u", mode).c_str(), place);
}

void RenderCommandEncoder::setFrontFacingWinding(uint32_t winding)
{
    size_t place;
    Open(Format("setFrontFacingWinding: %u", winding).c_str(), place);
}

void RenderCommandEncoder::setTriangleFillMode(uint32_t mode)
{
    size_t place;
    Open(Format("setTriangleFillMode: %u", mode).c_str(), place);
}

void RenderCommandEncoder::setDepthBias(float bias, float slopeScale, float clamp)
{
    size_t place;
    Open(Format("setDepthBias: %g slopeScale: %g clamp: %g", bias, slopeScale, clamp).c_str(), place);
}

void RenderCommandEncoder::setViewport(const Viewport& v)
{
    size_t place;
    Open(Format("setViewport: (%g, %g, %g, %g, %g, %g)", v.originX, v.originY, v.width, v.height, v.znear, v.zfar).c_str(),
         place);
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& r)
{
    size_t place;
    Open(Format("setScissorRect: (%u, %u, %u, %u)", r.x, r.y, r.width, r.height).c_str(), place);
}

void RenderCommandEncoder::setVertexBuffer(Buffer* buffer, size_t offset, uint32_t index)
{
    size_t place;
    if (!Open(Format("setVertexBuffer: %s offset: %zu atIndex: %u", Describe(buffer).c_str(), offset, index).c_str(), place))
        return;
    // Tested before the index is used on the array. An offset equal to the length is accepted: for
    // a buffer of 64 bytes 64 passes and 65 fails.
    if (index >= (uint32_t)kMaximumBufferIndices || (buffer != nullptr && offset > buffer->length()))
    {
        m_Buffer->fail(place, "vertex buffer index or offset outside the buffer");
        return;
    }
    if (buffer != nullptr)
        buffer->retain();
    if (m_VertexBuffers[index] != nullptr)
        m_VertexBuffers[index]->release();
    // The array keeps the buffer, retained until it is replaced or the encoder dies. The offset is
    // kept nowhere but in the record line.
    m_VertexBuffers[index] = buffer;
}

void RenderCommandEncoder::setVertexBufferOffset(size_t offset, uint32_t index)
{
    size_t place;
    if (!Open(Format("setVertexBufferOffset: %zu atIndex: %u", offset, index).c_str(), place))
        return;
    // An offset can be changed where a buffer is already bound, so setVertexBuffer() has to come
    // first. The index is tested first because the other two tests use it on the array.
    if (index >= (uint32_t)kMaximumBufferIndices || m_VertexBuffers[index] == nullptr ||
        offset > m_VertexBuffers[index]->length())
        m_Buffer->fail(place, "no vertex buffer at the index, or the offset lies past its end");
}

void RenderCommandEncoder::setFragmentBuffer(Buffer* buffer, size_t offset, uint32_t index)
{
    size_t place;
    if (!Open(Format("setFragmentBuffer: %s offset: %zu atIndex: %u", Describe(buffer).c_str(), offset, index).c_str(), place))
        return;
    // Checked but not kept, as validateDraw() looks at vertex buffers and not at fragment buffers.
    if (buffer != nullptr && offset > buffer->length())
        m_Buffer->fail(place, "the offset lies past the buffer's end");
}

void RenderCommandEncoder::setVertexTexture(Texture* texture, uint32_t index)
{
    size_t place;
    Open(Format("setVertexTexture: %s atIndex: %u", Describe(texture).c_str(), index).c_str(), place);
}

void RenderCommandEncoder::setFragmentTexture(Texture* texture, uint32_t index)
{
    size_t place;
    Open(Format("setFragmentTexture: %s atIndex: %u", Describe(texture).c_str(), index).c_str(), place);
}

void RenderCommandEncoder::setVertexSamplerState(SamplerState* sampler, uint32_t index)
{
    size_t place;
    Open(Format("setVertexSamplerState: %s atIndex: %u", Describe(sampler).c_str(), index).c_str(), place);
}

void RenderCommandEncoder::setFragmentSamplerState(SamplerState* sampler, uint32_t index)
{
    size_t place;
    Open(Format("setFragmentSamplerState: %s atIndex: %u", Describe(sampler).c_str(), index).c_str(), place);
}

void RenderCommandEncoder::validateDraw(size_t place)
{
    // Without a pipeline there is nothing to compare with, so the check ends here. The mismatches
    // below do not return, so one draw can report several.
    if (m_Pipeline == nullptr)
    {
        m_Buffer->fail(place, "a draw without a render pipeline state");
        return;
    }
    // Taken from the first colour texture, or from the depth texture when there is no colour. A
    // pass with neither leaves it 0, and the sample counts are then not compared.
    int firstSamples = 0;
    for (int i = 0; i < kMaximumColorAttachments; ++i)
    {
        RenderPassColorAttachmentDescriptor* a = m_Descriptor->madeColorAttachment(i);
        Texture* texture = a != nullptr ? a->texture() : nullptr;
        // An attachment without a texture counts as format 0, so the pipeline has to have 0 at
        // that index as well. Depth and stencil are compared by the same rule.
        const uint32_t format = texture != nullptr ? texture->pixelFormat() : 0;
        if (format != m_Pipeline->colorPixelFormat(i))
            m_Buffer->fail(place, Format("colour %d: the pass's format %u, the pipeline's %u", i, format,
                                         m_Pipeline->colorPixelFormat(i)));
        if (texture != nullptr && firstSamples == 0)
            firstSamples = (int)texture->sampleCount();
    }
    Texture* depth = m_Descriptor->madeDepthAttachment() != nullptr ? m_Descriptor->madeDepthAttachment()->texture() : nullptr;
    Texture* stencil =
        m_Descriptor->madeStencilAttachment() != nullptr ? m_Descriptor->madeStencilAttachment()->texture() : nullptr;
    if ((depth != nullptr ? depth->pixelFormat() : 0u) != m_Pipeline->depthPixelFormat())
        m_Buffer->fail(place, Format("depth: the pass's format %u, the pipeline's %u", depth != nullptr ? depth->pixelFormat() : 0u,
                                     m_Pipeline->depthPixelFormat()));
    if ((stencil != nullptr ? stencil->pixelFormat() : 0u) != m_Pipeline->stencilPixelFormat())
        m_Buffer->fail(place, Format("stencil: the pass's format %u, the pipeline's %u",
                                     stencil != nullptr ? stencil->pixelFormat() : 0u, m_Pipeline->stencilPixelFormat()));
    if (firstSamples == 0 && depth != nullptr)
        firstSamples = (int)depth->sampleCount();
    if (firstSamples != 0 && (uint32_t)firstSamples != m_Pipeline->sampleCount())
        m_Buffer->fail(place, Format("the pass has %d samples, the pipeline %u", firstSamples, m_Pipeline->sampleCount()));
    // The pipeline's vertex layout decides which indices need a buffer; buffers bound at other
    // indices are not looked at.
    for (uint32_t index : m_Pipeline->vertexBufferIndices())
    {
        if (m_VertexBuffers[index] == nullptr)
            m_Buffer->fail(place, Format("no vertex buffer at index %u, which the pipeline's vertex layout reads", index));
    }
}

void RenderCommandEncoder::drawPrimitives(uint32_t primitiveType, uint32_t vertexStart, uint32_t vertexCount,
                                          uint32_t instanceCount)
{
    size_t place;
    if (!Open(Format("drawPrimitives: %u vertexStart: %u vertexCount: %u instanceCount: %u", primitiveType, vertexStart,
                     vertexCount, instanceCount)
                  .c_str(),
              place))
        return;
    // Counted before validation, so a draw that fails the checks counts too, while one made after
    // endEncoding does not.
    ++m_Draws;
    validateDraw(place);
}

void RenderCommandEncoder::drawIndexedPrimitives(uint32_t primitiveType, uint32_t indexCount, uint32_t indexType,
                                                 Buffer* indexBuffer, size_t indexBufferOffset, uint32_t instanceCount)
{
    size_t place;
    if (!Open(Format("drawIndexedPrimitives: %u indexCount: %u indexType: %u indexBuffer: %s indexBufferOffset: %zu "
                     "instanceCount: %u",
                     primitiveType, indexCount, indexType, Describe(indexBuffer).c_str(), indexBufferOffset, instanceCount)
                  .c_str(),
              place))
        return;
    ++m_Draws;
    // Index type 1 means 4-byte indices, and other values mean 2-byte ones. With 2-byte indices,
    // 36 of them need 72 bytes from the offset on, and the offset must be a multiple of 2.
    const size_t indexSize = indexType == 1 ? 4 : 2;
    if (indexBuffer == nullptr)
        m_Buffer->fail(place, "an indexed draw without an index buffer");
    else if (indexBufferOffset % indexSize != 0 || !indexBuffer->holds(indexBufferOffset, (size_t)indexCount * indexSize))
        m_Buffer->fail(place, Format("%u indices of %zu bytes from offset %zu pass the end of %s (%zu bytes)", indexCount,
                                     indexSize, indexBufferOffset, indexBuffer->name().c_str(), indexBuffer->length()));
    // Runs after a failed index check as well, so one call reports both kinds of problem.
    validateDraw(place);
}

void RenderCommandEncoder::endEncoding()
{
    size_t place;
    if (!Open("endEncoding", place))
        return;
    // Resolves run before the buffer is told of the end, so their results are in place when the
    // next encoder can be opened.
    runStoreActions();
    m_Ended = true;
    m_Buffer->encoderEnded();
}

// ---------------------------------------------------------------------------
// Blit encoders

BlitCommandEncoder::BlitCommandEncoder(CommandBuffer* buffer) : Object("MTLBlitCommandEncoder"), m_Buffer(buffer)
{
    m_Buffer->retain();
    m_Buffer->note("blitCommandEncoder -> " + name());
}

BlitCommandEncoder::~BlitCommandEncoder()
{
    // The same rule as for render encoders: a missing endEncoding() is reported, and the buffer is
    // still told of the end. Copies made before this point stay done.
    if (!m_Ended)
    {
        m_Buffer->fail(m_Buffer->note("(encoder released)"), name() + " released without endEncoding");
        m_Buffer->encoderEnded();
    }
    m_Buffer->release();
}

bool BlitCommandEncoder::Open(const char* call, size_t& place)
{
    place = m_Buffer->note(std::string(call));
    if (m_Ended)
    {
        m_Buffer->fail(place, std::string(call) + " after endEncoding of " + name());
        return false;
    }
    return true;
}

void BlitCommandEncoder::copyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel, Origin sourceOrigin,
                                         Size size, Texture* destination, uint32_t destinationSlice,
                                         uint32_t destinationLevel, Origin destinationOrigin)
{
    size_t place;
    if (!Open(Format("copyFromTexture: %s sourceSlice: %u sourceLevel: %u sourceOrigin: (%u, %u, %u) sourceSize: (%u, "
                     "%u, %u) toTexture: %s destinationSlice: %u destinationLevel: %u destinationOrigin: (%u, %u, %u)",
                     Describe(source).c_str(), sourceSlice, sourceLevel, sourceOrigin.x, sourceOrigin.y, sourceOrigin.z,
                     size.width, size.height, size.depth, Describe(destination).c_str(), destinationSlice,
                     destinationLevel, destinationOrigin.x, destinationOrigin.y, destinationOrigin.z)
                  .c_str(),
              place))
        return;
    // The null tests stand first, as the others read both textures. No conversion takes place,
    // which is why the formats have to be equal.
    if (source == nullptr || destination == nullptr || source->pixelFormat() != destination->pixelFormat() ||
        source->sampleCount() != 1 || destination->sampleCount() != 1)
    {
        m_Buffer->fail(place, "a texture copy needs two textures of one pixel format and one sample");
        return;
    }
    const Region from{sourceOrigin, size};
    const Region to{destinationOrigin, size};
    // Both regions are checked before anything is read, so a copy that lies outside either texture
    // changes nothing.
    if (!source->checkRegion(from, sourceLevel, sourceSlice, "copyFromTexture") ||
        !destination->checkRegion(to, destinationLevel, destinationSlice, "copyFromTexture"))
    {
        m_Buffer->fail(place, "the copy's region lies outside a texture");
        return;
    }
    const PixelFormatInfo& f = source->formatInfo();
    const size_t row = PixelFormatRowBytes(f, size.width);
    const size_t image = PixelFormatLevelBytes(f, size.width, size.height);
    // The pixels go through memory of their own, so source and destination may be one texture with
    // overlapping regions. It holds size.depth images one after another, read and written with the
    // same row and image strides.
    std::vector<uint8_t> bytes(image * size.depth);
    if (!source->getBytes(bytes.data(), row, image, from, sourceLevel, sourceSlice) ||
        !destination->replaceRegion(to, destinationLevel, destinationSlice, bytes.data(), row, image))
        m_Buffer->fail(place, "the copy's region does not fit the texture's blocks");
}

void BlitCommandEncoder::copyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination,
                                        size_t destinationOffset, size_t size)
{
    size_t place;
    if (!Open(Format("copyFromBuffer: %s sourceOffset: %zu toBuffer: %s destinationOffset: %zu size: %zu",
                     Describe(source).c_str(), sourceOffset, Describe(destination).c_str(), destinationOffset, size)
                  .c_str(),
              place))
        return;
    if (source == nullptr || destination == nullptr || !source->holds(sourceOffset, size) ||
        !destination->holds(destinationOffset, size))
    {
        m_Buffer->fail(place, "the copy's range lies past a buffer's end");
        return;
    }
    // memmove rather than memcpy, because both ranges may lie in one buffer and overlap.
    std::memmove(static_cast<uint8_t*>(destination->contents()) + destinationOffset,
                 static_cast<uint8_t*>(source->contents()) + sourceOffset, size);
}

void BlitCommandEncoder::generateMipmapsForTexture(Texture* texture)
{
    size_t place;
    if (!Open(("generateMipmapsForTexture: " + Describe(texture)).c_str(), place))
        return;
    if (texture == nullptr)
    {
        m_Buffer->fail(place, "no texture");
        return;
    }
    const PixelFormatInfo& f = texture->formatInfo();
    if ((f.kind != PixelKind::kUnorm8 && f.kind != PixelKind::kFloat16 && f.kind != PixelKind::kFloat32) ||
        texture->sampleCount() != 1)
    {
        m_Buffer->fail(place, Format("mipmaps of pixel format %u are not generated", f.format));
        return;
    }
    // A level is made from the one before it, so the loop has to go upwards from 1. Level 0 is the
    // source and is not changed, and a texture with a single level is left alone.
    for (uint32_t level = 1; level < texture->mipmapLevelCount(); ++level)
    {
        const uint32_t pw = texture->levelWidth(level - 1), ph = texture->levelHeight(level - 1);
        const uint32_t pd = texture->levelDepth(level - 1);
        for (uint32_t slice = 0; slice < texture->sliceCount(); ++slice)
        {
            for (uint32_t z = 0; z < texture->levelDepth(level); ++z)
            {
                // One plane of the parent level is read for a plane here: with 4 planes above, the
                // 2 planes of this level use planes 0 and 2.
                const uint32_t z0 = std::min(2 * z, pd - 1);
                for (uint32_t y = 0; y < texture->levelHeight(level); ++y)
                {
                    // Two rows of the parent go into one row here. The clamp matters once a side
                    // is down to 1: under an 8 x 1 parent both entries are row 0, which is then
                    // read twice.
                    const uint32_t ys[2] = {std::min(2 * y, ph - 1), std::min(2 * y + 1, ph - 1)};
                    for (uint32_t x = 0; x < texture->levelWidth(level); ++x)
                    {
                        // Columns work like the rows: under a parent 5 wide, this level's 2 pixels
                        // read columns 0 and 1, then 2 and 3.
                        const uint32_t xs[2] = {std::min(2 * x, pw - 1), std::min(2 * x + 1, pw - 1)};
                        const uint8_t* taps[4] = {texture->pixel(level - 1, slice, xs[0], ys[0], z0),
                                                  texture->pixel(level - 1, slice, xs[1], ys[0], z0),
                                                  texture->pixel(level - 1, slice, xs[0], ys[1], z0),
                                                  texture->pixel(level - 1, slice, xs[1], ys[1], z0)};
                        uint8_t* out = texture->pixel(level, slice, x, y, z);
                        if (f.kind == PixelKind::kUnorm8)
                        {
                            // Adding 2 before dividing by 4 rounds to nearest, halves upwards:
                            // taps of 1, 1, 2 and 2 give (6 + 2) / 4 = 2.
                            for (int c = 0; c < f.bytesPerBlock; ++c)
                                out[c] = (uint8_t)((taps[0][c] + taps[1][c] + taps[2][c] + taps[3][c] + 2) / 4);
                            continue;
                        }
                        double sum[4] = {0, 0, 0, 0};
                        for (const uint8_t* tap : taps)
                        {
                            double one[4];
                            DecodeColour(f, tap, one);
                            for (int c = 0; c < 4; ++c)
                                sum[c] += one[c];
                        }
                        for (double& c : sum)
                            c /= 4.0;
                        EncodeColour(f, sum, out);
                    }
                }
            }
        }
    }
}

void BlitCommandEncoder::endEncoding()
{
    size_t place;
    if (!Open("endEncoding", place))
        return;
    // The copies were done as they were called, so ending the encoder has no work left but to
    // close it. Later calls are refused by Open().
    m_Ended = true;
    m_Buffer->encoderEnded();
}

// ---------------------------------------------------------------------------
// Layers and drawables

Drawable::Drawable(Layer* layer, Texture* texture) : Object("CAMetalDrawable"), m_Layer(layer), m_Texture(texture)
{
    // The texture is not retained, though the destructor releases it: the drawable takes over the
    // reference its maker held. The layer is shared, so it is retained.
    m_Layer->retain();
}

Drawable::~Drawable()
{
    // A drawable dropped without being presented gives its place back here; otherwise the layer
    // would run out of places. The layer has to be alive for this, so it is released afterwards.
    if (!m_Returned)
        m_Layer->drawableReturned();
    m_Texture->release();
    m_Layer->release();
}

void Drawable::markPresented()
{
    m_Presented = true;
    // The flag makes the place come back once, though both presentation and destruction pass this
    // way. Counted twice, the layer would hand out more drawables than its limit.
    if (!m_Returned)
    {
        m_Returned = true;
        m_Layer->drawableReturned();
    }
}

Layer::Layer() : Object("CAMetalLayer") {}

Layer::~Layer()
{
    if (m_Device != nullptr)
        m_Device->release();
}

void Layer::setDevice(Device* device)
{
    // Retained before the old device is released, so setting the same device again cannot delete
    // it in between.
    if (device != nullptr)
        device->retain();
    if (m_Device != nullptr)
        m_Device->release();
    m_Device = device;
}

void Layer::setPixelFormat(uint32_t format)
{
    // A refused format leaves the earlier one in place. The two accepted ones are 8-bit BGRA,
    // plain and sRGB.
    if (format != PixelFormatBGRA8Unorm && format != PixelFormatBGRA8Unorm_sRGB)
    {
        MetalKitError("setPixelFormat: of %s: %u (80 or 81)", name().c_str(), format);
        return;
    }
    m_PixelFormat = format;
}

void Layer::setDrawableSize(uint32_t width, uint32_t height)
{
    // Takes effect with the next nextDrawable(); textures already handed out keep their size. A
    // side of 0 is accepted here and refused there.
    m_DrawableSize = Size{width, height, 1};
}

int Layer::drawablesInFlight() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_InFlight;
}

void Layer::drawableReturned()
{
    {
        // Reached from the completion thread through markPresented() and from whichever thread
        // drops a drawable's last reference, hence the lock.
        std::lock_guard<std::mutex> lock(m_Mutex);
        --m_InFlight;
    }
    m_Returned.notify_all();
}

Drawable* Layer::nextDrawable()
{
    if (m_Device == nullptr || m_DrawableSize.width == 0 || m_DrawableSize.height == 0)
    {
        MetalKitError("nextDrawable of %s: no device or no drawable size", name().c_str());
        return nullptr;
    }
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const auto wait = std::chrono::duration<double>(maximumDrawableWait);
        // Waits for a place, for at most maximumDrawableWait seconds. Running out of time returns
        // null without an error report, so callers have to expect null even when the layer is set
        // up properly.
        if (!m_Returned.wait_for(lock, wait, [this] { return m_InFlight < kMaximumDrawablesInFlight; }))
            return nullptr;
        // The place is taken under the same lock as the test, so two threads can't both take the
        // last one. From here on it has to be given back or handed to a Drawable.
        ++m_InFlight;
    }
    TextureDescriptor descriptor;
    descriptor.pixelFormat = m_PixelFormat;
    descriptor.width = m_DrawableSize.width;
    descriptor.height = m_DrawableSize.height;
    Texture* texture = m_Device->newTextureWithDescriptor(&descriptor);
    if (texture == nullptr)
    {
        // No drawable exists yet to give the place back, so it is done by hand.
        drawableReturned();
        return nullptr;
    }
    Drawable* drawable = new Drawable(this, texture);
    // Autoreleased: a drawable that is neither retained nor presented dies with the pool, and its
    // place comes back then.
    return static_cast<Drawable*>(drawable->autorelease());
}
}  // namespace mtl
