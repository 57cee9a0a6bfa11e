/*
 * Gives renderbuffers storage sized from a layer and presents them by reading the pixels back and
 * passing them to the layer's callback. The order is: set the layer's size and presenter, bind a
 * renderbuffer, call GLESRenderbufferStorageFromDrawable to tie the two together, render, then
 * call GLESPresentRenderbuffer. The tie is the context and renderbuffer name stored in the layer,
 * and presenting finds the layer by searching the shared list for that pair. The mutex guards the
 * list and the tie, not the size, presenter or pixel buffers.
 */
#include "Kits/GLES/GLESDrawable.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <mutex>

// Settings, current tie and pixel buffers of one layer. Setters change these fields without
// touching GL; width and height reach the renderbuffer when storage is next given.
struct GLESDrawableLayer
{
    int width = 0;
    int height = 0;
    bool opaque = false;
    bool retainedBacking = false;
    uint32_t colorFormat = GL_RGBA8;
    GLESPresentFunction present = nullptr;
    void* user = nullptr;
    int presentCount = 0;
    // The renderbuffer this layer backs (0 none) and its context.
    GLESContextHandle context = nullptr;
    GLuint renderbuffer = 0;
    // Holds the pixels as GL returns them, bottom row first; frame holds the flipped copy that the
    // presenter gets. As members, both stay with the layer between presents.
    dynamic_array<uint8_t> rows = dynamic_array<uint8_t>(kMemGfxDevice);
    dynamic_array<uint8_t> frame = dynamic_array<uint8_t>(kMemGfxDevice);
};

namespace
{
std::mutex s_LayersMutex;
// Never destroyed: the list outlives the memory manager's shutdown.
dynamic_array<GLESDrawableLayer*>& Layers()
{
    static dynamic_array<GLESDrawableLayer*>* s_Layers = new dynamic_array<GLESDrawableLayer*>(kMemGfxDevice);
    return *s_Layers;
}

// The layer backing the renderbuffer of the context; called under the mutex.
GLESDrawableLayer* FindBacking(GLESContextHandle context, GLuint renderbuffer)
{
    for (GLESDrawableLayer* layer : Layers())
    {
        // Both parts must match, because separate contexts can use the same renderbuffer name.
        // Untied layers hold name 0, so callers turn 0 away before searching.
        if (layer->renderbuffer == renderbuffer && layer->context == context)
            return layer;
    }
    return nullptr;
}

GLuint BoundRenderbuffer()
{
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    return static_cast<GLuint>(bound);
}
}

GLESDrawableLayer* GLESCreateDrawableLayer()
{
    GLESDrawableLayer* layer = QUARN_NEW(GLESDrawableLayer, kMemGfxDevice)();
    std::lock_guard<std::mutex> lock(s_LayersMutex);
    Layers().push_back(layer);
    return layer;
}

void GLESDestroyDrawableLayer(GLESDrawableLayer* layer)
{
    if (layer == nullptr)
        return;
    {
        // The layer leaves the list before its memory is freed, so a later FindBacking cannot come
        // across it.
        std::lock_guard<std::mutex> lock(s_LayersMutex);
        dynamic_array<GLESDrawableLayer*>& layers = Layers();
        for (size_t i = 0; i < layers.size(); ++i)
        {
            if (layers[i] == layer)
            {
                layers.erase(layers.begin() + i);
                break;
            }
        }
    }
    QUARN_DELETE(layer, kMemGfxDevice);
}

void GLESSetDrawableSize(GLESDrawableLayer* layer, int width, int height)
{
    if (layer == nullptr)
        return;
    // Negative sizes become 0, which the storage call refuses: -5 x 4 is kept as 0 x 4.
    layer->width = width > 0 ? width : 0;
    layer->height = height > 0 ? height : 0;
}

int GLESGetDrawableWidth(const GLESDrawableLayer* layer) { return layer != nullptr ? layer->width : 0; }
int GLESGetDrawableHeight(const GLESDrawableLayer* layer) { return layer != nullptr ? layer->height : 0; }

void GLESSetDrawableOpaque(GLESDrawableLayer* layer, bool opaque)
{
    if (layer != nullptr)
        layer->opaque = opaque;
}

bool GLESIsDrawableOpaque(const GLESDrawableLayer* layer) { return layer != nullptr && layer->opaque; }

void GLESSetDrawableProperties(GLESDrawableLayer* layer, bool retainedBacking, uint32_t colorFormat)
{
    if (layer == nullptr)
        return;
    layer->retainedBacking = retainedBacking;
    layer->colorFormat = colorFormat;
}

uint32_t GLESGetDrawableColorFormat(const GLESDrawableLayer* layer) { return layer != nullptr ? layer->colorFormat : 0; }

void GLESSetDrawablePresenter(GLESDrawableLayer* layer, GLESPresentFunction present, void* user)
{
    if (layer == nullptr)
        return;
    layer->present = present;
    layer->user = user;
}

int GLESGetDrawablePresentCount(const GLESDrawableLayer* layer) { return layer != nullptr ? layer->presentCount : 0; }

bool GLESRenderbufferStorageFromDrawable(GLESContextHandle context, uint32_t target, GLESDrawableLayer* layer)
{
    // Null needs its own test: with nothing current GLESGetCurrentContext answers null as well,
    // and the comparison alone would let it through.
    if (context == nullptr || GLESGetCurrentContext() != context)
        return false;
    const GLuint renderbuffer = BoundRenderbuffer();
    if (renderbuffer == 0)
        return false;
    std::lock_guard<std::mutex> lock(s_LayersMutex);
    // The old tie is cut before anything else, so two layers do not claim one renderbuffer. It
    // stays cut if the new layer is then refused for having no size.
    if (GLESDrawableLayer* previous = FindBacking(context, renderbuffer))
    {
        previous->renderbuffer = 0;
        previous->context = nullptr;
    }
    if (layer == nullptr)
    {
        // A 0 x 0 storage drops the pixels while the renderbuffer name stays valid and bound.
        glRenderbufferStorage(target, GL_RGBA8, 0, 0);
        return true;
    }
    if (layer->width <= 0 || layer->height <= 0)
        return false;
    // Only the one format exists: the layer's colour format is RGBA8.
    glRenderbufferStorage(target, GL_RGBA8, layer->width, layer->height);
    if (glGetError() != GL_NO_ERROR)
        return false;
    // The tie is overwritten, so a layer that backed renderbuffer 3 and now gets 5 no longer backs
    // 3.
    layer->context = context;
    layer->renderbuffer = renderbuffer;
    return true;
}

bool GLESPresentRenderbuffer(GLESContextHandle context, uint32_t target)
{
    if (context == nullptr || GLESGetCurrentContext() != context)
        return false;
    const GLuint renderbuffer = BoundRenderbuffer();
    if (renderbuffer == 0)
        return false;
    GLESDrawableLayer* layer = nullptr;
    {
        // The lock covers the search alone. The presenter runs later without it and may therefore
        // call functions here that take this non-recursive mutex.
        std::lock_guard<std::mutex> lock(s_LayersMutex);
        layer = FindBacking(context, renderbuffer);
    }
    if (layer == nullptr)
        return false;
    GLint width = 0, height = 0;
    // The size comes from the renderbuffer, as the layer may have been resized since: with storage
    // made at 8 x 4 and the layer now set to 16 x 8, the frame is still 8 x 4.
    glGetRenderbufferParameteriv(target, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(target, GL_RENDERBUFFER_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return false;

    // Read through a framebuffer of our own; the caller's read binding and
    // pack alignment are put back.
    GLint previousRead = 0, previousAlignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    // Kept in a flag instead of returning at once, so that the binding is restored and the
    // framebuffer deleted on failure too.
    const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (complete)
    {
        layer->rows.resize_uninitialized(rowBytes * static_cast<size_t>(height));
        // Rows must be tightly packed to match rowBytes. With an alignment of 8, a row 3 pixels
        // wide would take 16 bytes instead of 12 and overrun the buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, layer->rows.data());
        glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glDeleteFramebuffers(1, &framebuffer);
    if (!complete)
        return false;

    // GL rows run from the bottom; frames are handed over from the top.
    layer->frame.resize_uninitialized(layer->rows.size());
    // For 8 x 4 pixels a row is 32 bytes: output row 0 is copied from offset 96, the last GL row,
    // and output row 3 from offset 0.
    for (GLint row = 0; row < height; ++row)
        std::memcpy(layer->frame.data() + rowBytes * static_cast<size_t>(row),
                    layer->rows.data() + rowBytes * static_cast<size_t>(height - 1 - row), rowBytes);
    // Raised before the callback, so a presenter that asks for the count finds its own frame
    // included. Frames without a presenter count as well.
    ++layer->presentCount;
    if (layer->present != nullptr)
        layer->present(layer->user, layer->frame.data(), width, height);
    return true;
}
