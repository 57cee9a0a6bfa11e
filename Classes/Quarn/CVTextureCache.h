#pragma once

// The video texture cache: GPU textures over pixel buffers, for whichever
// graphics API was selected at launch (video playback uses it for each
// decoded frame; a display surface may keep its off-screen target in one).
// The platform's cache hands out textures that share the pixel buffer's
// memory; on Linux the texture is filled by upload: it is made from the
// pixel buffer's bytes (BGRA converted to RGBA) when created, and flushing
// the cache uploads every live texture's pixel buffer again. What is
// rendered into such a texture stays on the GPU.
//
// Caches, textures and pixel buffers are reference-counted objects owned by
// the caller (CVObjectRelease, the platform's CFRelease). Main thread.

#include <cstddef>
#include <cstdint>

struct CVObject;

// Status codes.
enum
{
    kCVReturnSuccess = 0,
    kCVReturnInvalidArgument = -6661,
    kCVReturnAllocationFailed = -6662,
    kCVReturnUnsupported = -6663,
};

void CVObjectRetain(CVObject* object);
void CVObjectRelease(CVObject* object);

// The cache of the selected API (Metal: the shell's Metal device; OpenGL ES:
// the main display's context). On failure prints
// "Error at CVOpenGLESTextureCacheCreate: %d" with the status, whichever the
// API, and gives null.
CVObject* CreateCVTextureCache();
// Uploads the pixel buffers of the cache's live textures again.
void FlushCVTextureCache(CVObject* cache);
// A texture of the cache over the pixel buffer (the size must be the
// buffer's). On failure prints
// "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d" and gives null.
CVObject* CreateTextureFromCVTextureCache(CVObject* cache, CVObject* image, int width, int height);
// The GL texture name; OpenGL ES only (assertion
// "QuarnSelectedRenderingAPI() != apiMetal").
uint32_t GetGLTextureFromCVTextureCache(CVObject* texture);
// The Metal texture; Metal only (assertion
// "QuarnSelectedRenderingAPI() == apiMetal").
void* GetMetalTextureFromCVTextureCache(CVObject* texture);
// The Metal texture under Metal, else the GL name widened to a pointer.
uintptr_t GetTextureFromCVTextureCache(CVObject* texture);
// A 32-bit BGRA pixel buffer compatible with the selected API's cache (null
// on failure).
CVObject* CreatePixelBufferForCVTextureCache(int width, int height);
// A pixel buffer of the size (stored in `outPixelBuffer`) and a texture over
// it.
CVObject* CreateReadableRTFromCVTextureCache(CVObject* cache, int width, int height, CVObject** outPixelBuffer);

// Pixel buffer access: the bytes (BGRA, rows from the top), row bytes and
// size; null or 0 for anything that is not a pixel buffer.
uint8_t* CVPixelBufferGetBaseAddress(CVObject* pixelBuffer);
size_t CVPixelBufferGetBytesPerRow(CVObject* pixelBuffer);
int CVPixelBufferGetWidth(CVObject* pixelBuffer);
int CVPixelBufferGetHeight(CVObject* pixelBuffer);
