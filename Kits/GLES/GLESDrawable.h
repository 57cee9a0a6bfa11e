#pragma once

// Drawable layers: the stand-in for the platform's GL-backed view layer and
// its two context calls, giving a renderbuffer storage "from the layer" and
// presenting that renderbuffer. On Linux the layer's storage is an RGBA8
// renderbuffer of the layer's pixel size; presenting reads it back through a
// framebuffer of the kit's own (the caller's framebuffer bindings are put
// back) and hands the pixels, rows from the top, to the layer's presenter:
// the host shows them (a window) or keeps them (headless).
//
// A layer backs at most one renderbuffer at a time, of the context that gave
// it the storage. Main thread (the thread on which that context is current).

#include <cstdint>

#include "Kits/GLES/GLESContext.h"

struct GLESDrawableLayer;

// Receives a presented frame: RGBA, 8 bits per channel, rows from the top,
// valid during the call only.
typedef void (*GLESPresentFunction)(void* user, const uint8_t* rgbaTopDown, int width, int height);

GLESDrawableLayer* GLESCreateDrawableLayer();
// A layer still backing a renderbuffer is forgotten by it (the renderbuffer
// keeps its storage until it is deleted).
void GLESDestroyDrawableLayer(GLESDrawableLayer* layer);

// The layer's size in pixels (its bounds times its content scale). A new
// size takes effect with the next storage.
void GLESSetDrawableSize(GLESDrawableLayer* layer, int width, int height);
int GLESGetDrawableWidth(const GLESDrawableLayer* layer);
int GLESGetDrawableHeight(const GLESDrawableLayer* layer);
void GLESSetDrawableOpaque(GLESDrawableLayer* layer, bool opaque);
bool GLESIsDrawableOpaque(const GLESDrawableLayer* layer);
// The drawable properties: retained backing and the colour format (0x8058
// RGBA8 is the one format given).
void GLESSetDrawableProperties(GLESDrawableLayer* layer, bool retainedBacking, uint32_t colorFormat);
uint32_t GLESGetDrawableColorFormat(const GLESDrawableLayer* layer);
void GLESSetDrawablePresenter(GLESDrawableLayer* layer, GLESPresentFunction present, void* user);
// Frames presented from the layer so far.
int GLESGetDrawablePresentCount(const GLESDrawableLayer* layer);

// renderbufferStorage:fromDrawable: on the renderbuffer bound to the target
// (0x8D41) of the context, which must be current. With a layer: RGBA8
// storage of the layer's size, and the layer backs that renderbuffer. With
// none: the renderbuffer's storage is dropped and no layer backs it any more.
// False when the context is not current, no renderbuffer is bound or the
// layer has no size.
bool GLESRenderbufferStorageFromDrawable(GLESContextHandle context, uint32_t target, GLESDrawableLayer* layer);

// presentRenderbuffer: with the renderbuffer bound to the target of the
// context (current): reads it back and hands the frame to its layer's
// presenter. False when nothing is bound, no layer backs the renderbuffer or
// the read-back fails.
bool GLESPresentRenderbuffer(GLESContextHandle context, uint32_t target);
