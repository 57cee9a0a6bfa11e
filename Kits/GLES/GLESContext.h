#pragma once

// OpenGL ES contexts on Linux: EGL on Mesa's surfaceless platform, the
// stand-in for the platform's GL context that the OpenGL ES back end runs on.
// The kit opens one EGL display per process (on first use, thread-safe), makes
// OpenGL ES 3 contexts (Mesa gives ES 3.2) that may share objects with
// another context, pbuffer surfaces for code that needs a default
// framebuffer 0 with pixels behind it, and makes a context current on the
// calling thread with or without a surface. It translates and forwards; which
// context is used when is the caller's business.
//
// Handles are opaque: a context handle is the EGL context itself, so it is
// also what GLESGetCurrentContext answers while the context is current. No EGL
// or GL header leaks out of this header.
//
// Any thread may call these; a context is current on at most one thread at a
// time (EGL's rule).

#include <cstdint>

typedef struct GLESContextOpaque* GLESContextHandle;
typedef struct GLESSurfaceOpaque* GLESSurfaceHandle;

// Opens the display once. False (and every creation below fails) when EGL,
// the surfaceless platform or an OpenGL ES 3 capable configuration is
// missing; the reason is logged once.
bool GLESInitializeDisplay();

// A new OpenGL ES context of at least the given major version (2 or 3),
// sharing objects with `shareWith` unless that is null. Null on failure
// (logged), also when `shareWith` is not a live context of this kit.
GLESContextHandle GLESCreateContext(int majorVersion, GLESContextHandle shareWith);
// Destroys a context (null or not a live context of this kit: nothing). A
// context that is current on the calling thread is released from it first.
void GLESDestroyContext(GLESContextHandle context);

// A pbuffer surface of the given size with 8-bit RGBA colour, 24-bit depth
// and 8-bit stencil. Null on failure (logged).
GLESSurfaceHandle GLESCreatePbufferSurface(int width, int height);
void GLESDestroySurface(GLESSurfaceHandle surface);

// Makes the context current on the calling thread, drawing into and reading
// from the surface (null: no surface, framebuffer 0 is then incomplete).
// False when EGL refuses.
bool GLESMakeCurrent(GLESContextHandle context, GLESSurfaceHandle surface);
// The same with separate surfaces: draws go to `draw`, reads of framebuffer
// 0 (glReadPixels, copies) come from `read`.
bool GLESMakeCurrentDrawRead(GLESContextHandle context, GLESSurfaceHandle draw, GLESSurfaceHandle read);
// Releases whatever context is current on the calling thread.
void GLESClearCurrent();
// The context current on the calling thread, or null.
GLESContextHandle GLESGetCurrentContext();
// Counts the make-current calls and releases made on the calling thread: a
// caller that remembers the count knows, while it is unchanged, that the same
// surfaces are still the ones its framebuffer 0 draws into.
uint32_t GLESGetMakeCurrentCount();
