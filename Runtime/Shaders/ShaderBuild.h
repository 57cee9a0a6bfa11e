#pragma once

// Building a Tintwork::RuntimeShader from a shader text: the text is parsed
// (ShaderParser.h), refused when the parse reported errors, and its parse
// tree turned into subshaders, passes, programs and their variants. What the
// device cannot use is left out on the way: passes meant for deferred
// shading on a device without it, variants of program types it cannot run,
// subshaders whose UsePass finds nothing. A variant that names an entry of
// the shader's compiled program blob is built from that entry. The runtime
// shader then resolves its fallback and dependencies and drops subshaders
// the device cannot run (RuntimeShader.h).
//
// Main thread only (the parse context is process-wide). Everything is
// allocated under the memory label Shader.

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstddef>
#include <cstdint>

class Shader;
class ShaderErrors;

namespace Tintwork
{
class Pass;
class PassState;
class Program;
class RuntimeShader;
class SubProgram;
class SubShader;
class ParserGrabPass;
class ParserPass;
struct ParsedSubProgram;
struct ParserShader;
struct ParserState;
struct ParserSubShader;
typedef dynamic_array<ParsedSubProgram*> ParserProgram;

// The built runtime shader (owned by the caller) or null: after a failed
// parse, when the parse reported errors, or when no subshader is left (then
// the warning "Shader is not supported on this GPU (none of
// subshaders/fallbacks are suitable)" joins `errors` unless the shader said
// Fallback Off; a shader made at run time rather than loaded gets a warning
// about the Material(string) constructor instead). outParsed receives the
// parse tree, or null when parsing failed; the caller destroys it
// (DestroyParserShader). `dependencies` are the instance IDs of the shaders
// this one depends on: with isBaked they are where names are looked up,
// without it they are emptied and refilled with what the script mapper
// answers. `shader` (may be null) gives the name for messages and the
// program blob.
RuntimeShader* ParseAndBuildShader(const char* text, size_t length, dynamic_array<InstanceID>& dependencies,
                                   bool isBaked, ParserShader*& outParsed, ShaderErrors& errors, int32_t rendererKind,
                                   Shader* shader);

// The runtime shader of a parse tree (never null, possibly without
// subshaders).
RuntimeShader* BuildRuntimeShader(const ParserShader& parsed, dynamic_array<InstanceID>& dependencies, bool isBaked,
                                  ShaderErrors& errors, Shader* shader);
// Null when a UsePass of the subshader finds nothing.
SubShader* BuildSubShader(const ParserSubShader& parsed, dynamic_array<InstanceID>& dependencies, bool isBaked,
                          ShaderErrors& errors, Shader* shader);
// Null for a deferred-shading pass on a device without deferred shading.
Pass* BuildPass(const ParserPass& parsed, Shader* shader);
Pass* BuildGrabPass(const ParserGrabPass& parsed);
// The 27 state values, the stencil reference and the GPU program ID;
// declared properties the stencil reference names join usedProperties.
void ConvertPassState(PassState& passState, const ParserState& parsed, dynamic_array<int32_t>& usedProperties);
// A program holding one reference; the first variant's GPU program is
// created at once, unless programs are built at first use (below).
Program* BuildProgram(const ParserProgram& program, int32_t stage, int32_t gpuProgramID,
                      dynamic_array<int32_t>* usedProperties, Shader* shader);
// Null when the variant's program type cannot run on the device.
SubProgram* BuildSubProgram(const ParsedSubProgram& parsed, dynamic_array<int32_t>* usedProperties, Shader* shader);

// While one of these lives on the calling thread, BuildProgram creates no GPU
// program: every variant's is created when it is first selected for drawing
// (Program::GetMatchingSubProgram, the error shader's fall-back). For a
// shader whose programs are known to build (the built-in error shader, which
// most runs never draw with), so that its compile is not paid at start.
class ScopedGpuProgramsAtFirstUse
{
public:
    ScopedGpuProgramsAtFirstUse();
    ~ScopedGpuProgramsAtFirstUse();
    ScopedGpuProgramsAtFirstUse(const ScopedGpuProgramsAtFirstUse&) = delete;
    ScopedGpuProgramsAtFirstUse& operator=(const ScopedGpuProgramsAtFirstUse&) = delete;
    // Whether one lives on the calling thread.
    static bool IsActive();
};
}  // namespace Tintwork
