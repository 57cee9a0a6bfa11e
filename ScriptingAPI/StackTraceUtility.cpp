#include "ScriptingAPI/StackTraceUtility.h"

#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedStackTrace.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace quarnapi
{
const char* const kExceptionMessageSeparator = ": ";
const char* const kOuterExceptionPrefix = "Rethrow as ";

namespace
{
const char* const kLineEnd = "\n";
const char* const kLocationOpener = " (at ";
const char* const kClosing = ")";

// Texts of the postprocessing.
const char* const kSkipPrefix = "(wrapper managed-to-native)";
const char* const kStopPrefix = "QuarnEngine.SetupCoroutine:InvokeMoveNext";
const char* const kHiddenPrefixes[6] = {"QuarnEngine.Debug:",       "QuarnEngine.ScriptDebug:",       "QuarnEngine.ScriptLogger:",
                                        "QuarnEngine.DebugLogHandler:", "QuarnEngine.StackTraceUtility:", "QuarnEngine.Logger:"};
const char* const kCutMarker = " (at";
const char* const kDropMarkers[3] = {"(wrapper remoting-invoke", "(wrapper delegate-invoke", "System.Runtime.CompilerServices."};
const char* const kBracketOpening = "[";
const char* const kBracketClosing = "]";
const char* const kFramePrefix = "at ";
const char* const kSpanOpening = " [0x";
const char* const kRemovalMarker = "<filename unknown>";
const char* const kPositionMarker = " in: ";  // five characters

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::char_traits<char>::length(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

bool StartsWithHiddenPrefix(const std::string& text)
{
    for (const char* prefix : kHiddenPrefixes)
        if (StartsWith(text, prefix))
            return true;
    return false;
}

std::string Trimmed(const std::string& text)
{
    const char* const blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

void RemoveAll(std::string& text, const std::string& what)
{
    if (what.empty())
        return;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

StackTraceUtilityStatics& TraceStatics()
{
    return mr::StaticsOf<QuarnEngine::StackTraceUtility, StackTraceUtilityStatics>();
}

bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// The managed frames above the caller, formatted one a line.
__attribute__((noinline)) std::string FormatCurrentFrames(int skipFrames)
{
    ManagedMethod* methods[256];
    const int found = mr::StackTraceCurrentMethods(methods, 256, skipFrames + 1);
    const int count = found < 256 ? found : 256;
    std::string text;
    text.reserve(255);
    for (int i = 0; i < count; ++i)
    {
        const ManagedMethod* method = methods[i];
        if (method == nullptr || method->klass == nullptr)
            continue;
        const ManagedClass* klass = method->klass;
        if (klass->nameSpace != nullptr && klass->nameSpace[0] != '\0')
            text.append(klass->nameSpace).append(".");
        text.append(klass->name).append(":").append(method->name).append("(");
        for (uint16_t p = 0; p < method->parameterCount; ++p)
        {
            if (p > 0)
                text.append(", ");
            const ManagedType* type = method->parameterTypes[p];
            text.append(type != nullptr && type->klass != nullptr ? type->klass->name : "");
        }
        text.append(")").append(kLineEnd);
    }
    return text;
}
}  // namespace

void StackTraceUtilitySetProjectFolder(ManagedString* folder)
{
    TraceStatics().projectFolder = folder;
}

ManagedString* StackTraceUtilityPostprocessStacktrace(ManagedString* traceString, Bool strip)
{
    if (traceString == nullptr)
        return mr::StringFromUtf8("");
    const std::string trace = mr::StringToUtf8(traceString);
    const bool stripping = strip.IsTrue();
    const std::string projectFolder = mr::StringToUtf8(TraceStatics().projectFolder);

    std::vector<std::string> lines;
    for (size_t start = 0;;)
    {
        const size_t end = trace.find('\n', start);
        lines.push_back(Trimmed(trace.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    std::string out;
    out.reserve(trace.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        if (line.empty() || line[0] == '\n' || StartsWith(line, kSkipPrefix))
            continue;
        if (stripping)
        {
            if (StartsWith(line, kStopPrefix))
                break;
            if (i + 1 < lines.size() && StartsWithHiddenPrefix(line))
            {
                if (StartsWithHiddenPrefix(lines[i + 1]))
                    continue;
                const size_t cut = line.find(kCutMarker);
                if (cut != std::string::npos)
                    line.erase(cut);
            }
        }
        bool dropped = false;
        for (const char* marker : kDropMarkers)
            dropped = dropped || line.find(marker) != std::string::npos;
        if (dropped || (stripping && StartsWith(line, kBracketOpening) && EndsWith(line, kBracketClosing)))
            continue;
        if (StartsWith(line, kFramePrefix))
            line.erase(0, std::char_traits<char>::length(kFramePrefix));
        const size_t span = line.find(kSpanOpening);
        if (span != std::string::npos)
        {
            const size_t close = line.find(kBracketClosing, span);
            if (close != std::string::npos && close > span)
                line.erase(span, close - span + 1);
        }
        RemoveAll(line, kRemovalMarker);
        RemoveAll(line, projectFolder);
        for (char& c : line)
            if (c == '\\')
                c = '/';
        const size_t position = line.rfind(kPositionMarker);
        if (position != std::string::npos)
        {
            line.erase(position, 5);
            line.insert(position, kLocationOpener);
            line.append(kClosing);
        }
        out.append(line).append(kLineEnd);
    }
    return mr::StringFromUtf8(out.c_str(), out.size());
}

__attribute__((noinline)) ManagedString* StackTraceUtilityExtractStackTrace()
{
    const std::string text = FormatCurrentFrames(1);
    return mr::StringFromUtf8(text.c_str(), text.size());
}

__attribute__((noinline)) void StackTraceUtilityExtractStringFromExceptionInternal(ManagedObject* exceptionObject, ManagedString** message,
                                                                                   ManagedString** stackTrace)
{
    if (exceptionObject == nullptr)
        mr::RaiseNamed("System", "ArgumentException", "ExtractStringFromExceptionInternal called with null exception");
    if (!mr::ClassDerivesFrom(exceptionObject->klass, mr::ClassOf<System::Exception>()))
        mr::RaiseNamed("System", "ArgumentException", "ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

    std::string accumulated;
    std::string text;
    for (System::Exception* current = static_cast<System::Exception*>(exceptionObject); current != nullptr;
         current = current->innerException)
    {
        std::string trace = mr::StringToUtf8(current->stackTrace);
        if (!accumulated.empty())
            trace.append(kLineEnd).append(accumulated);
        text = current->klass->name;
        const std::string ownMessage = mr::StringToUtf8(current->message);
        if (current->message != nullptr && !IsBlank(ownMessage))
            text.append(kExceptionMessageSeparator).append(ownMessage);
        if (current->innerException != nullptr)
            trace = kOuterExceptionPrefix + text + kLineEnd + trace;
        accumulated = trace;
    }
    if (message != nullptr)
        *message = mr::StringFromUtf8(text.c_str(), text.size());
    std::string full = accumulated;
    full.append(kLineEnd).append(FormatCurrentFrames(1));
    if (stackTrace != nullptr)
        *stackTrace = mr::StringFromUtf8(full.c_str(), full.size());
}
}
