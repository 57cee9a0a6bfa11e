#pragma once

// GpuProgramMetal: a program of the Metal device, compiled at run time from
// Metal shading-language text into a library, of which it keeps the one
// function pipelines use. Program type 23 is a vertex program (stage 1),
// every other type a fragment program (stage 2); shader programs name their
// entry "xlatMtlMain", the device's built-in programs their own entries. The
// parameter layout is not reflected: the shader layer hands it over with the
// program. A program whose text does not compile, or lacks its entry, keeps
// no function and reports itself unsupported; pipelines made with it fail
// (and are cached as failed).
//
// Text from shader assets is checked before it reaches the compiler: a zero
// byte before its last byte fails the program with the compile-error log, and
// nothing is compiled.

#include "Runtime/GfxDevice/GpuProgram.h"

#include <string>
#include <string_view>

namespace mtl
{
class Function;
class Library;
}  // namespace mtl

enum : int32_t
{
    kMetalProgramTypeVertex = 23,
    kMetalProgramTypeFragment = 24,
    kMetalStageVertex = 1,
    kMetalStageFragment = 2,
};

extern const char* const kMetalShaderEntryName;  // "xlatMtlMain"

class GpuProgramMetal : public GpuProgram
{
public:
    GpuProgramMetal();
    ~GpuProgramMetal() override;

    // The shader layer's programs: the stage from the type, entry
    // "xlatMtlMain". False (and unsupported) when it fails.
    bool CreateFromShaderSource(int programType, std::string_view source);
    // The device's own programs: stage and entry as given.
    bool CreateFromSource(int stage, std::string_view source, const char* entryName);

    int32_t GetStage() const { return m_Stage; }
    mtl::Function* GetFunction() const { return m_Function; }
    const std::string& GetLabel() const { return m_Label; }
    bool HasLabel() const { return m_HasLabel; }
    void SetLabel(const char* label);

private:
    bool BuildFunction(std::string_view source, const char* entryName);

    mtl::Function* m_Function = nullptr;
    std::string m_Label;
    bool m_HasLabel = false;
    int32_t m_Stage = kMetalStageFragment;
};

// Compiles the text on the shell's Metal device with fast math: the library,
// or null. A compile error or warning is logged as its description and
// failure reason ("%s\n%s\n\n", "<unknown>" without a description), followed
// by the whole text; a library that came with warnings is returned.
mtl::Library* CompileMetalLibrary(std::string_view source);
