/*
 * Turns stack frames, raw trace text and exceptions into readable trace text for scripts.
 * FormatFrames walks a StackTrace object and serves the formatting, extracting and exception
 * functions, while the postprocessor rewrites existing text line by line. The project folder in
 * the managed class's statics is the state they share; it is read on each call, so it shortens
 * only paths handled after it is set. Work is done on UTF-16 text, which becomes a managed string
 * when handed out.
 */
#include "ScriptingAPI/StackTraceUtility.h"

#include <string>
#include <vector>

#include "Kits/BaseLib/Diagnostics.h"
#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace quarnapi
{
const char* const kTraceNamespaceSeparator = ".";
// Stands both between type and method and between file and line number. The hidden prefixes below
// end in the same colon, so the two must change together.
const char* const kTraceMemberSeparator = ":";
const char* const kTraceParametersOpening = "(";
const char* const kTraceClosing = ")";
const char* const kTraceParameterSeparator = ", ";
const char* const kTraceLocationOpener = " (at ";
const char* const kTraceLineEnd = "\n";
// Frames of these classes are still listed by FormatFrames, but without their source location.
const TraceExcludedClass kTraceExcludedClasses[4] = {
    {"ScriptDebug", "QuarnEngine"}, {"ScriptLogger", "QuarnEngine"}, {"DebugLogHandler", "QuarnEngine"}, {"Assert", "QuarnEngine.Assertions"}};

// Lines starting with the skip prefix are dropped whether or not stripping is on; the stop prefix
// counts only when stripping and ends the output there.
const char* const kTraceSkipPrefix = "(wrapper managed-to-native)";
const char* const kTraceStopPrefix = "QuarnEngine.SetupCoroutine:InvokeMoveNext";
// The closing colon makes the type name match whole: "QuarnEngine.ScriptDebug:Log" is hidden,
// "QuarnEngine.ScriptDebugX:Log" is not.
const char* const kTraceHiddenPrefixes[6] = {"QuarnEngine.ScriptDebug:",       "QuarnEngine.ScriptLogger:",
                                             "QuarnEngine.DebugLogHandler:",   "QuarnEngine.StackTraceUtility:",
                                             "QuarnEngine.UnhandledExceptionHandler:", "QuarnEngine.Assertions.Assert:"};
const char* const kTraceCutMarker = " (at";
// Searched for anywhere in a line, not just at its start.
const char* const kTraceDropMarkers[3] = {"(wrapper remoting-invoke", "(wrapper delegate-invoke", "System.Runtime.CompilerServices."};
const char* const kTraceBracketOpening = "[";
const char* const kTraceBracketClosing = "]";
// The postprocessor erases this marker and " in: " by fixed lengths, 3 and 5, so a change of
// either text needs its number changed too.
const char* const kTraceFramePrefix = "at ";
const char* const kTraceSpanOpening = " [0x";
const char* const kTraceRemovalMarker = "<filename unknown>";
const char* const kTracePositionMarker = " in: ";

const char* const kExceptionMessageSeparator = ": ";
const char* const kOuterExceptionPrefix = "Rethrow as ";
const char* const kExtractNullExceptionMessage = "ExtractStringFromExceptionInternal called with null exception";
const char* const kExtractNotAnExceptionMessage =
    "ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception";

namespace
{
typedef std::u16string Text;

// The fixed texts are ASCII.
Text T(const char* ascii)
{
    Text text;
    for (const char* c = ascii; *c != '\0'; ++c)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return text;
}

// Null and empty strings both come out as empty text; a caller that must tell them apart has to
// test the pointer.
Text Of(const ManagedString* string)
{
    return string != nullptr ? Text(string->Chars(), static_cast<size_t>(string->length)) : Text();
}

ManagedString* Managed(const Text& text)
{
    return mr::StringFromUtf16(text.data(), static_cast<int32_t>(text.size()));
}

// The white space of String.Trim.
bool IsWhiteSpace(char16_t c)
{
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

Text Trimmed(const Text& text)
{
    size_t first = 0;
    size_t end = text.size();
    while (first < end && IsWhiteSpace(text[first]))
        ++first;
    while (end > first && IsWhiteSpace(text[end - 1]))
        --end;
    return text.substr(first, end - first);
}

bool StartsWith(const Text& text, const Text& prefix)
{
    // compare clamps the count to the text's length, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const Text& text, const Text& suffix)
{
    // The size test must come first, or the unsigned subtraction would wrap for a short text.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool Contains(const Text& text, const Text& part)
{
    return text.find(part) != Text::npos;
}

void RemoveAll(Text& text, const Text& part)
{
    // An empty part (no project folder set) removes nothing.
    if (part.empty())
        return;
    // The search resumes at the erased spot, so a match formed across the join is left alone:
    // removing "ab" from "aabb" gives "ab".
    for (size_t at = text.find(part); at != Text::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

bool StartsWithHiddenPrefix(const Text& text)
{
    for (const char* prefix : kTraceHiddenPrefixes)
    {
        if (StartsWith(text, T(prefix)))
            return true;
    }
    return false;
}

StackTraceUtilityStatics& TraceStatics()
{
    return mr::StaticsOf<QuarnEngine::StackTraceUtility, StackTraceUtilityStatics>();
}

bool IsExcludedClass(const Text& name, const Text& nameSpace)
{
    for (const TraceExcludedClass& excluded : kTraceExcludedClasses)
    {
        if (name == T(excluded.name) && nameSpace == T(excluded.nameSpace))
            return true;
    }
    return false;
}

// Writes one line per frame, such as "Game.Player:Hit(Int32) (at Assets/Player.cs:12)". Frames
// without a method or a declaring type are left out, so there can be fewer lines than frames.
Text FormatFrames(System::Diagnostics::StackTrace* trace)
{
    mr::CheckNull(trace);
    Text out;
    out.reserve(255);
    const Text projectFolder = Of(TraceStatics().projectFolder);
    const int32_t count = trace->get_FrameCount();
    for (int32_t i = 0; i < count; ++i)
    {
        System::Diagnostics::StackFrame* frame = trace->GetFrame(i);
        System::Reflection::MethodBase* method = frame != nullptr ? frame->GetMethod() : nullptr;
        if (method == nullptr)
            continue;
        System::Type* type = method->get_DeclaringType();
        if (type == nullptr)
            continue;
        const Text nameSpace = Of(baselib::TypeGetNamespace(type));
        const Text typeName = Of(baselib::TypeGetName(type));
        // A type outside any namespace gets no leading dot.
        if (!nameSpace.empty())
            out.append(nameSpace).append(T(kTraceNamespaceSeparator));
        out.append(typeName).append(T(kTraceMemberSeparator)).append(Of(method->get_Name())).append(T(kTraceParametersOpening));
        ManagedArrayOf<System::Reflection::ParameterInfo*>* parameters = method->GetParameters();
        for (int32_t p = 0; p < parameters->length; ++p)
        {
            if (p > 0)
                out.append(T(kTraceParameterSeparator));
            System::Type* parameterType = parameters->Data()[p]->get_ParameterType();
            if (parameterType != nullptr)
                out.append(Of(baselib::TypeGetName(parameterType)));
        }
        out.append(T(kTraceClosing));
        const Text file = Of(frame->GetFileName());
        // Tests the raw pointer because Of has already folded null into empty text. Without a file
        // name the line ends after the parameter list.
        if (frame->GetFileName() != nullptr && !IsExcludedClass(typeName, nameSpace))
        {
            out.append(T(kTraceLocationOpener));
            out.append(!projectFolder.empty() && StartsWith(file, projectFolder) ? file.substr(projectFolder.size()) : file);
            out.append(T(kTraceMemberSeparator)).append(T(std::to_string(frame->GetFileLineNumber()).c_str())).append(T(kTraceClosing));
        }
        out.append(T(kTraceLineEnd));
    }
    return out;
}
}  // namespace

// Keeps the given string as the prefix to cut from paths; null or empty turns cutting off. Include
// the trailing separator: "/p/" turns "/p/Assets/A.cs" into "Assets/A.cs", while "/p" would leave
// "/Assets/A.cs".
void StackTraceUtilitySetProjectFolder(ManagedString* folder)
{
    TraceStatics().projectFolder = folder;
}

ManagedString* StackTraceUtilityFormatFrames(System::Diagnostics::StackTrace* trace)
{
    return Managed(FormatFrames(trace));
}

Bool StackTraceUtilityStartsWithHiddenPrefix(ManagedObject* text)
{
    if (text == nullptr)
        return Bool::From(false);
    // An exact class test is enough, since String is sealed and has no subclasses.
    if (text->klass != mr::ClassOf<ManagedString>())
        mr::RaiseNamed("System", "InvalidCastException", "Specified cast is not valid.");
    return Bool::From(StartsWithHiddenPrefix(Of(static_cast<ManagedString*>(text))));
}

// Cleans a raw trace in two stages: split into trimmed lines, then filter and rewrite each.
// Splitting first lets a line look at its successor. With strip false, hidden frames, bracketed
// lines and everything after the stop prefix are kept. A null trace gives an empty string.
ManagedString* StackTraceUtilityPostprocessStacktrace(ManagedString* traceString, Bool strip)
{
    if (traceString == nullptr)
        return mr::StringFromUtf8("");
    const Text trace = Of(traceString);
    const bool stripping = strip.IsTrue();
    const Text projectFolder = Of(TraceStatics().projectFolder);

    std::vector<Text> lines;
    for (size_t start = 0;;)
    {
        const size_t end = trace.find(u'\n', start);
        // Trimming also removes the carriage return of a CRLF ending. Text that ends in a newline
        // yields a last empty entry, which the second pass skips but which still counts as a
        // following line.
        lines.push_back(Trimmed(trace.substr(start, end == Text::npos ? Text::npos : end - start)));
        if (end == Text::npos)
            break;
        start = end + 1;
    }

    Text out;
    out.reserve(trace.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        Text line = lines[i];
        if (line.empty() || line[0] == u'\n' || StartsWith(line, T(kTraceSkipPrefix)))
            continue;
        if (stripping)
        {
            if (StartsWith(line, T(kTraceStopPrefix)))
                break;
            // Of a run of hidden frames only the last survives, without its location: with
            // ScriptLogger, ScriptDebug and then a game frame, the first goes, the second loses
            // its " (at ..." part and the third stays whole. The index test guards the look at the
            // next line; a hidden frame in the very last entry is kept unchanged.
            if (i + 1 < lines.size() && StartsWithHiddenPrefix(line))
            {
                if (StartsWithHiddenPrefix(lines[i + 1]))
                    continue;
                const size_t cut = line.find(T(kTraceCutMarker));
                if (cut != Text::npos)
                    line.erase(cut);
            }
        }
        bool dropped = false;
        for (const char* marker : kTraceDropMarkers)
            dropped = dropped || Contains(line, T(marker));
        if (dropped || (stripping && StartsWith(line, T(kTraceBracketOpening)) && EndsWith(line, T(kTraceBracketClosing))))
            continue;
        // From here the line is rewritten in order. With project folder "/p/", "at A:B ()
        // [0x00012] in: /p/C.cs:7" loses "at ", then the bracketed offset, then the folder, and
        // ends as "A:B () (at C.cs:7)".
        if (StartsWith(line, T(kTraceFramePrefix)))
            line.erase(0, 3);
        const size_t span = line.find(T(kTraceSpanOpening));
        if (span != Text::npos)
        {
            const size_t close = line.find(T(kTraceBracketClosing), span);
            // The added 1 takes the closing bracket along; if no bracket closes the span, the line
            // stays as it is.
            if (close != Text::npos && close > span)
                line.erase(span, close - span + 1);
        }
        RemoveAll(line, T(kTraceRemovalMarker));
        // The folder is matched before backslashes become slashes, so it must use the separators
        // of the raw trace.
        RemoveAll(line, projectFolder);
        for (char16_t& c : line)
        {
            if (c == u'\\')
                c = u'/';
        }
        // Takes the last marker, so an earlier " in: " within the line is left in place.
        const size_t position = line.rfind(T(kTracePositionMarker));
        if (position != Text::npos)
        {
            line.erase(position, 5);
            line.insert(position, T(kTraceLocationOpener));
            line.append(T(kTraceClosing));
        }
        out.append(line).append(T(kTraceLineEnd));
    }
    return Managed(out);
}

// Kept out of line so that this function has a stack frame of its own when the trace is taken.
[[gnu::noinline]] ManagedString* StackTraceUtilityExtractStackTrace()
{
    System::Diagnostics::StackTrace* trace = baselib::StackTraceOfCurrentThread(1);
    return Managed(FormatFrames(trace));
}

// Walks from the given exception to its innermost cause and puts each deeper trace in front. For A
// caused by B, stackTrace receives B's trace, "Rethrow as A: ...", A's trace and then the frames
// of the current call. Either output pointer may be null and is then skipped.
[[gnu::noinline]] void StackTraceUtilityExtractStringFromExceptionInternal(ManagedObject* exceptionObject, ManagedString** message,
                                                                           ManagedString** stackTrace)
{
    // Null has to be turned away first, because the next test reads the object's class.
    if (exceptionObject == nullptr)
        mr::RaiseNamed("System", "ArgumentException", kExtractNullExceptionMessage);
    if (!mr::ClassDerivesFrom(exceptionObject->klass, mr::ClassOf<System::Exception>()))
        mr::RaiseNamed("System", "ArgumentException", kExtractNotAnExceptionMessage);

    System::Exception* exception = static_cast<System::Exception*>(exceptionObject);
    Text builder;
    // Only a capacity guess; longer text still fits.
    builder.reserve(exception->stackTrace != nullptr ? 2 * static_cast<size_t>(exception->stackTrace->length) : 512);
    Text accumulated;
    Text text;
    for (System::Exception* current = exception; current != nullptr; current = current->innerException)
    {
        Text trace = Of(current->stackTrace);
        // What was gathered so far belongs to the outer exceptions, so it goes after this deeper
        // trace.
        if (!accumulated.empty())
            trace.append(T(kTraceLineEnd)).append(accumulated);
        text = T(current->klass->name);
        // A message that is null or only white space leaves just the class name, with no dangling
        // ": ".
        if (current->message != nullptr && !Trimmed(Of(current->message)).empty())
            text.append(T(kExceptionMessageSeparator)).append(Of(current->message));
        // Overwritten on each pass, so the caller ends up with the innermost exception's text.
        if (message != nullptr)
            *message = Managed(text);
        // The innermost exception gets no heading in the trace, as its text is what message
        // returns.
        if (current->innerException != nullptr)
            trace = T(kOuterExceptionPrefix) + text + T(kTraceLineEnd) + trace;
        accumulated = trace;
    }
    builder.append(accumulated).append(T(kTraceLineEnd));
    builder.append(FormatFrames(baselib::StackTraceOfCurrentThread(1)));
    if (stackTrace != nullptr)
        *stackTrace = Managed(builder);
}
}
