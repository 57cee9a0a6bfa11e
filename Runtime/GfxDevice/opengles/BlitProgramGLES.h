#pragma once

// BlitProgramGLES: the one small GLSL program that copies a 2D texture onto
// the bound framebuffer with a single screen-covering triangle, optionally
// converting linear colour to sRGB. Used to present an off-screen target and
// for region copies where framebuffer blits are not usable. One instance
// belongs to each context's render-target manager (variant 1, no sRGB) and
// one to the display layer (variant 0, no sRGB); each is created on first
// use, and a later creation with other choices keeps the first program.
//
// Compile and link status are not read: a program that failed to build keeps
// its name and draws nothing.
//
// Threads: the thread that owns the GL context.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <string>

class GfxDeviceGLES;

class BlitProgramGLES
{
public:
    BlitProgramGLES() {}
    BlitProgramGLES(const BlitProgramGLES&) = delete;
    BlitProgramGLES& operator=(const BlitProgramGLES&) = delete;

    // Variant 0 writes alpha 1, variant 1 keeps the texture's alpha. Does
    // nothing when the program exists. Whether a program exists.
    bool Create(GfxDeviceGLES& device, int variant, bool sRGBConversion);
    // Deletes the program and both buffers and forgets the state objects.
    void Destroy();
    // After a context loss: forgets the GL objects without GL calls.
    void Forget();

    void DrawFull(GfxDeviceGLES& device, GfxTextureId texture);
    // uvOffsetAndScale: (u offset, v offset, u scale, v scale).
    void Draw(GfxDeviceGLES& device, GfxTextureId texture, const float uvOffsetAndScale[4]);
    // Draws the source rectangle of a texture of the source size into the
    // destination rectangle of the bound target; viewport and scissor are
    // restored afterwards.
    void DrawRegion(GfxDeviceGLES& device, int sourceWidth, int sourceHeight, GfxTextureId texture, int sourceX,
                    int sourceY, int width, int height, int destinationX, int destinationY, int destinationWidth,
                    int destinationHeight);

    uint32_t GetProgram() const { return m_Program; }

    // The two sources for a context level (1 OpenGL ES 2.0, 2-4 ES 3.x,
    // others desktop), variant and conversion.
    static std::string BuildVertexSource(int contextLevel);
    static std::string BuildFragmentSource(int contextLevel, int variant, bool sRGBConversion);

private:
    uint32_t m_Program = 0;
    uint32_t m_VertexBuffer = 0;
    uint32_t m_IndexBuffer = 0;
    int32_t m_TexLocation = -1;
    int32_t m_UVLocation = -1;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
};
