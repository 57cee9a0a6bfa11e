#pragma once

// The Metal steps of a display's surface record over the Metal stand-in
// (Kits/Metal): the layer's set-up (the display buffers), the off-screen
// target "targetColorRT" and the multisampled "targetAAColorRT", the depth
// (252) and stencil (253) textures, and the frame's steps: the drawable
// taken at the frame's start, presented on the back end's command buffer,
// dropped at the frame's end.
//
// The Linux platform offers Metal only when the environment variable
// QUARN_METAL is "1"; the Metal device and its command queue then come from
// the kit. The engine surfaces that wrap the record's textures need the
// Metal back end, which is not built: a Metal record's engine surfaces stay
// null.
//
// Main thread only.

#include <cstdint>

struct QuarnDisplaySurfaceMTL;

namespace mtl
{
class Bundle;
class CommandBuffer;
class CommandQueue;
class Device;
}  // namespace mtl

// Whether this platform offers Metal (QUARN_METAL is "1"; read at each call).
bool ShellPlatformOffersMetal();
// The kit's device when the platform offers Metal, else null.
mtl::Device* ShellGetMetalDevice();
// One command queue of that device for the process (made on first use).
mtl::CommandQueue* ShellGetMetalCommandQueue();
mtl::Bundle* ShellGetMetalBundle();

// Once, at graphics start: multisampling is supported with Metal.
void InitRenderingMTL();

// The record's layer (made with the record) and its device.
void InitSurfaceMTL(QuarnDisplaySurfaceMTL* surface);
// 81 (BGRA8 sRGB) when the record asks for sRGB, else 80.
uint32_t DisplayColorFormatMTL(const QuarnDisplaySurfaceMTL* surface);
// The layer: its device, the format, not framebuffer-only, the system size.
void CreateDisplayBuffersMTL(QuarnDisplaySurfaceMTL* surface);
// targetColorRT when the target size differs from the system size (or the
// texture cache is asked for), targetAAColorRT with more than one sample.
void CreateTargetBuffersMTL(QuarnDisplaySurfaceMTL* surface);
void DestroyTargetBuffersMTL(QuarnDisplaySurfaceMTL* surface);
// Depth and stencil textures of the target size, whether or not depth and
// stencil are disabled.
void CreateDepthBufferMTL(QuarnDisplaySurfaceMTL* surface);
void DestroyDepthBufferMTL(QuarnDisplaySurfaceMTL* surface);
// Everything of the record, the layer and device included.
void DestroySurfaceMTL(QuarnDisplaySurfaceMTL* surface);

// The layer's next drawable and its texture (nothing when the layer has
// none to give).
void StartFrameRenderingMTL(QuarnDisplaySurfaceMTL* surface);
void EndFrameRenderingMTL(QuarnDisplaySurfaceMTL* surface);
// presentDrawable: on the buffer when the frame has a drawable.
void PresentSurfaceMTL(QuarnDisplaySurfaceMTL* surface, mtl::CommandBuffer* buffer);
