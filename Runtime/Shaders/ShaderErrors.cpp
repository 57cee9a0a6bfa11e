/*
 * Collects shader errors and warnings in a defined order, and holds the process-wide state that
 * parsing shares: the current shader name and the stack of parser states. Two start and stop pairs
 * are registered during static initialisation, one for the name and one for the shader runtime.
 * The name is also created on demand, whereas the parser stack exists only between
 * StartShaderRuntime and StopShaderRuntime.
 */
#include "Runtime/Shaders/ShaderErrors.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstring>

namespace
{
// Byte-wise, a shorter prefix first.
int CompareText(const ShaderString& a, const ShaderString& b)
{
    return a.compare(b);
}

ShaderString* s_CurrentShaderName = nullptr;
Tintwork::ParserStateStack* s_ParserStateStack = nullptr;

void CreateCurrentShaderName(void*)
{
    if (s_CurrentShaderName == nullptr)
        s_CurrentShaderName = QUARN_NEW_ALIGNED(ShaderString, kMemShader, 16)();
}

void DestroyCurrentShaderName(void*)
{
    QUARN_DELETE(s_CurrentShaderName, kMemShader);
    s_CurrentShaderName = nullptr;
}

void StartShaderRuntimeEntry(void*)
{
    StartShaderRuntime();
}

void StopShaderRuntimeEntry(void*)
{
    StopShaderRuntime();
}

// The variable exists so that its initialiser performs the registration; its value is not used.
[[maybe_unused]] const int s_CurrentShaderNameRegistered =
    RegisterRuntimeInitCleanupStatic(0, &CreateCurrentShaderName, &DestroyCurrentShaderName, 0, nullptr);
[[maybe_unused]] const int s_ShaderRuntimeRegistered =
    RegisterRuntimeInitCleanupStatic(0, &StartShaderRuntimeEntry, &StopShaderRuntimeEntry, 0, nullptr);
}  // namespace

bool ShaderError::operator<(const ShaderError& other) const
{
    if (warning != other.warning)
        return !warning;
    if (const int c = CompareText(platform, other.platform))
        return c < 0;
    if (line != other.line)
        return line < other.line;
    if (platformKind != other.platformKind)
        return platformKind < other.platformKind;
    return CompareText(message, other.message) < 0;
}

void ShaderErrors::AddParserError(const char* message, int32_t line, bool warning, bool programError)
{
    ShaderError error;
    error.message = message != nullptr ? message : "";
    error.line = line;
    error.warning = warning;
    error.programError = programError;
    Add(error);
}

// Warnings go as well unless they came from a program. erase returns the next element, so the
// iterator advances only when an entry is kept.
void ShaderErrors::RemoveNonProgramErrors()
{
    for (auto it = m_Errors.begin(); it != m_Errors.end();)
    {
        if (!it->programError)
            it = m_Errors.erase(it);
        else
            ++it;
    }
}

bool ShaderErrors::HasErrors() const
{
    for (const ShaderError& error : m_Errors)
    {
        if (!error.warning)
            return true;
    }
    return false;
}

const ShaderString& GetCurrentShaderName()
{
    if (s_CurrentShaderName == nullptr)
        CreateCurrentShaderName(nullptr);
    return *s_CurrentShaderName;
}

void SetCurrentShaderName(const char* name)
{
    if (s_CurrentShaderName == nullptr)
        CreateCurrentShaderName(nullptr);
    s_CurrentShaderName->assign(name != nullptr ? name : "");
}

namespace Tintwork
{
ParserStateStack::~ParserStateStack()
{
    Clear();
}

// A new block is needed only when the count has reached the end of the last one, since Pop may
// leave spare blocks. Existing blocks never move, only the list of them grows.
void ParserStateStack::Push(ParserState* state)
{
    const int block = m_Count / kBlockSlots;
    if (block == (int)m_Blocks.size())
    {
        ParserState** slots = static_cast<ParserState**>(
            MallocLabeled(kBlockSlots * sizeof(ParserState*), alignof(ParserState*), kMemShader));
        m_Blocks.push_back(slots);
    }
    m_Blocks[block][m_Count % kBlockSlots] = state;
    ++m_Count;
}

ParserState* ParserStateStack::Pop()
{
    if (m_Count == 0)
        return nullptr;
    --m_Count;
    ParserState* state = m_Blocks[m_Count / kBlockSlots][m_Count % kBlockSlots];
    // The slot was read above, before a block may be freed. At most one block goes per call, and
    // some spare room is kept for later pushes.
    const int unused = (int)m_Blocks.size() * kBlockSlots - m_Count;
    if (unused > kSpareSlots)
    {
        FreeLabeled(m_Blocks.back(), kMemShader);
        m_Blocks.pop_back();
    }
    return state;
}

ParserState* ParserStateStack::Top() const
{
    if (m_Count == 0)
        return nullptr;
    const int top = m_Count - 1;
    return m_Blocks[top / kBlockSlots][top % kBlockSlots];
}

// Frees the blocks but not the states they point to.
void ParserStateStack::Clear()
{
    for (ParserState** block : m_Blocks)
        FreeLabeled(block, kMemShader);
    m_Blocks.clear();
    m_Count = 0;
}

ParserStateStack* GetParserStateStack()
{
    return s_ParserStateStack;
}
}  // namespace Tintwork

void StartShaderRuntime()
{
    ShaderKeywordRegistry::Create();
    CreateShaderTagRegistry();
    if (s_ParserStateStack == nullptr)
        s_ParserStateStack = QUARN_NEW(Tintwork::ParserStateStack, kMemShader)();
    InitGlobalMaximumShaderLOD();
}

void StopShaderRuntime()
{
    QUARN_DELETE(s_ParserStateStack, kMemShader);
    // Cleared so that a later StartShaderRuntime makes a new stack.
    s_ParserStateStack = nullptr;
    ShaderKeywordRegistry::Destroy();
    DestroyShaderTagRegistry();
    ResetShaderRuntimeGlobals();
}
