#pragma once

// GlslGpuProgramGLES: the OpenGL ES back end's compiled GPU program (kind 6).
// A subprogram's code is one GLSL text holding every stage: a common part
// and one "#ifdef VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN" or "HULL" block
// per stage. The constructor cuts the stages, patches what drivers need (a
// precision line for ES fragment stages, the Adreno define), compiles every
// stage, binds the vertex attribute names to fixed locations, links, and
// then describes the linked program to the engine by reflection: its value,
// constant-buffer, texture and storage-buffer parameters go into the
// creation record's GpuProgramParameters, its vertex inputs into the
// record's ShaderChannelBindings.
//
// Programs built from the same text through the same GL interface, with the
// same capabilities, share one linked GL program (LinkedProgramGLES, counted
// by reference): the second and later ones compile and link nothing and take
// the first one's reflection; the value cache belongs to the linked program,
// since it mirrors the uniform values that GL program holds. The last one
// destroyed deletes the GL shaders and program. A pass's vertex and fragment
// programs carry the same text on this back end, so each pass links once.
//
// At draw time ApplyGpuProgram walks a prepared value stream written for that
// parameter list (WritePreparedValues, GpuProgramParameters.h) and issues the
// uniform calls; loose values that equal what was uploaded last (up to 64
// words per parameter) make no GL call.
//
// Threads: the thread that owns the GL context (the main thread). Memory:
// programs are allocated under the label GfxDevice.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <cstdint>
#include <string>
#include <string_view>

class GfxDeviceGLES;
class GLInterfaceGLES;
struct LinkedProgramGLES;
struct GraphicsCapsGLES;

// One row of the vertex attribute table: a row binds when either name occurs
// in the vertex stage; the channel name (matched without case against the
// shader channel names) gives the channel the input slot reads, or none.
struct VertexAttributeNameGLES
{
    const char* legacyName;
    const char* currentName;
    int location;
    int inputSlot;
    const char* channelName;
};
enum { kVertexAttributeNameCountGLES = 12 };
extern const VertexAttributeNameGLES kVertexAttributeNamesGLES[kVertexAttributeNameCountGLES];

class GlslGpuProgramGLES : public GpuProgram
{
public:
    enum Shader
    {
        kVertexShader = 0,
        kFragmentShader = 1,
        kGeometryShader = 2,
        kHullShader = 3,
        kDomainShader = 4,
        kShaderCount = 5,
    };

    // Builds the program from the code (the program type is not used: every
    // GLSL level builds the same class). Empty code leaves a program that is
    // not supported and has no parameters. A failed build prints "Note:
    // Creation of internal variant of shader '%s' failed.\n" with the
    // record's shader name ("<unknown>" without one). A program with more
    // textures than the device has texture units is built but not supported
    // ("Warning: Shader '%s' exceeds the number of texture image units,
    // marking as unsupported.\n").
    GlslGpuProgramGLES(int programType, std::string_view code, GpuProgramOutput& output);
    // Deletes the stage shaders, then the program.
    ~GlslGpuProgramGLES() override;

    // Cuts and builds; true when a linked program exists.
    bool Create(std::string_view code, ShaderChannelBindings& bindings);
    bool CompileAndLink(const std::string& vertex, const std::string& fragment, const std::string& geometry,
                        const std::string& hull, const std::string& domain, ShaderChannelBindings& bindings);

    // Makes the program current, fills the parameters from the linked
    // program and tells the device (when one runs) of each constant buffer.
    void ReflectParameters(uint32_t program, GpuProgramParameters& parameters, dynamic_array<int32_t>* usedNames);

    // Makes the program current and uploads the prepared values of the
    // stream (null: only made current) with the parameter list it was
    // written for; textures go to the device's BindTextureUnits.
    void ApplyGpuProgram(GfxDeviceGLES& device, const GpuProgramParameters& parameters, const uint8_t* values);

    // The fourth operation of the program; nothing on this back end.
    virtual void ProgramHook() {}

    uint32_t GetGLProgram() const { return m_GLProgram; }
    uint32_t GetShader(Shader shader) const { return m_Shaders[shader]; }
    bool HasGeometry() const { return m_HasGeometry; }
    bool HasHull() const { return m_HasHull; }
    bool HasDomain() const { return m_HasDomain; }
    // The engine topology the geometry stage expects (0, 1, 3, 4 or 5).
    int GetGeometryInputPrimitive() const { return m_GeometryInputPrimitive; }
    int GetPatchVertices() const { return m_PatchVertices; }
    const dynamic_array<uint32_t>& GetValueOffsets() const { return m_ValueCache->offsets; }
    const dynamic_array<uint32_t>& GetValueCache() const { return m_ValueCache->values; }
    // How many programs share this one's linked GL program (itself
    // included); 0 for a program that has none.
    int GetLinkedProgramUsers() const;
    // Turns the comparison with the value cache off or on (on by default):
    // with it off every loose value is uploaded. For measurements.
    void SetValueCacheEnabled(bool enabled) { m_ValueCacheEnabled = enabled; }

private:
    // Takes the reflection of a linked program of the same text into the
    // creation record; true when one was found and is now shared.
    bool ShareLinkedProgram(GLInterfaceGLES& gl, std::string_view code, GpuProgramOutput& output);
    void ReleaseLinkedProgram();

    // The linked program's cache, or the program's own empty one.
    GpuProgramValueCache* m_ValueCache;
    GpuProgramValueCache m_OwnValueCache;
    LinkedProgramGLES* m_Linked;
    // The build left the vertex stage out (and said so).
    bool m_VertexStageLeftOut = false;
    uint32_t m_Shaders[kShaderCount];
    bool m_HasGeometry;
    bool m_HasHull;
    bool m_HasDomain;
    bool m_ValueCacheEnabled;
    uint32_t m_GLProgram;
    int32_t m_GeometryInputPrimitive;
    int32_t m_PatchVertices;
};

// The fragment stage patched as the device needs it: on ES levels (1-4) a
// text without "precision highp float" or "precision mediump float" gets
// the precision line (highp where fragment stages have high precision)
// after its #version and #extension lines; on Adreno the define follows
// those lines.
std::string PrepareFragmentSourceGLES(const GraphicsCapsGLES& gles, int contextLevel, const std::string& fragment);
// The patched fragment stage compiled; its status is read later.
uint32_t CompileFragmentShaderGLES(GLInterfaceGLES& gl, const std::string& fragment);
// Binds the attribute locations of the table rows whose names occur in the
// vertex text and records the input slots; then the internal tessellation
// position and the tangent when their names occur twice. False (logged)
// when a location is not below the device's vertex attribute count.
bool BindVertexAttributeLocationsGLES(GLInterfaceGLES& gl, const std::string& vertex, ShaderChannelBindings& bindings,
                                      uint32_t program);
// The #version and #extension lines at the top of a text (with the blank
// space around them), and the rest.
void SplitShaderHeader(std::string_view text, std::string_view& outHeader, std::string_view& outRest);
// The header, "#define QUARN_ADRENO_ES3 1\n", then the rest.
std::string InsertAdrenoDefine(std::string_view text);

// Fills the parameters from a linked program (also used for compute
// programs): uniform blocks, atomic counter buffers, uniforms, storage
// blocks, then MakeReady.
void ReflectUniformsGLES(GLInterfaceGLES& gl, uint32_t program, GpuProgramParameters& parameters,
                         dynamic_array<int32_t>* usedNames);
// Whether a uniform of the GL type is a random-write image.
bool IsImageUniformTypeGLES(uint32_t type);
// The engine name of one of the five GL matrix names, or the name without a
// leading "hlslcc_zcmp"; null otherwise.
const char* RemapUniformName(const char* name);
