#pragma once

// ShaderPassContext: what pass activation receives besides the material: the
// keywords enabled for every pass made current with it, the global shader
// property values and two flags. The render loops set light, shadow, fog and
// lightmap keywords here by their fixed indices; a material's keywords are
// merged in for the duration of one pass activation. One global context
// exists from the engine's graphics initialisation to its clean-up; it is
// used on the main thread.

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

struct ShaderPassContext
{
    // Memory label of the context's sheet.
    explicit ShaderPassContext(MemoryLabel label) : properties(label) {}

    ShaderPassContext(const ShaderPassContext&) = delete;
    ShaderPassContext& operator=(const ShaderPassContext&) = delete;

    // Copies the word, the keywords, the properties and both flags.
    void CopyFrom(const ShaderPassContext& source);

    // 0 in the global context; carried along by CopyFrom.
    int32_t contextWord = 0;
    ShaderKeywordMask keywords;
    ShaderPropertySheet properties;
    // While set, a pass made current binds its stencil state; while clear it
    // only hands its stencil reference to the device.
    uint8_t bindStencilState = 1;
    // Set while rendering work is spread over jobs: an unsupported program is
    // then kept rather than removed.
    uint8_t jobifiedRendering = 0;

    // The global context: created under the memory label Shader (its sheet
    // too) with word 0, no keywords, no properties, stencil flag 1 and
    // jobified flag 0; CreateGlobal keeps an existing one. DestroyGlobal
    // frees it and clears the global.
    static void CreateGlobal();
    static void DestroyGlobal();
};

// Null before CreateGlobal and after DestroyGlobal.
ShaderPassContext* GetGlobalShaderPassContext();
