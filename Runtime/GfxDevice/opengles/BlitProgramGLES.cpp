/*
 * Builds a small GLSL program from text assembled for the context level, then draws one oversized
 * triangle with it to copy a texture. Creation makes the program, two static buffers and four
 * fixed pipeline state objects, and it must succeed before any draw has an effect. The full and
 * region draws both end in the same draw method and differ in the texture coordinates and the
 * viewport they set up. Draws leave the program, texture and state objects bound; the region draw
 * puts back viewport and scissor alone.
 */
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"

#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <cstdio>
#include <vector>

namespace
{
const char* VersionLine(int level)
{
    // Level 1 gets no version line, which makes GLSL ES fall back to version 1.00, the one with
    // attribute, varying and gl_FragColor.
    if (level == 1)
        return "";
    if (level >= 2 && level <= 4)
        return "#version 300 es";
    return "#version 150";
}

const char* Defines(int level)
{
    if (level == 1)
        return "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT varying\n"
               "#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
    // DECLARE_FRAG_COLOR is defined only here. The fragment source tests for it, so level 1
    // declares no output and writes gl_FragColor instead.
    return "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n"
           "#define DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n"
           "#define SAMPLE_TEXTURE_2D texture\n";
}

std::string Format(const char* format, const char* a, const char* b, const char* c = "", const char* d = "")
{
    // The first call only measures and the second writes. Arguments beyond the format's
    // placeholders are ignored, which lets the vertex source pass two strings. If formatting
    // fails, the zeroed one-byte buffer yields an empty string.
    const int length = std::snprintf(nullptr, 0, format, a, b, c, d);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1);
    std::snprintf(text.data(), text.size(), format, a, b, c, d);
    return std::string(text.data());
}

// Each vertex is x, y, u, v. The corners (-1, 3), (-1, -1) and (3, -1) reach past the clip square,
// so one triangle covers it without a diagonal seam. The coordinates run to 2 at the far corners,
// which makes them exactly 0 to 1 across the visible part.
const float kTriangle[12] = {-1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f};
const uint16_t kIndices[3] = {0, 1, 2};
}

std::string BlitProgramGLES::BuildVertexSource(int level)
{
    return Format("%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\n"
                  "VARYING_OUT vec2 texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                  "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n",
                  VersionLine(level), Defines(level));
}

std::string BlitProgramGLES::BuildFragmentSource(int level, int variant, bool sRGB)
{
    // The step picks per channel between the linear segment and the power curve: 0.002 becomes
    // 0.002 * 12.92 = 0.026, while 0.5 takes the curve and becomes about 0.735.
    const char* conversion = sRGB ? "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * "
                                    "1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\n"
                                  : "";
    const char* colour = sRGB ? (variant == 0 ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(LinearToSRGB(c.rgb), c.a)")
                              : (variant == 0 ? "vec4(c.rgb, 1.0)" : "c");
    return Format("%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n"
                  "    DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n"
                  "    vec4 c = SAMPLE_TEXTURE_2D(tex, texCoord);\n    FRAG_COLOR = %s;\n}\n",
                  VersionLine(level), Defines(level), conversion, colour);
}

bool BlitProgramGLES::Create(GfxDeviceGLES& device, int variant, bool sRGBConversion)
{
    // An existing program wins whatever variant is asked for now. After a failure the name is
    // still 0, so the next call tries again.
    if (m_Program != 0)
        return true;
    GLInterfaceGLES& gl = device.GetInterface();
    const int level = gl.GetContextLevel();
    const std::string vertexSource = BuildVertexSource(level);
    const std::string fragmentSource = BuildFragmentSource(level, variant, sRGBConversion);
    // Stage 0 is the vertex shader and stage 4 the fragment shader, matching their places in the
    // five stage arguments below.
    GLuint vertex = gl.CompileShader(0, vertexSource.c_str());
    GLuint fragment = gl.CompileShader(4, fragmentSource.c_str());
    m_Program = gl.CreateProgramWithStages(vertex, 0, 0, 0, fragment);
    if (m_Program != 0)
    {
        // An attribute binding takes effect at the next link, so it has to come first. Draw relies
        // on the vertex input being attribute 0.
        gl.gl.glBindAttribLocation(m_Program, 0, "vertex");
        gl.LinkProgram(m_Program);
    }
    // The shader objects are no longer needed once the program is linked; GL keeps an attached
    // shader alive until its program lets go of it.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    if (m_Program != 0)
    {
        m_TexLocation = gl.gl.glGetUniformLocation(m_Program, "tex");
        m_UVLocation = gl.gl.glGetUniformLocation(m_Program, "uvOffsetAndScale");
        m_VertexBuffer = gl.CreateBuffer(kGLBufferArray, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
        m_IndexBuffer = gl.CreateBuffer(kGLBufferElementArray, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    }
    // The state objects are made even if there is no program. Fields that are not set explicitly
    // stay zero through the empty initialiser.
    GfxDepthStateDesc depth = {};
    m_Depth = device.MakeDepthStateObject(depth);
    GfxStencilStateDesc stencil = {};
    stencil.readMask = 255;
    stencil.writeMask = 255;
    stencil.stencilFuncFront = 8;
    stencil.stencilFuncBack = 8;
    m_Stencil = device.MakeStencilStateObject(stencil);
    GfxBlendStateDesc blend = {};
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = 1;
    blend.srcBlendAlpha = 1;
    m_Blend = device.MakeBlendStateObject(blend);
    GfxRasterStateDesc raster = {};
    m_Raster = device.MakeRasterStateObject(raster);
    return m_Program != 0;
}

void BlitProgramGLES::Destroy()
{
    // Without a current interface no GL call can be made, so the names are merely forgotten.
    // Forget also runs after a deletion, so destroying twice does nothing more.
    if (GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES())
    {
        if (m_Program != 0)
            gl->DeleteProgram(m_Program);
        if (m_VertexBuffer != 0)
            gl->DeleteBuffer(m_VertexBuffer);
        if (m_IndexBuffer != 0)
            gl->DeleteBuffer(m_IndexBuffer);
    }
    Forget();
}

void BlitProgramGLES::Forget()
{
    m_Program = 0;
    m_VertexBuffer = 0;
    m_IndexBuffer = 0;
    m_TexLocation = -1;
    m_UVLocation = -1;
    m_Depth = nullptr;
    m_Stencil = nullptr;
    m_Blend = nullptr;
    m_Raster = nullptr;
}

void BlitProgramGLES::DrawFull(GfxDeviceGLES& device, GfxTextureId texture)
{
    // Offset 0 and scale 1 leave the triangle's coordinates unchanged, so the whole texture is
    // shown.
    const float full[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Draw(device, texture, full);
}

void BlitProgramGLES::Draw(GfxDeviceGLES& device, GfxTextureId texture, const float uvOffsetAndScale[4])
{
    if (m_Program == 0 || m_Blend == nullptr)
        return;
    GLInterfaceGLES& gl = device.GetInterface();
    // The program must be current before the uniforms are set, because glUniform calls act on the
    // current program.
    device.MakeProgramCurrent(m_Program);
    gl.SetVertexAttribute(0, m_VertexBuffer, 0, 4, 0, 0, 0);
    gl.BindElementArrayBuffer(m_IndexBuffer);
    device.BindTextureAtUnit(0, texture, 2);
    // The sampler reads texture unit 0, the unit the texture was just bound to.
    gl.gl.glUniform1i(m_TexLocation, 0);
    gl.gl.glUniform4fv(m_UVLocation, 1, uvOffsetAndScale);
    device.BindBlendState(m_Blend);
    device.BindDepthState(m_Depth);
    device.BindStencilState(m_Stencil, 0);
    device.BindRasterState(m_Raster);
    // Pending render target changes are applied right before the draw call, so that it runs
    // against the target that was asked for.
    if (RenderTargetManagerGLES* manager = device.GetRenderTargetManager())
        manager->ApplyPending();
    gl.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    gl.BindElementArrayBuffer(0);
}

void BlitProgramGLES::DrawRegion(GfxDeviceGLES& device, int sourceWidth, int sourceHeight, GfxTextureId texture,
                                 int sourceX, int sourceY, int width, int height, int destinationX, int destinationY,
                                 int destinationWidth, int destinationHeight)
{
    const float w = static_cast<float>(sourceWidth), h = static_cast<float>(sourceHeight);
    // Turns pixels into fractions of the texture, so the source size must not be zero. For a 64 by
    // 64 source and the rectangle (16, 32, 32, 32) this gives (0.25, 0.5, 0.5, 0.5): u runs from
    // 0.25 to 0.75 and v from 0.5 to 1.
    const float uv[4] = {static_cast<float>(sourceX) / w, static_cast<float>(sourceY) / h,
                         static_cast<float>(width) / w, static_cast<float>(height) / h};
    // Read before anything is changed, since the calls below overwrite the device's values.
    const bool scissorOn = device.IsScissorOn();
    const RectInt scissor = device.GetScissorBox();
    const RectInt viewport = device.GetViewportRect();
    // The triangle fills the viewport, so the destination rectangle is set as the viewport. An
    // active scissor could cut part of it away and is turned off.
    device.SetViewportRect(destinationX, destinationY, destinationWidth, destinationHeight);
    device.TurnOffScissor();
    Draw(device, texture, uv);
    device.SetViewportRect(viewport.x, viewport.y, viewport.width, viewport.height);
    // If the scissor was off before, it is already in the right state.
    if (scissorOn)
        device.SetScissorBox(scissor);
}
