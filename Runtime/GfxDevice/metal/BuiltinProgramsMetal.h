#pragma once

// The Metal device's own programs: the clear programs, which clear colour,
// depth and stencil inside an open pass by drawing a quad at the far plane,
// and the final blit, with which the shell copies the engine's display
// texture into the drawable before presenting it (linear filtering, clamped
// to the edge, v = 0 at the top of the drawable). Both compile from source
// at first use; the final-blit pipeline is made again only when the
// drawable's pixel format changes.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>

class GfxDeviceMetal;
struct SurfaceRecordMetal;

extern const char kClearProgramSourceMetal[];
extern const size_t kClearProgramSourceLengthMetal;      // 1025, the terminating zero included
extern const char kFinalBlitProgramSourceMetal[];
extern const size_t kFinalBlitProgramSourceLengthMetal;  // 658

// Prepares the final blit into the target (the drawable's surface, made the
// current target by the caller): false when its vertex function cannot be
// had.
bool PrepareFinalBlitMetal(SurfaceRecordMetal* target);
// Draws the display texture into the prepared target on the device's
// command buffer, in a pass of its own.
void DrawFinalBlitMetal(GfxDeviceMetal& device, GfxTextureId displayTexture);
// Releases the final blit's objects (shut-down and tests).
void ReleaseFinalBlitMetal();
// How many times the final-blit pipeline was made (tests).
int GetFinalBlitPipelineBuildCountMetal();
