/*
 * Holds the one global pass context behind a file-local pointer and copies contexts member by
 * member.
 */
#include "Runtime/Shaders/ShaderPassContext.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
ShaderPassContext* s_GlobalPassContext = nullptr;
}

void ShaderPassContext::CopyFrom(const ShaderPassContext& source)
{
    contextWord = source.contextWord;
    keywords = source.keywords;
    properties.CopyFrom(source.properties);
    bindStencilState = source.bindStencilState;
    jobifiedRendering = source.jobifiedRendering;
}

void ShaderPassContext::CreateGlobal()
{
    // A repeated call keeps the existing context and its contents.
    if (s_GlobalPassContext == nullptr)
        s_GlobalPassContext = QUARN_NEW(ShaderPassContext, kMemShader)(kMemShader);
}

void ShaderPassContext::DestroyGlobal()
{
    QUARN_DELETE(s_GlobalPassContext, kMemShader);
    // Clearing the pointer lets a later CreateGlobal build a new context.
    s_GlobalPassContext = nullptr;
}

ShaderPassContext* GetGlobalShaderPassContext()
{
    return s_GlobalPassContext;
}
