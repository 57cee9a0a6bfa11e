#pragma once

// The OpenGL ES steps of a display's surface record: making, presenting and
// destroying the display (presentable) buffers, the optional off-screen
// target and multisampled buffers, the depth buffer and the engine surfaces
// that wrap them, and the preparation of each present (resolve, screenshot,
// the frame-resolved event, upscale, discards).
//
// Every step runs inside a GLContextScope on the record and goes through the
// graphics device's GL entry points (framebuffers are bound through the
// device's state cache); each GL call is followed by a GL error check that
// prints "OpenGLES error 0x%04X in %s:%i\n" with the error, the source unit
// and the line. Without a current OpenGL ES device the steps do nothing.
//
// Main thread only.

#include "Kits/GLES/GLESContext.h"

struct QuarnDisplaySurfaceBase;
struct QuarnDisplaySurfaceGLES;

// Makes a context current for a scope and puts the one that was current
// back. A surface record opens it with its context (nothing for a Metal
// record or a record without a context).
class GLContextScope
{
public:
    explicit GLContextScope(GLESContextHandle context);
    explicit GLContextScope(const QuarnDisplaySurfaceBase* surface);
    ~GLContextScope();
    GLContextScope(const GLContextScope&) = delete;
    GLContextScope& operator=(const GLContextScope&) = delete;

private:
    void Open(GLESContextHandle context);

    GLESContextHandle m_Previous;
    GLESContextHandle m_Made;
};

// Reads the GL error and prints it with the source unit and line.
void CheckGLESError(const char* file, int line);

// At graphics start: the capability flags of the API (2 or 3; anything else
// stops at the assertion "api == apiOpenGLES2 || api == apiOpenGLES3").
// OpenGL ES 3 has discard, MSAA and packed depth-stencil; OpenGL ES 2 has
// each where "GL_EXT_discard_framebuffer", "GL_APPLE_framebuffer_multisample"
// and "GL_OES_packed_depth_stencil" are listed.
void InitRenderingGLES(int api);
bool IsDiscardSupportedGLES();
bool IsPackedDepthStencilSupportedGLES();
// msaaSupported: multisampled display surfaces can be made.
bool IsMSAASupported();
// Sets the flags directly (the Metal start-up sets MSAA; tests).
void SetRenderingCapsGLES(bool discard, bool packedDepthStencil, bool msaa);

void CreateDisplayBuffersGLES(QuarnDisplaySurfaceGLES* surface);
void DestroyDisplayBuffersGLES(QuarnDisplaySurfaceGLES* surface);
void CreateTargetBuffersGLES(QuarnDisplaySurfaceGLES* surface);
void DestroyTargetBuffersGLES(QuarnDisplaySurfaceGLES* surface);
void CreateDepthBufferGLES(QuarnDisplaySurfaceGLES* surface);
void DestroyDepthBufferGLES(QuarnDisplaySurfaceGLES* surface);
void CreateEngineSurfacesGLES(QuarnDisplaySurfaceGLES* surface);
void DestroyEngineSurfacesGLES(QuarnDisplaySurfaceGLES* surface);
// Before each present: resolve, screenshot, the frame-resolved event,
// upscale, discards.
void PreparePresentGLES(QuarnDisplaySurfaceGLES* surface);
// Presents the display's colour renderbuffer through its layer.
void PresentSurfaceGLES(QuarnDisplaySurfaceGLES* surface);
