/*
 * Compiles Metal shader text at run time and keeps one entry function of the result. Both create
 * methods set the stage, then go through BuildFunction, which calls CompileMetalLibrary and looks
 * up the entry point by name. The library is temporary, while the function is held with one
 * reference until it is replaced or the program is destroyed. A failed build returns false and
 * marks the program as not supported.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include "Kits/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/metal/MetalClassTable.h"
#include "Runtime/GfxDevice/metal/ShellMetal.h"

#include <cstring>

const char* const kMetalShaderEntryName = "xlatMtlMain";

namespace
{
void LogCompileProblem(int mode, const char* description, const char* reason, std::string_view source)
{
    LogFormat(mode, 0, "%s\n%s\n\n", description != nullptr ? description : "<unknown>",
              reason != nullptr ? reason : "");
    // A string_view need not end in a zero byte, so the text is copied before it is passed on as a
    // C string.
    const std::string text(source);
    PrintLongText(text.c_str());
}

// A zero byte may only end the text (the built-in programs are compiled with
// their terminating zero).
bool HoldsZeroBeforeEnd(std::string_view source)
{
    // For "ab" plus one zero, the zero is at 2 and 3 < 3 fails, so the text passes. A zero at 1 in
    // a 3-byte text is refused, and so are two zeros at the end.
    const size_t zero = source.find('\0');
    return zero != std::string_view::npos && zero + 1 < source.size();
}
}  // namespace

// Returns a library the caller must release, or null when the text is refused, there is no device
// or the compile fails.
mtl::Library* CompileMetalLibrary(std::string_view source)
{
    if (HoldsZeroBeforeEnd(source))
    {
        LogCompileProblem(kLogModeError, "Metal program text holds a zero byte before its end", "the shader data is damaged",
                          source.substr(0, source.find('\0')));
        return nullptr;
    }
    mtl::Device* device = ShellGetMetalDeviceForDevice();
    if (device == nullptr)
        return nullptr;
    mtl::CompileOptions* options = NewMetalObject<mtl::CompileOptions>(kMetalClassCompileOptions);
    if (options != nullptr)
        options->fastMathEnabled = true;
    // The text as the ASCII string the compiler takes (without a terminating
    // zero).
    std::string text(source);
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    // An error comes back autoreleased: the pool in place frees it.
    mtl::Error* error = nullptr;
    mtl::Library* library = device->newLibraryWithSource(text, options, &error);
    // An error object alone doesn't mean failure: when a library came back too, the message is
    // logged as a warning and the library is still returned.
    if (error != nullptr)
    {
        LogCompileProblem(library != nullptr ? kLogModeWarning : kLogModeError, error->localizedDescription().empty() ? nullptr : error->localizedDescription().c_str(), "",
                          text);
    }
    if (options != nullptr)
        options->release();
    return library;
}

GpuProgramMetal::GpuProgramMetal() { m_Value = 2; }

GpuProgramMetal::~GpuProgramMetal()
{
    if (m_Function != nullptr)
        m_Function->release();
}

bool GpuProgramMetal::CreateFromShaderSource(int programType, std::string_view source)
{
    // Any program type other than vertex is treated as fragment.
    m_Stage = programType == kMetalProgramTypeVertex ? kMetalStageVertex : kMetalStageFragment;
    m_ImplementationKind = m_Stage;
    const bool built = BuildFunction(source, kMetalShaderEntryName);
    if (!built)
        m_NotSupported = true;
    return built;
}

bool GpuProgramMetal::CreateFromSource(int stage, std::string_view source, const char* entryName)
{
    m_Stage = stage == kMetalStageVertex ? kMetalStageVertex : kMetalStageFragment;
    m_ImplementationKind = m_Stage;
    const bool built = BuildFunction(source, entryName);
    if (!built)
        m_NotSupported = true;
    return built;
}

// If the compile fails, the function from an earlier build stays in place. If just the entry point
// is missing, the earlier function has already been released and m_Function is null.
bool GpuProgramMetal::BuildFunction(std::string_view source, const char* entryName)
{
    mtl::Library* library = CompileMetalLibrary(source);
    if (library == nullptr)
        return false;
    mtl::Function* function = library->newFunctionWithName(entryName);
    if (m_Function != nullptr)
        m_Function->release();
    m_Function = function;
    // The function keeps what it needs of the library alive, so this reference can go right after
    // the lookup.
    library->release();
    if (m_Function == nullptr)
    {
        LogFormat(kLogModeError, 0, "Metal: Failed to get shader entry point '%s'\n", entryName);
        return false;
    }
    return true;
}

// A null label and an empty one both store "", and m_HasLabel tells them apart.
void GpuProgramMetal::SetLabel(const char* label)
{
    m_Label = label != nullptr ? label : "";
    m_HasLabel = label != nullptr;
}
