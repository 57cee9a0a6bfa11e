/*
 * Copies pixel buffers held in main memory into OpenGL ES textures, once when a texture is created
 * and again whenever its cache is flushed. Caches, textures and pixel buffers are one struct told
 * apart by its kind, with a shared way of counting references. A texture holds references on its
 * cache and its buffer, while the cache lists its textures without holding any. Bytes written
 * through the buffer's base address therefore stay invisible to the GPU until the next flush. With
 * Metal selected no cache is made, and the getters log an assertion or give null.
 */
#include "Classes/Quarn/CVTextureCache.h"

#include "Classes/Quarn/DisplayManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/DisplaySurfacesGLES.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <cstring>

enum CVObjectKind
{
    kCVKindCache,
    kCVKindTexture,
    kCVKindPixelBuffer,
};

// Fields that don't belong to an object's kind keep their zero defaults, so a function has to
// check the kind before it trusts a field. Reading the width of a texture, for example, gives 0
// and not the size of its buffer.
struct CVObject
{
    CVObjectKind kind;
    // The creator's own reference; an object that nobody retains goes at its first release.
    int references = 1;
    // Cache.
    int api = 0;
    GLESContextHandle context = nullptr;
    // Plain pointers without references. Each texture retains the cache, so a reference in this
    // direction would form a cycle that no release could end. A texture takes itself off the list
    // in DestroyObject before its memory goes.
    dynamic_array<CVObject*> textures = dynamic_array<CVObject*>(kMemTextureCache);
    // Texture.
    CVObject* cache = nullptr;
    // Retained by the texture, as the cache is, so the caller may release its own buffer reference
    // early and a later flush still finds the bytes.
    CVObject* pixelBuffer = nullptr;
    uint32_t glName = 0;
    // Pixel buffer.
    int width = 0;
    int height = 0;
    bool glesCompatible = false;
    bool metalCompatible = false;
    // Rows are packed without padding, four bytes a pixel: width * height * 4 in all.
    dynamic_array<uint8_t> bytes = dynamic_array<uint8_t>(kMemTextureCache);

    explicit CVObject(CVObjectKind k) : kind(k) {}
};

namespace
{
bool SelectedMetal() { return GetSelectedRenderingAPI() == apiMetal; }

void ReportAssertion(const char* message) { DebugLog(message, 0, __FILE__, __LINE__, kLogModeAssert); }

// Uploads the pixel buffer's BGRA rows as RGBA into the texture (rows from
// the top become rows from the bottom of texture space as uploaded: row 0 of
// the buffer is texture row 0). The 2D binding of the active unit is kept.
bool UploadPixelBuffer(CVObject* texture)
{
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    CVObject* buffer = texture->pixelBuffer;
    // Creation turns this failure into kCVReturnAllocationFailed; a flush ignores it and goes on
    // to the next texture.
    if (gl == nullptr || buffer == nullptr || texture->glName == 0)
        return false;
    const size_t count = static_cast<size_t>(buffer->width) * static_cast<size_t>(buffer->height);
    dynamic_array<uint8_t> rgba(count * 4, kMemTempAlloc);
    for (size_t i = 0; i < count; ++i)
    {
        // Swaps the first and third bytes and keeps green and alpha: B 10, G 20, R 30, A 255 is
        // written as 30, 20, 10, 255.
        rgba[i * 4 + 0] = buffer->bytes[i * 4 + 2];
        rgba[i * 4 + 1] = buffer->bytes[i * 4 + 1];
        rgba[i * 4 + 2] = buffer->bytes[i * 4 + 0];
        rgba[i * 4 + 3] = buffer->bytes[i * 4 + 3];
    }
    GLEntryPointsGLES& e = gl->gl;
    GLint previous = 0;
    e.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    e.glBindTexture(GL_TEXTURE_2D, texture->glName);
    e.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    e.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, buffer->width, buffer->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   rgba.data());
    // Goes back to GL's initial value, not to one read beforehand; the texture binding below is
    // the state that was saved.
    e.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    e.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return e.glGetError() == GL_NO_ERROR;
}

// Runs when the last reference goes. Only a texture has anything to give back besides its memory:
// the GL name, its place in the cache's list and its two references.
void DestroyObject(CVObject* object)
{
    switch (object->kind)
    {
    case kCVKindTexture:
        if (object->glName != 0)
        {
            if (GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES())
                gl->DeleteTexture(object->glName);
        }
        if (object->cache != nullptr)
        {
            // The texture must leave the list before the cache is released below: that release may
            // drop the cache's last reference and free the list along with it. A texture is listed
            // once, at creation, so the search stops at the first match.
            dynamic_array<CVObject*>& textures = object->cache->textures;
            for (size_t i = 0; i < textures.size(); ++i)
            {
                if (textures[i] == object)
                {
                    textures.erase(textures.begin() + i);
                    break;
                }
            }
            CVObjectRelease(object->cache);
        }
        // Frees the buffer here if the caller has already let go of it; a null buffer is passed
        // over by the release.
        CVObjectRelease(object->pixelBuffer);
        break;
    // Listed textures hold references on their cache, so its list is empty by the time its count
    // gets to zero.
    case kCVKindCache:
    case kCVKindPixelBuffer:
        break;
    }
    QUARN_DELETE(object, kMemTextureCache);
}
}

void CVObjectRetain(CVObject* object)
{
    if (object != nullptr)
        ++object->references;
}

// Null is ignored. The count is a plain integer without a lock, so retains and releases must not
// run on several threads at once.
void CVObjectRelease(CVObject* object)
{
    if (object != nullptr && --object->references == 0)
        DestroyObject(object);
}

CVObject* CreateCVTextureCache()
{
    int status = kCVReturnSuccess;
    GLESContextHandle context = nullptr;
    if (SelectedMetal())
    {
        // No Metal device exists on this platform.
        status = kCVReturnUnsupported;
    }
    else
    {
        // The main display's context; where the player shows its frames
        // itself (no display connection of the shell), the device's, whose
        // share group the display's would be in.
        context = ShellGetMainGLESContext();
        if (context == nullptr)
            context = static_cast<GLESContextHandle>(EngineGetDeviceGLESContext());
        // Neither the main display nor the device has a context, so there is nothing the textures
        // could live in.
        if (context == nullptr)
            status = kCVReturnInvalidArgument;
    }
    if (status != kCVReturnSuccess)
    {
        PrintConsole("Error at CVOpenGLESTextureCacheCreate: %d", status);
        return nullptr;
    }
    CVObject* cache = QUARN_NEW(CVObject, kMemTextureCache)(kCVKindCache);
    // The API is recorded now, and texture creation judges support by this record and not by what
    // is selected at that later time.
    cache->api = GetSelectedRenderingAPI();
    cache->context = context;
    return cache;
}

// Uploads in the order the textures were created. An upload redefines the whole image, so anything
// rendered into a texture since the last one is replaced by the buffer's bytes. Null or an object
// of another kind does nothing.
void FlushCVTextureCache(CVObject* cache)
{
    if (cache == nullptr || cache->kind != kCVKindCache)
        return;
    for (CVObject* texture : cache->textures)
        UploadPixelBuffer(texture);
}

CVObject* CreateTextureFromCVTextureCache(CVObject* cache, CVObject* image, int width, int height)
{
    int status = kCVReturnSuccess;
    // Bad arguments are sorted out first, because the next test reads through both pointers. A
    // null image, as CreateReadableRTFromCVTextureCache passes on when its buffer could not be
    // made, ends here with -6661.
    if (cache == nullptr || cache->kind != kCVKindCache || image == nullptr || image->kind != kCVKindPixelBuffer ||
        width != image->width || height != image->height)
        status = kCVReturnInvalidArgument;
    else if (cache->api == apiMetal || !image->glesCompatible)
        status = kCVReturnUnsupported;
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    // Looked at only while the status is still success, so an earlier and more exact error code is
    // kept.
    if (status == kCVReturnSuccess && gl == nullptr)
        status = kCVReturnInvalidArgument;
    CVObject* texture = nullptr;
    if (status == kCVReturnSuccess)
    {
        texture = QUARN_NEW(CVObject, kMemTextureCache)(kCVKindTexture);
        gl->gl.glGenTextures(1, &texture->glName);
        // Both references are taken and the texture is listed before the upload is tried. If the
        // upload fails, the ordinary release can then undo everything: it deletes the GL name,
        // unlists the texture and drops both references.
        texture->cache = cache;
        CVObjectRetain(cache);
        texture->pixelBuffer = image;
        CVObjectRetain(image);
        cache->textures.push_back(texture);
        if (!UploadPixelBuffer(texture))
        {
            status = kCVReturnAllocationFailed;
            CVObjectRelease(texture);
            texture = nullptr;
        }
    }
    if (status != kCVReturnSuccess)
        PrintConsole("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d", status);
    return texture;
}

uint32_t GetGLTextureFromCVTextureCache(CVObject* texture)
{
    if (SelectedMetal())
    {
        ReportAssertion("QuarnSelectedRenderingAPI() != apiMetal");
        return 0;
    }
    // Zero is never the name of a generated GL texture, so it can stand for null and for objects
    // of another kind.
    return texture != nullptr && texture->kind == kCVKindTexture ? texture->glName : 0;
}

void* GetMetalTextureFromCVTextureCache(CVObject* texture)
{
    if (!SelectedMetal())
        ReportAssertion("QuarnSelectedRenderingAPI() == apiMetal");
    // No Metal textures exist on this platform.
    return nullptr;
}

// Goes through the typed getter of the selected API, so their assertions are not raised from here.
uintptr_t GetTextureFromCVTextureCache(CVObject* texture)
{
    if (SelectedMetal())
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return GetGLTextureFromCVTextureCache(texture);
}

CVObject* CreatePixelBufferForCVTextureCache(int width, int height)
{
    // The upper limit keeps the largest buffer at 16384 * 16384 * 4 = 1073741824 bytes.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return nullptr;
    CVObject* buffer = QUARN_NEW(CVObject, kMemTextureCache)(kCVKindPixelBuffer);
    buffer->width = width;
    buffer->height = height;
    // Exactly one of the two flags is set, from the API selected at this moment. A buffer made
    // under Metal is refused later by a cache of OpenGL ES.
    buffer->metalCompatible = SelectedMetal();
    buffer->glesCompatible = !buffer->metalCompatible;
    // The pixels start as zeros, transparent black; a 4 x 2 buffer gets 32 bytes.
    buffer->bytes.resize_initialized(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    return buffer;
}

// The buffer's first reference passes to the caller through outPixelBuffer, and the texture takes
// one of its own. The buffer is stored before the texture is tried, so the caller holds it to
// release even when the result is null.
CVObject* CreateReadableRTFromCVTextureCache(CVObject* cache, int width, int height, CVObject** outPixelBuffer)
{
    CVObject* buffer = CreatePixelBufferForCVTextureCache(width, height);
    if (outPixelBuffer != nullptr)
        *outPixelBuffer = buffer;
    return CreateTextureFromCVTextureCache(cache, buffer, width, height);
}

uint8_t* CVPixelBufferGetBaseAddress(CVObject* pixelBuffer)
{
    // The array is not resized after creation, so the address holds for as long as the buffer
    // lives.
    return pixelBuffer != nullptr && pixelBuffer->kind == kCVKindPixelBuffer ? pixelBuffer->bytes.data() : nullptr;
}

size_t CVPixelBufferGetBytesPerRow(CVObject* pixelBuffer)
{
    return pixelBuffer != nullptr && pixelBuffer->kind == kCVKindPixelBuffer ? static_cast<size_t>(pixelBuffer->width) * 4
                                                                               : 0;
}

int CVPixelBufferGetWidth(CVObject* pixelBuffer)
{
    return pixelBuffer != nullptr && pixelBuffer->kind == kCVKindPixelBuffer ? pixelBuffer->width : 0;
}

int CVPixelBufferGetHeight(CVObject* pixelBuffer)
{
    return pixelBuffer != nullptr && pixelBuffer->kind == kCVKindPixelBuffer ? pixelBuffer->height : 0;
}
