#pragma once

// Turning a parsed subprogram (from shader text or a blob entry) into a
// Tintwork::SubProgram: its vertex-input bindings and the parameter
// description of its GPU program (loose values, constant buffers, textures,
// buffers), finished for prepared values. The shader build calls it for
// every kept variant; main thread.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>

namespace Tintwork
{
struct ParsedSubProgram;
class SubProgram;

// Null when the global device cannot run the program type
// (IsGpuProgramTypeUnsupported). Otherwise a new subprogram (memory label
// Shader) with the record's type, code, keywords and the shader name:
// - channel bindings: the record's 28 slot channels and both masks; a record
//   that binds no slot reads channel 0 at slot 0;
// - loose vector parameters {rows 1, columns = dimension}, then loose
//   matrices {rows = dimension, columns 4, matrix};
// - one constant buffer per record buffer: size rounded up to a multiple of
//   16, bind index of the last constant-buffer binding of the same name
//   (else -1); the stereo and draw-call buffers of their expected size are
//   flagged (another size warns); the device is told each buffer
//   (WriteConstantBlock without data); then its vectors and matrices;
// - textures {index, sampler, dimension} and buffers {index, -1, -1};
// - finished with MakeReady.
// Names become property handles; own handles go to usedProperties (may be
// null). A parameter whose size word is outside 1-4 is left out with a
// warning: the device sizes its uploads by it.
SubProgram* CreateSubProgramFromParsed(const ParsedSubProgram& parsed, dynamic_array<int32_t>* usedProperties,
                                       const char* shaderName);
}  // namespace Tintwork
