#pragma once

// The Tintwork shader-text parser's entry: turns a shader text into a parse
// tree (ShaderParserTree.h), and the platform filter that decides which
// compiled subprogram variants suit the running device.
//
// Shader texts arrive in downloaded bundles: the parser treats them as
// hostile. Main thread only; one parse at a time (the parse context is
// process-wide). The shader runtime (StartShaderRuntime) must be started.

#include "Runtime/Shaders/ShaderParserTree.h"

#include <cstddef>
#include <cstdint>

class ShaderErrors;

namespace Tintwork
{
// An owned tree (free it with DestroyParserShader), or null after a syntax
// error or an exhausted parser stack. `text` need not be zero-terminated.
// Every message of the parse goes to `errors`; a tree is returned even when
// they hold errors.
ParserShader* ParseShaderText(const char* text, size_t length, int32_t rendererKind, ShaderErrors& errors);

// True when a subprogram with this platform name is to be dropped on the
// device (renderer kind `rendererKind`, the device capabilities' platform
// names and graphics tier). A null name is never skipped.
bool IsSubProgramSkipped(int32_t rendererKind, const char* name);
}  // namespace Tintwork
