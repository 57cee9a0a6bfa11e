// Test support for the OpenGL ES device's programs and draws on a real
// context: an environment with property names, the back end installed and
// the device as the global device; a value look-up filled by the test; a
// textured quad (buffers, layout, draw record); counters on the uniform
// entry points; and the program texts the tests draw with. Included by
// tests and benchmarks only.
#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderChannels.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace glestest
{
// Property handles for the tests: built-in names get their tagged handles,
// every other name an own index in order of first request.
inline int32_t ProgramTestPropertyName(const char* name)
{
    // The three look-ups tag their index in the top two bits: 01 for vectors, 10 for matrices, 11
    // for textures. Vector 5 becomes 0x40000005 and matrix 5 becomes 0x80000005, so equal indices
    // of different kinds never collide.
    int index = 0;
    if (FindBuiltinVector(name, &index))
        return (int32_t)((uint32_t)index | 0x40000000u);
    if (FindBuiltinMatrix(name, &index))
        return (int32_t)((uint32_t)index | 0x80000000u);
    if (FindBuiltinTexture(name, &index))
        return (int32_t)((uint32_t)index | 0xC0000000u);
    // Untagged handles live in one map for the whole process, so a name keeps its handle across
    // tests and environments, and two look-ups filled separately agree on it.
    static std::map<std::string, int32_t> names;
    auto found = names.find(name);
    if (found != names.end())
        return found->second;
    // The size is read before the insertion, so the first name that is not built in gets 0, the
    // second 1, and so on. These handles stay clear of the tagged ones as long as their top two
    // bits are zero.
    const int32_t handle = (int32_t)names.size();
    names.emplace(name, handle);
    return handle;
}

// Names, the back end and the global device for the scope.
class ScopedProgramEnvironmentGLES
{
public:
    // The initialisers save and replace the old state before the body runs. The property name
    // function is therefore already in place when the built-in names are created, and the previous
    // back end is read before the OpenGL ES one takes its slot.
    explicit ScopedProgramEnvironmentGLES(GfxDevice* device)
        : m_HadNames(AreBuiltinShaderParamNamesCreated()),
          m_PreviousNames(SetShaderPropertyNameFunction(ProgramTestPropertyName)),
          m_PreviousBackend(GetGfxBackend(kGfxBackendOpenGLES)),
          m_PreviousDevice(SetGfxDevice(device))
    {
        CreateBuiltinShaderParamNames();
        InstallGfxBackendGLES();
    }
    // Puts back device, back end and name function from the saved values. The built-in names are
    // destroyed only if this scope created them, so a nested scope leaves them alone for the outer
    // one.
    ~ScopedProgramEnvironmentGLES()
    {
        SetGfxDevice(m_PreviousDevice);
        SetGfxBackend(kGfxBackendOpenGLES, m_PreviousBackend);
        SetShaderPropertyNameFunction(m_PreviousNames);
        if (!m_HadNames)
            DestroyBuiltinShaderParamNames();
    }
    ScopedProgramEnvironmentGLES(const ScopedProgramEnvironmentGLES&) = delete;
    ScopedProgramEnvironmentGLES& operator=(const ScopedProgramEnvironmentGLES&) = delete;

private:
    // Declared first because members are initialised in declaration order, and it must record
    // whether the names existed before the constructor body creates them.
    bool m_HadNames;
    ShaderPropertyNameFunction m_PreviousNames;
    const GfxBackend* m_PreviousBackend;
    GfxDevice* m_PreviousDevice;
};

// Values by property name, as a pass's look-up would find them.
class TestValueLookupGLES : public ShaderPropertyLookup
{
public:
    // Setters and finders meet only through the handle, so a value is found when the program asks
    // with a handle from ProgramTestPropertyName, which the environment installs.
    void SetFloat(const char* name, float value) { floats[ProgramTestPropertyName(name)] = {value}; }
    void SetVector(const char* name, float x, float y, float z, float w)
    {
        vectors[ProgramTestPropertyName(name)] = {x, y, z, w};
    }
    // Takes a flat list of floats, four to an array element: 12 floats are later reported as 3
    // vectors.
    void SetVectors(const char* name, const std::vector<float>& values) { vectors[ProgramTestPropertyName(name)] = values; }
    // Copies exactly 16 floats, so the pointer must have that many behind it; the caller's array
    // may go away afterwards.
    void SetMatrix(const char* name, const float* values) { matrices[ProgramTestPropertyName(name)].assign(values, values + 16); }
    void SetTexture(const char* name, GfxTextureId texture) { textures[ProgramTestPropertyName(name)] = texture; }

    const float* FindFloat(int32_t nameID, int32_t& outCount, uint64_t& outSource) const override
    {
        return Find(floats, nameID, 1, outCount, outSource);
    }
    const float* FindVector(int32_t nameID, int32_t& outCount, uint64_t& outSource) const override
    {
        return Find(vectors, nameID, 4, outCount, outSource);
    }
    const float* FindMatrix(int32_t nameID, int32_t& outCount, uint64_t& outSource) const override
    {
        return Find(matrices, nameID, 16, outCount, outSource);
    }
    // The binding is filled in on a miss too, with the requested unit and sampler and texture 0,
    // while the return value tells whether the name was set. The requested dimension plays no part
    // in the search.
    bool FindTexture(int32_t nameID, int32_t dimension, int32_t unit, int32_t sampler, GfxTextureBinding& outBinding,
                     uint64_t& outSource) const override
    {
        auto found = textures.find(nameID);
        outBinding = GfxTextureBinding{unit, (uint32_t)sampler, found != textures.end() ? found->second : 0};
        outSource = MakePropertySourceWord(kPropertySourceMaterial, 0);
        return found != textures.end();
    }
    bool FindBuffer(int32_t nameID, uint32_t& outValue, uint64_t& outSource) const override
    {
        // No setter stores buffers, so each request misses with the value 0.
        outValue = 0;
        return false;
    }

    // One map per kind, so the same name can hold a float, a vector and a matrix at once, and
    // setting one does not disturb the others.
    std::map<int32_t, std::vector<float>> floats, vectors, matrices;
    std::map<int32_t, GfxTextureId> textures;

private:
    // Shared by the three value finders. The pointer it returns leads into the map's own vector,
    // so it holds until that name is set again or the look-up is destroyed.
    static const float* Find(const std::map<int32_t, std::vector<float>>& map, int32_t nameID, int floatsPerElement,
                             int32_t& outCount, uint64_t& outSource)
    {
        auto found = map.find(nameID);
        // The source word tells a value set by the test (material) from one the look-up does not
        // have (default), as a caller sees no other difference besides the null pointer and the
        // zero count.
        outSource = MakePropertySourceWord(found != map.end() ? kPropertySourceMaterial : kPropertySourceDefault, 0);
        if (found == map.end())
        {
            outCount = 0;
            return nullptr;
        }
        // The division drops an incomplete element: 10 floats read as vectors give a count of 2,
        // and the last two floats are not counted.
        outCount = (int32_t)(found->second.size() / floatsPerElement);
        return found->second.data();
    }
};

// Counts the uniform calls the device makes, forwarding them to GL.
class UniformCallCounterGLES
{
public:
    // Copies the whole entry point table before overwriting ten of its entries, so the originals
    // remain callable. The table passed in must outlive the counter, and only one counter may
    // exist at a time, because the count and the pointer to the saved table are shared statics.
    explicit UniformCallCounterGLES(GLEntryPointsGLES& gl) : m_GL(gl), m_Saved(gl)
    {
        Saved() = &m_Saved;
        Count() = 0;
// The lambdas capture nothing, so that they can convert to plain function pointers; they reach the
// count and the real entry points through the static accessors instead.
#define QUARN_COUNT_UNIFORM(name, parameters, arguments)                                           \
    gl.name = [] parameters {                                                                       \
        ++Count();                                                                                  \
        Saved()->name arguments;                                                                    \
    };
        // Calls are counted, not elements: one glUniform4fv with a count of 3 adds 1. Uniform
        // entry points outside this list, such as glUniform1i, go straight to GL uncounted.
        QUARN_COUNT_UNIFORM(glUniform1fv, (GLint l, GLsizei c, const GLfloat* v), (l, c, v))
        QUARN_COUNT_UNIFORM(glUniform2fv, (GLint l, GLsizei c, const GLfloat* v), (l, c, v))
        QUARN_COUNT_UNIFORM(glUniform3fv, (GLint l, GLsizei c, const GLfloat* v), (l, c, v))
        QUARN_COUNT_UNIFORM(glUniform4fv, (GLint l, GLsizei c, const GLfloat* v), (l, c, v))
        QUARN_COUNT_UNIFORM(glUniform1iv, (GLint l, GLsizei c, const GLint* v), (l, c, v))
        QUARN_COUNT_UNIFORM(glUniform2iv, (GLint l, GLsizei c, const GLint* v), (l, c, v))
        QUARN_COUNT_UNIFORM(glUniform3iv, (GLint l, GLsizei c, const GLint* v), (l, c, v))
        QUARN_COUNT_UNIFORM(glUniform4iv, (GLint l, GLsizei c, const GLint* v), (l, c, v))
        QUARN_COUNT_UNIFORM(glUniformMatrix3fv, (GLint l, GLsizei c, GLboolean t, const GLfloat* v), (l, c, t, v))
        QUARN_COUNT_UNIFORM(glUniformMatrix4fv, (GLint l, GLsizei c, GLboolean t, const GLfloat* v), (l, c, t, v))
#undef QUARN_COUNT_UNIFORM
    }
    ~UniformCallCounterGLES()
    {
        // The table is restored before the saved pointer is cleared, so no counting lambda is left
        // in it that would follow a null pointer. Any entry changed during the counter's life goes
        // back to its old value as well.
        m_GL = m_Saved;
        Saved() = nullptr;
    }
    UniformCallCounterGLES(const UniformCallCounterGLES&) = delete;
    UniformCallCounterGLES& operator=(const UniformCallCounterGLES&) = delete;

    int Get() const { return Count(); }
    // Lets a test discard the calls of its set-up and count just the draw or apply that follows.
    void Reset() { Count() = 0; }

private:
    static GLEntryPointsGLES*& Saved()
    {
        static GLEntryPointsGLES* saved = nullptr;
        return saved;
    }
    static int& Count()
    {
        static int count = 0;
        return count;
    }

    GLEntryPointsGLES& m_GL;
    GLEntryPointsGLES m_Saved;
};

// A program built through the device from a subprogram's code, with what
// creation filled.
struct BuiltProgramGLES
{
    // Building can leave the program null, so tests check Ready() before using it. The device is
    // held by reference and must outlive this object, as the destructor frees the program through
    // it.
    BuiltProgramGLES(GfxDevice& device, int programType, const std::string& code, const char* shaderName = nullptr)
        : device(device)
    {
        output.SetShaderName(shaderName);
        program = device.BuildGpuProgram(programType, code, output);
    }
    ~BuiltProgramGLES()
    {
        if (program != nullptr)
            device.FreeGpuProgram(program);
    }
    BuiltProgramGLES(const BuiltProgramGLES&) = delete;
    BuiltProgramGLES& operator=(const BuiltProgramGLES&) = delete;

    // An unchecked cast: it is valid only where the program type given to the constructor makes
    // the device build a GLSL program.
    GlslGpuProgramGLES* Glsl() const { return static_cast<GlslGpuProgramGLES*>(program); }
    const GpuProgramParameters* Parameters() const { return output.GetParameters(); }
    const ShaderChannelBindings* Bindings() const { return output.GetChannelBindings(); }
    // The order matters: the null test guards the call to IsSupported(). Apply() dereferences
    // Parameters(), so a true result here is its precondition.
    bool Ready() const { return program != nullptr && program->IsSupported() && Parameters() != nullptr; }

    // Prepared values from the look-up, applied as the vertex-stage program.
    void Apply(GfxDeviceGLES& gles, const ShaderPropertyLookup& lookup)
    {
        // Empties the stream left by an earlier Apply(), so the new values start at its beginning.
        values.resize_uninitialized(0);
        bool perDrawTextures = false;
        WritePreparedValues(*Parameters(), lookup, values, nullptr, perDrawTextures);
        ApplyPrepared(gles);
    }
    // Applies the bytes in values again without consulting a look-up, which lets a test repeat an
    // identical apply, for instance to see with UniformCallCounterGLES which uniforms are sent a
    // second time. Apply() must have run before to fill the stream.
    void ApplyPrepared(GfxDeviceGLES& gles)
    {
        // The three arrays run in parallel, one slot per program type, and slot 1 carries the
        // vertex stage. The other slots stay null; the program texts below hold the vertex and the
        // fragment stage in one source.
        GpuProgram* programs[6] = {nullptr, program, nullptr, nullptr, nullptr, nullptr};
        const GpuProgramParameters* layouts[6] = {nullptr, Parameters(), nullptr, nullptr, nullptr, nullptr};
        // The address is taken only now, after the values are written, since writing may have
        // grown the array and moved it.
        const uint8_t* streams[6] = {nullptr, values.data(), nullptr, nullptr, nullptr, nullptr};
        gles.ApplyGpuProgram(programs, layouts, streams);
    }

    GfxDevice& device;
    GpuProgramOutput output;
    GpuProgram* program = nullptr;
    dynamic_array<uint8_t> values = dynamic_array<uint8_t>(kMemTempAlloc);
};

// A quad of four vertices {x, y, z, u, v} from (-1, -1) to (1, 1) with uv
// (0, 0) to (1, 1), two triangles of 16-bit indices.
struct QuadGLES
{
    // Vertices written through a buffer write of the mode (1 dynamic maps
    // where the device maps buffers), indices filled as static data.
    QuadGLES(GfxDeviceGLES& device, int vertexMode = 1) : device(device)
    {
        static const float kVertices[4][5] = {
            {-1, -1, 0, 0, 0}, {1, -1, 0, 1, 0}, {-1, 1, 0, 0, 1}, {1, 1, 0, 1, 1}};
        // Both triangles run counter-clockwise with y up: 0, 1, 2 is the lower left half, 2, 1, 3
        // the upper right one.
        static const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
        vertices = device.NewVertexBuffer();
        indices = device.NewIndexBuffer();
        // Only reserves the 80 bytes (4 vertices of 5 floats); the null data pointer leaves the
        // content to the write that follows.
        device.FillBuffer(vertices, vertexMode, 0, sizeof(kVertices), nullptr, 0);
        void* writable = device.BeginBufferWrite(vertices, 0, 0);
        // A null pointer means that the device granted no write, so there is nothing to copy and
        // no write to finish.
        if (writable != nullptr)
        {
            std::memcpy(writable, kVertices, sizeof(kVertices));
            device.FinishBufferWrite(vertices, sizeof(kVertices));
        }
        device.FillBuffer(indices, 0, 0, sizeof(kIndices), kIndices, 0);
        VertexChannelLayout layout = {};
        // Position is three floats at offset 0, so the texture coordinates follow at 3 * 4 = 12 as
        // two floats. Together they make the 20-byte stride given to the stream; a change to
        // kVertices must change all of these.
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, 0, 3};
        layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, 0, 2};
        declaration = device.LookupVertexLayout(layout);
        stream = GfxVertexStream{static_cast<VertexBuffer*>(vertices), 20, 0};
        // Six indices over four vertices, both counted from zero.
        range = GfxDrawRange{kPrimitiveTriangles, 0, 6, 0, 0, 4, 0, 0};
    }
    // Releases only the two buffers; the declaration came from a look-up in the device and is left
    // to it.
    ~QuadGLES()
    {
        device.FreeBuffer(vertices);
        device.FreeBuffer(indices);
    }
    QuadGLES(const QuadGLES&) = delete;
    QuadGLES& operator=(const QuadGLES&) = delete;

    // The bindings come from the program that was applied, normally BuiltProgramGLES::Bindings(),
    // and match the quad's channels to its attributes.
    void Draw(const ShaderChannelBindings& bindings)
    {
        device.DrawFromBuffers(static_cast<IndexBuffer*>(indices), &stream, 1, &range, 1, declaration, bindings);
    }

    GfxDeviceGLES& device;
    VertexBuffer* vertices;
    IndexBuffer* indices;
    VertexDeclaration* declaration;
    GfxVertexStream stream;
    GfxDrawRange range;
};

// A 2 x 2 RGBA texture registered under a new texture ID: bottom row red,
// green; top row blue, white. Sampled point and clamped through the
// device.
struct TestTextureGLES
{
    explicit TestTextureGLES(GfxDeviceGLES& device) : device(device)
    {
        // GL counts rows from the bottom, so the first eight bytes are the lower row. On the quad,
        // with an identity matrix and _MainTex_ST (1, 1, 0, 0), the lower left quarter shows red
        // and the upper right one white.
        static const uint8_t kTexels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        GLInterfaceGLES& gl = device.GetInterface();
        const FormatIndexGLES row = gl.GetTranslation().GetRenderTextureFormatRow(0, false);
        const GLuint name = gl.GenAndCreateTexture(2, row, 1, 2, 2, 1);
        gl.UploadTextureLevel(name, 2, 0, row, 0, 2, 2, 1, sizeof(kTexels), kTexels);
        // The ID is created and tied to the GL name before sampling is set, because
        // ApplyTextureSampling addresses the texture by ID.
        id = device.CreateTextureId();
        RegisterTextureGLES(id, name, 2, 2, 2);
        device.ApplyTextureSampling(id, 2, 0, 1, 1, 0.0f, false, 1, 0);
    }
    // The GL name is not kept, so the texture is released through its ID.
    ~TestTextureGLES() { device.FreeTexture(id); }
    TestTextureGLES(const TestTextureGLES&) = delete;
    TestTextureGLES& operator=(const TestTextureGLES&) = delete;

    GfxDeviceGLES& device;
    GfxTextureId id = 0;
};

// GLSL ES 3.00: a position moved by the built-in MVP, texture coordinates
// scaled and offset by _MainTex_ST, the texture times _Color.
inline const char* TexturedProgramES3()
{
    // The version directive has to come first in GLSL ES, so VERTEX or FRAGMENT must be defined
    // after it, once for each stage compiled from this text. Fragment shaders have no default
    // float precision, hence the qualifier on each declaration. With _MainTex_ST (2, 2, 0.5, 0),
    // the coordinate (1, 1) becomes (2.5, 2).
    return "#version 300 es\n"
           "#ifdef VERTEX\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "uniform highp vec4 _MainTex_ST;\n"
           "in highp vec4 in_POSITION0;\n"
           "in highp vec2 in_TEXCOORD0;\n"
           "out highp vec2 vs_TEXCOORD0;\n"
           "void main()\n"
           "{\n"
           "    gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
           "    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform mediump vec4 _Color;\n"
           "uniform lowp sampler2D _MainTex;\n"
           "in highp vec2 vs_TEXCOORD0;\n"
           "layout(location = 0) out mediump vec4 SV_Target0;\n"
           "void main()\n"
           "{\n"
           "    SV_Target0 = texture(_MainTex, vs_TEXCOORD0) * _Color;\n"
           "}\n"
           "#endif\n";
}

// The same in GLSL ES 1.00 with the legacy attribute names.
inline const char* TexturedProgramES2()
{
    // Without a version directive the text is GLSL ES 1.00. The quad supplies two texture
    // coordinates for a vec4 attribute; GL fills z with 0 and w with 1, and only xy is read.
    // _Color is lowp here, which guarantees a range of just -2 to 2, so brighter test colours
    // belong in the other program.
    return "#ifdef VERTEX\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "uniform highp vec4 _MainTex_ST;\n"
           "attribute highp vec4 _glesVertex;\n"
           "attribute highp vec4 _glesMultiTexCoord0;\n"
           "varying highp vec2 xlv_TEXCOORD0;\n"
           "void main()\n"
           "{\n"
           "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
           "    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform lowp vec4 _Color;\n"
           "uniform sampler2D _MainTex;\n"
           "varying highp vec2 xlv_TEXCOORD0;\n"
           "void main()\n"
           "{\n"
           "    gl_FragData[0] = texture2D(_MainTex, xlv_TEXCOORD0) * _Color;\n"
           "}\n"
           "#endif\n";
}
}  // namespace glestest
