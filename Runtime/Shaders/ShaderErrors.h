#pragma once

// What building a shader leaves behind besides the runtime shader: the
// ordered set of its messages (ShaderErrors), the name of the shader being
// built (CurrentShaderName, printed by the shader runtime's messages) and the
// parser's stack of state records; and the start-up of the shader runtime's
// globals (keyword registry, tag registry, parser stack, in that order).
//
// Main thread: shaders are parsed and built one at a time. Allocations under
// the memory label Shader.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Shaders/ShaderMemory.h"

#include <cstdint>
#include <set>

struct ShaderError
{
    ShaderString message;
    ShaderString details;   // empty when made by the parser
    ShaderString platform;  // empty when made by the parser
    int32_t platformKind = -1;
    int32_t line = 0;
    bool warning = false;
    bool programError = false;  // the message comes from compiling a GPU program

    // Errors before warnings, then platform text, line, platform kind and
    // message text (texts byte-wise, a shorter prefix first).
    bool operator<(const ShaderError& other) const;
};

class ShaderErrors
{
public:
    typedef std::set<ShaderError, std::less<ShaderError>, ShaderStlAllocator<ShaderError>> Set;

    // Inserts the entry unless an equal one (under the order) is there.
    void Add(const ShaderError& error) { m_Errors.insert(error); }
    // {message, "", "", -1, line, warning, programError}.
    void AddParserError(const char* message, int32_t line, bool warning, bool programError);
    // Erases every entry that is not a program error (before each parse, so
    // compile messages of earlier builds survive).
    void RemoveNonProgramErrors();
    // Some entry is an error rather than a warning.
    bool HasErrors() const;

    void Clear() { m_Errors.clear(); }
    size_t Size() const { return m_Errors.size(); }
    const Set& GetErrors() const { return m_Errors; }

private:
    Set m_Errors;
};

// The name of the shader being built: empty at start-up, set by the parser
// as soon as it reads the name.
const ShaderString& GetCurrentShaderName();
void SetCurrentShaderName(const char* name);

namespace Tintwork
{
struct ParserState;

// The parser's stack of state records (the parser owns the records). Kept in
// blocks of 512 pointers; popping frees the last block only once more than
// 1,024 slots are unused beyond the top.
class ParserStateStack
{
public:
    enum { kBlockSlots = 512, kSpareSlots = 1024 };

    ParserStateStack() = default;
    ~ParserStateStack();
    ParserStateStack(const ParserStateStack&) = delete;
    ParserStateStack& operator=(const ParserStateStack&) = delete;

    void Push(ParserState* state);
    // The record that was on top; null when empty.
    ParserState* Pop();
    // Null when empty.
    ParserState* Top() const;
    int Count() const { return m_Count; }
    // Drops every record (not destroying them) and the blocks.
    void Clear();
    int GetBlockCount() const { return (int)m_Blocks.size(); }

private:
    dynamic_array<ParserState**> m_Blocks{kMemShader};
    int m_Count = 0;
};

// The global stack; null before the shader runtime's start-up.
ParserStateStack* GetParserStateStack();
}  // namespace Tintwork

// The shader runtime's start-up and shut-down (registered with the engine's
// start-up table): start-up creates the keyword registry with its built-in
// keywords, the tag registry with its 13 texts, and the empty parser stack,
// and initialises the global maximum shader LOD; shut-down destroys the
// parser stack, the keyword registry and the tag registry and resets the
// runtime globals (ResetShaderRuntimeGlobals). Both may run again.
void StartShaderRuntime();
void StopShaderRuntime();
