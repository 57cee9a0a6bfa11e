// A GL fake for the OpenGL ES back end's tests: recording entry points with
// scripted answers, installed in place of the resolved entry-point table.
// Every fake entry point records its name and arguments (as doubles:
// integers and enums exactly, pointers as addresses). Answers are scripted:
// glGetString strings, the extension list (glGetString(GL_EXTENSIONS) and
// glGetStringi), glGetIntegerv values, the framebuffer status,
// glIsVertexArray, fresh names from the glGen* and glCreate* calls, the
// error queue, shader, program, texture and internal-format parameters,
// info logs and shader source, the shader precision, fences (numbered from 1;
// those up to a number count as signalled) and the mapped pointer.
//
// One fake is active at a time (the last one constructed); the entry points
// reach it through a process-wide pointer. It also stands in for the
// entry-point look-up (FakeGLES::Resolve) so the loading order can be tested:
// core names resolve to the fake entry points unless removed, other names
// only when added, as distinct addresses that must never be called.
// Included by tests only.
#pragma once

#include "Runtime/GfxDevice/opengles/GLEntryPointsGLES.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace glesfake
{
// One recorded GL call, the unit that tests compare. The entry points turn their arguments into
// doubles with ToArg and Args, and FakeGLES::Record appends the result to the active fake's list,
// so the list keeps the order in which the code under test made its calls. Holding every argument
// as a double lets one type describe any signature, and a test can build the expected value with
// the same Args helper.
struct Call
{
    std::string name;
    std::vector<double> args;

    // Equality is exact, with no tolerance for floats, and calls with different argument counts
    // are never equal. A pointer argument matches only when the address is the same.
    bool operator==(const Call& other) const { return name == other.name && args == other.args; }
};

// GoogleTest finds this by argument-dependent look-up, so it has to stay in the namespace of Call.
// Hexadecimal makes enums easy to look up: 3553 prints as 0xde1, the usual spelling of
// GL_TEXTURE_2D. The cast drops fractions, so 0.5 prints as 0x0 although the comparison still sees
// 0.5.
inline void PrintTo(const Call& call, std::ostream* os)
{
    *os << call.name << "(";
    for (size_t i = 0; i < call.args.size(); ++i)
        *os << (i != 0 ? ", " : "") << std::hex << "0x" << static_cast<uint64_t>(call.args[i]) << std::dec;
    *os << ")";
}

template <typename T>
double ToArg(T value)
{
    // The test has to be `if constexpr`: a pointer has no conversion to double, so the other
    // branch would not compile for one. GLsync is a pointer type too and takes this branch, which
    // makes the fence numbered 2 record as 2.
    if constexpr (std::is_pointer_v<T>)
        return static_cast<double>(reinterpret_cast<uintptr_t>(value));
    else
        return static_cast<double>(value);
}

template <typename... T>
std::vector<double> Args(T... values)
{
    // Braces evaluate the pack from left to right, so the values stand in parameter order. An
    // empty pack gives an empty vector, as the entry points without parameters need.
    return std::vector<double>{ToArg(values)...};
}

class FakeGLES
{
public:
    // Fakes nest: each one remembers the fake that was active before it and hands the role back
    // when destroyed. They must therefore be destroyed in the reverse order of construction, as
    // scoped objects are, or the shared pointer ends up naming the wrong fake.
    FakeGLES() : m_Previous(ActivePointer()) { ActivePointer() = this; }
    ~FakeGLES() { ActivePointer() = m_Previous; }
    // The shared pointer identifies a fake by its address, and a copy's destructor would change
    // that pointer a second time, so copying is ruled out.
    FakeGLES(const FakeGLES&) = delete;
    FakeGLES& operator=(const FakeGLES&) = delete;

    static FakeGLES* Active() { return ActivePointer(); }

    // --- Scripted answers ---
    std::map<GLenum, std::string> strings;   // glGetString; GL_EXTENSIONS defaults to the list joined
    std::vector<std::string> extensions;     // glGetStringi(GL_EXTENSIONS, i); GL_NUM_EXTENSIONS
    std::map<GLenum, GLint> integers;        // glGetIntegerv; absent values read 0
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE;
    GLboolean isVertexArray = GL_TRUE;
    // One counter serves all kinds of object, so names from one fake do not repeat across kinds.
    // Generating two buffers and then creating a shader gives 1 and 2, then 3.
    GLuint nextName = 1;                     // glGen*, glCreate*
    std::vector<GLenum> errors;              // glGetError answers these first to last, then GL_NO_ERROR
    std::map<GLenum, GLint> shaderParameters;   // glGetShaderiv; absent values read 0
    std::map<GLenum, GLint> programParameters;  // glGetProgramiv
    std::map<GLenum, GLint> textureParameters;  // glGetTexParameteriv
    std::map<GLenum, GLint> internalFormatParameters;  // glGetInternalformativ by parameter name
    std::string shaderInfoLog;               // glGetShaderInfoLog
    std::string programInfoLog;              // glGetProgramInfoLog
    std::string shaderSource;                // glGetShaderSource
    GLint precisionRange[2] = {0, 0};        // glGetShaderPrecisionFormat
    GLint precisionBits = 0;
    uintptr_t nextFence = 1;                 // glFenceSync answers 1, 2, ...
    uintptr_t signalledFences = 0;           // glClientWaitSync: fences up to this one are signalled
    void* mappedPointer = nullptr;           // glMapBufferRange

    // --- Recorded calls ---
    std::vector<Call> calls;
    // Forgets the recorded calls only. Scripted answers, the name and fence counters and
    // `resolved` carry on, so a test can clear after its set-up and then check just the step it is
    // about.
    void ClearCalls() { calls.clear(); }
    int Count(const char* name) const
    {
        int count = 0;
        for (const Call& call : calls)
            count += call.name == name ? 1 : 0;
        return count;
    }
    std::vector<Call> Named(const char* name) const
    {
        std::vector<Call> found;
        for (const Call& call : calls)
        {
            if (call.name == name)
                found.push_back(call);
        }
        return found;
    }
    // The calls without the queries (names starting "glGet" or "glIs").
    std::vector<Call> StateCalls() const
    {
        std::vector<Call> found;
        for (const Call& call : calls)
        {
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            // "glGetError" is dropped, while "glGenBuffers" and "glCheckFramebufferStatus" are
            // kept.
            if (call.name.rfind("glGet", 0) != 0 && call.name.rfind("glIs", 0) != 0)
                found.push_back(call);
        }
        return found;
    }

    // Fills every slot of a table with the recording entry points.
    static void Install(GLEntryPointsGLES& table);

    // --- Entry-point look-up ---
    // Core names answer the fake entry point unless removed; extra slots'
    // own names and alternative names answer only when added. Every asked
    // name is recorded in `resolved`.
    void RemoveEntryPoint(const char* name) { m_Removed.insert(name); }
    // Adding does not undo a removal: Resolve looks at the removed names first, so a name in both
    // sets stays unresolved.
    void AddEntryPoint(const char* name) { m_Added.insert(name); }
    std::vector<std::string> resolved;
    static void* Resolve(const char* name);
    // The address Resolve gives an added alternative name.
    static void* AddressOfAlternative(const char* name);

    // Shared by the generic and the scripted entry points. The generic ones return its zero value
    // of R (0 or null) as their answer; the scripted ones call it with void just to log, then work
    // out their own. With no active fake nothing is recorded and the zero value is still returned.
    template <typename R>
    static R Record(const char* name, std::vector<double> args)
    {
        if (FakeGLES* fake = Active())
            fake->calls.push_back(Call{name, std::move(args)});
        if constexpr (!std::is_void_v<R>)
            return R{};
    }

private:
    // Returns a reference so that the constructor and destructor can assign through it. The static
    // inside an inline member function is one object for the whole program, even though several
    // test sources include this header.
    static FakeGLES*& ActivePointer()
    {
        static FakeGLES* s_Active = nullptr;
        return s_Active;
    }

    FakeGLES* m_Previous;
    std::set<std::string> m_Removed;
    std::set<std::string> m_Added;

    friend struct FakeAnswers;
};

// The generic recording entry points.
#define QUARN_GLES_FAKE_ENTRY(result, name, parameters, arguments) \
    inline result GL_APIENTRY Fake_##name parameters { return FakeGLES::Record<result>(#name, Args arguments); }
// The lists pass parameters and arguments with their parentheses, so `Args arguments` becomes a
// complete call. An entry (void, glX, (GLuint a), (a)) would produce Fake_glX(GLuint a), which
// records "glX" with Args(a). Returning a void expression is legal, so one macro serves both void
// and non-void entry points.
QUARN_GLES_CORE_ENTRY_POINTS(QUARN_GLES_FAKE_ENTRY)
QUARN_GLES_EXTRA_ENTRY_POINTS(QUARN_GLES_FAKE_ENTRY)
#undef QUARN_GLES_FAKE_ENTRY

// The entry points with scripted answers.
struct FakeAnswers
{
    static const GLubyte* GL_APIENTRY GetString(GLenum name)
    {
        FakeGLES::Record<void>("glGetString", Args(name));
        FakeGLES* fake = FakeGLES::Active();
        if (fake == nullptr)
            return nullptr;
        auto found = fake->strings.find(name);
        // A scripted GL_EXTENSIONS string wins over the list. Otherwise the list is joined, "A"
        // and "B" giving "A B", and stored in `strings`, because the returned pointer needs
        // storage that outlives this call. Later queries find the stored string, so fill
        // `extensions` before the first one or erase the entry after a change.
        if (found == fake->strings.end() && name == GL_EXTENSIONS)
        {
            std::string joined;
            for (const std::string& extension : fake->extensions)
                joined += (joined.empty() ? "" : " ") + extension;
            fake->strings[GL_EXTENSIONS] = joined;
            found = fake->strings.find(name);
        }
        // The pointer refers to the string held in the map and stays valid until that entry is
        // changed or erased, or the fake is destroyed.
        return found != fake->strings.end() ? reinterpret_cast<const GLubyte*>(found->second.c_str()) : nullptr;
    }
    static const GLubyte* GL_APIENTRY GetStringi(GLenum name, GLuint index)
    {
        FakeGLES::Record<void>("glGetStringi", Args(name, index));
        FakeGLES* fake = FakeGLES::Active();
        // An index past the end answers null, as does any name other than GL_EXTENSIONS.
        if (fake == nullptr || name != GL_EXTENSIONS || index >= fake->extensions.size())
            return nullptr;
        return reinterpret_cast<const GLubyte*>(fake->extensions[index].c_str());
    }
    static void GL_APIENTRY GetIntegerv(GLenum name, GLint* data)
    {
        // Only the queried name is recorded, not the output address, so expected calls do not
        // depend on where the caller keeps its result.
        FakeGLES::Record<void>("glGetIntegerv", Args(name));
        FakeGLES* fake = FakeGLES::Active();
        if (fake == nullptr || data == nullptr)
            return;
        // An explicit entry comes first, so a test can script a GL_NUM_EXTENSIONS that differs
        // from the list's size. One integer is written whatever the name; for a query with several
        // values, such as GL_VIEWPORT, the other elements keep what the caller had there.
        auto found = fake->integers.find(name);
        if (found != fake->integers.end())
            *data = found->second;
        else if (name == GL_NUM_EXTENSIONS)
            *data = static_cast<GLint>(fake->extensions.size());
        else
            *data = 0;
    }
    static GLenum GL_APIENTRY CheckFramebufferStatus(GLenum target)
    {
        FakeGLES::Record<void>("glCheckFramebufferStatus", Args(target));
        FakeGLES* fake = FakeGLES::Active();
        return fake != nullptr ? fake->framebufferStatus : GL_FRAMEBUFFER_COMPLETE;
    }
    static GLenum GL_APIENTRY GetError()
    {
        FakeGLES::Record<void>("glGetError", Args());
        FakeGLES* fake = FakeGLES::Active();
        if (fake == nullptr || fake->errors.empty())
            return GL_NO_ERROR;
        // Each call uses up one error, so a loop that reads until GL_NO_ERROR ends. With two
        // errors queued, the third call answers GL_NO_ERROR.
        const GLenum error = fake->errors.front();
        fake->errors.erase(fake->errors.begin());
        return error;
    }
    // Shared by the parameter queries below. The maps are keyed by parameter name alone, so every
    // shader, program or texture gives the same answer. Without an active fake the callers skip
    // this and leave the output untouched.
    static void Lookup(const std::map<GLenum, GLint>& values, GLenum name, GLint* out)
    {
        if (out == nullptr)
            return;
        auto found = values.find(name);
        *out = found != values.end() ? found->second : 0;
    }
    static void GL_APIENTRY GetShaderiv(GLuint shader, GLenum name, GLint* out)
    {
        FakeGLES::Record<void>("glGetShaderiv", Args(shader, name));
        if (FakeGLES* fake = FakeGLES::Active())
            Lookup(fake->shaderParameters, name, out);
    }
    static void GL_APIENTRY GetProgramiv(GLuint program, GLenum name, GLint* out)
    {
        FakeGLES::Record<void>("glGetProgramiv", Args(program, name));
        if (FakeGLES* fake = FakeGLES::Active())
            Lookup(fake->programParameters, name, out);
    }
    static void GL_APIENTRY GetTexParameteriv(GLenum target, GLenum name, GLint* out)
    {
        FakeGLES::Record<void>("glGetTexParameteriv", Args(target, name));
        if (FakeGLES* fake = FakeGLES::Active())
            Lookup(fake->textureParameters, name, out);
    }
    static void GL_APIENTRY GetInternalformativ(GLenum target, GLenum format, GLenum name, GLsizei count, GLint* out)
    {
        FakeGLES::Record<void>("glGetInternalformativ", Args(target, format, name, count));
        if (FakeGLES* fake = FakeGLES::Active())
            Lookup(fake->internalFormatParameters, name, out);
    }
    // Copies at most size - 1 characters and a terminating zero.
    static void CopyText(const std::string& text, GLsizei size, GLsizei* length, GLchar* out)
    {
        GLsizei written = 0;
        if (out != nullptr && size > 0)
        {
            // One place is kept for the terminator: "error" with size 4 copies min(5, 3) = 3
            // characters and yields "err". Size 1 yields an empty string. The size > 0 test above
            // has to come first, since size - 1 would otherwise turn into a huge unsigned value.
            written = static_cast<GLsizei>(std::min<size_t>(text.size(), static_cast<size_t>(size - 1)));
            std::memcpy(out, text.data(), static_cast<size_t>(written));
            out[written] = '\0';
        }
        // The reported length leaves out the terminator, as GL does, and is 0 when nothing could
        // be copied.
        if (length != nullptr)
            *length = written;
    }
    static void GL_APIENTRY GetShaderInfoLog(GLuint shader, GLsizei size, GLsizei* length, GLchar* out)
    {
        FakeGLES::Record<void>("glGetShaderInfoLog", Args(shader, size));
        if (FakeGLES* fake = FakeGLES::Active())
            CopyText(fake->shaderInfoLog, size, length, out);
    }
    static void GL_APIENTRY GetProgramInfoLog(GLuint program, GLsizei size, GLsizei* length, GLchar* out)
    {
        FakeGLES::Record<void>("glGetProgramInfoLog", Args(program, size));
        if (FakeGLES* fake = FakeGLES::Active())
            CopyText(fake->programInfoLog, size, length, out);
    }
    static void GL_APIENTRY GetShaderSource(GLuint shader, GLsizei size, GLsizei* length, GLchar* out)
    {
        FakeGLES::Record<void>("glGetShaderSource", Args(shader, size));
        if (FakeGLES* fake = FakeGLES::Active())
            CopyText(fake->shaderSource, size, length, out);
    }
    static void GL_APIENTRY GetShaderPrecisionFormat(GLenum stage, GLenum precision, GLint* range, GLint* bits)
    {
        FakeGLES::Record<void>("glGetShaderPrecisionFormat", Args(stage, precision));
        FakeGLES* fake = FakeGLES::Active();
        if (fake == nullptr)
            return;
        // The answer is the same for every stage and precision. Unlike Lookup, this does not test
        // the outputs: `range` needs room for two values and `bits` must be valid.
        range[0] = fake->precisionRange[0];
        range[1] = fake->precisionRange[1];
        *bits = fake->precisionBits;
    }
    static GLsync GL_APIENTRY FenceSync(GLenum condition, GLbitfield flags)
    {
        FakeGLES::Record<void>("glFenceSync", Args(condition, flags));
        FakeGLES* fake = FakeGLES::Active();
        // The handle is just the counter's value cast to a pointer and must never be dereferenced.
        // Counting from 1 keeps the first handle distinct from null, which is the answer when no
        // fake is active.
        return fake != nullptr ? reinterpret_cast<GLsync>(fake->nextFence++) : nullptr;
    }
    static GLenum GL_APIENTRY ClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout)
    {
        FakeGLES::Record<void>("glClientWaitSync", Args(sync, flags, timeout));
        FakeGLES* fake = FakeGLES::Active();
        // Handles compare as numbers: with signalledFences at 2, fences 1 and 2 are signalled and
        // fence 3 times out. The call returns at once whatever the timeout, and waiting does not
        // advance anything, so the test has to raise signalledFences before code that polls can
        // make progress.
        const bool signalled = fake != nullptr && reinterpret_cast<uintptr_t>(sync) <= fake->signalledFences;
        return signalled ? GL_ALREADY_SIGNALED : GL_TIMEOUT_EXPIRED;
    }
    static void* GL_APIENTRY MapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
    {
        FakeGLES::Record<void>("glMapBufferRange", Args(target, offset, length, access));
        FakeGLES* fake = FakeGLES::Active();
        // The offset is recorded but not added to the pointer. A test that lets code write through
        // the mapping must supply memory large enough for it; the default null plays a failed
        // mapping.
        return fake != nullptr ? fake->mappedPointer : nullptr;
    }
    static GLboolean GL_APIENTRY IsVertexArray(GLuint array)
    {
        FakeGLES::Record<void>("glIsVertexArray", Args(array));
        FakeGLES* fake = FakeGLES::Active();
        return fake != nullptr ? fake->isVertexArray : GL_FALSE;
    }
    static GLuint NewName()
    {
        FakeGLES* fake = FakeGLES::Active();
        return fake != nullptr ? fake->nextName++ : 0;
    }
    static void Generate(const char* name, GLsizei n, GLuint* out)
    {
        FakeGLES::Record<void>(name, Args(n));
        // Names are handed out in sequence: with nextName at 5 and n at 3 the caller receives 5, 6
        // and 7. A null array or a count of zero or less uses up no names, though the call has
        // already been recorded.
        for (GLsizei i = 0; out != nullptr && i < n; ++i)
            out[i] = NewName();
    }
    // Deletions record the count and the names (not the array's address).
    static void Delete(const char* name, GLsizei n, const GLuint* names)
    {
        // Deleting names 7 and 9 records {2, 7, 9}. The values are read during the call because
        // the caller's array may be gone by the time the test looks.
        std::vector<double> args = Args(n);
        for (GLsizei i = 0; names != nullptr && i < n; ++i)
            args.push_back(static_cast<double>(names[i]));
        FakeGLES::Record<void>(name, std::move(args));
    }
    // These thin wrappers exist because a table slot takes a function with the exact GL signature,
    // which leaves no room for the name that Delete and Generate need.
    static void GL_APIENTRY DeleteBuffers(GLsizei n, const GLuint* names) { Delete("glDeleteBuffers", n, names); }
    static void GL_APIENTRY DeleteFramebuffers(GLsizei n, const GLuint* names) { Delete("glDeleteFramebuffers", n, names); }
    static void GL_APIENTRY DeleteRenderbuffers(GLsizei n, const GLuint* names) { Delete("glDeleteRenderbuffers", n, names); }
    static void GL_APIENTRY DeleteTextures(GLsizei n, const GLuint* names) { Delete("glDeleteTextures", n, names); }
    static void GL_APIENTRY DeleteVertexArrays(GLsizei n, const GLuint* names) { Delete("glDeleteVertexArrays", n, names); }
    static void GL_APIENTRY DeleteSamplers(GLsizei n, const GLuint* names) { Delete("glDeleteSamplers", n, names); }
    static void GL_APIENTRY DeleteQueries(GLsizei n, const GLuint* names) { Delete("glDeleteQueries", n, names); }
    static void GL_APIENTRY GenBuffers(GLsizei n, GLuint* out) { Generate("glGenBuffers", n, out); }
    static void GL_APIENTRY GenFramebuffers(GLsizei n, GLuint* out) { Generate("glGenFramebuffers", n, out); }
    static void GL_APIENTRY GenRenderbuffers(GLsizei n, GLuint* out) { Generate("glGenRenderbuffers", n, out); }
    static void GL_APIENTRY GenTextures(GLsizei n, GLuint* out) { Generate("glGenTextures", n, out); }
    static void GL_APIENTRY GenVertexArrays(GLsizei n, GLuint* out) { Generate("glGenVertexArrays", n, out); }
    static void GL_APIENTRY GenSamplers(GLsizei n, GLuint* out) { Generate("glGenSamplers", n, out); }
    static void GL_APIENTRY GenQueries(GLsizei n, GLuint* out) { Generate("glGenQueries", n, out); }
    static GLuint GL_APIENTRY CreateProgram()
    {
        FakeGLES::Record<void>("glCreateProgram", Args());
        return NewName();
    }
    static GLuint GL_APIENTRY CreateShader(GLenum type)
    {
        FakeGLES::Record<void>("glCreateShader", Args(type));
        return NewName();
    }
};

inline void FakeGLES::Install(GLEntryPointsGLES& table)
{
// The generic entry points go in first and the assignments after them replace those that need an
// answer. The order matters: the other way round, the generic versions would overwrite the
// scripted ones and return zero, without writing to any output parameter.
#define QUARN_GLES_FAKE_INSTALL(result, name, parameters, arguments) table.name = Fake_##name;
    QUARN_GLES_CORE_ENTRY_POINTS(QUARN_GLES_FAKE_INSTALL)
    QUARN_GLES_EXTRA_ENTRY_POINTS(QUARN_GLES_FAKE_INSTALL)
#undef QUARN_GLES_FAKE_INSTALL
    table.glGetString = FakeAnswers::GetString;
    table.glGetStringi = FakeAnswers::GetStringi;
    table.glGetIntegerv = FakeAnswers::GetIntegerv;
    table.glCheckFramebufferStatus = FakeAnswers::CheckFramebufferStatus;
    table.glIsVertexArray = FakeAnswers::IsVertexArray;
    table.glGetError = FakeAnswers::GetError;
    table.glGetShaderiv = FakeAnswers::GetShaderiv;
    table.glGetProgramiv = FakeAnswers::GetProgramiv;
    table.glGetTexParameteriv = FakeAnswers::GetTexParameteriv;
    table.glGetInternalformativ = FakeAnswers::GetInternalformativ;
    table.glGetShaderInfoLog = FakeAnswers::GetShaderInfoLog;
    table.glGetProgramInfoLog = FakeAnswers::GetProgramInfoLog;
    table.glGetShaderSource = FakeAnswers::GetShaderSource;
    table.glGetShaderPrecisionFormat = FakeAnswers::GetShaderPrecisionFormat;
    table.glFenceSync = FakeAnswers::FenceSync;
    table.glClientWaitSync = FakeAnswers::ClientWaitSync;
    table.glMapBufferRange = FakeAnswers::MapBufferRange;
    // The generic version could only log the call and would leave the caller's array unset, so
    // each glGen* slot needs its replacement here.
    table.glGenBuffers = FakeAnswers::GenBuffers;
    table.glGenFramebuffers = FakeAnswers::GenFramebuffers;
    table.glGenRenderbuffers = FakeAnswers::GenRenderbuffers;
    table.glGenTextures = FakeAnswers::GenTextures;
    table.glGenVertexArrays = FakeAnswers::GenVertexArrays;
    table.glGenSamplers = FakeAnswers::GenSamplers;
    table.glGenQueries = FakeAnswers::GenQueries;
    table.glDeleteBuffers = FakeAnswers::DeleteBuffers;
    table.glDeleteFramebuffers = FakeAnswers::DeleteFramebuffers;
    table.glDeleteRenderbuffers = FakeAnswers::DeleteRenderbuffers;
    table.glDeleteTextures = FakeAnswers::DeleteTextures;
    table.glDeleteVertexArrays = FakeAnswers::DeleteVertexArrays;
    table.glDeleteSamplers = FakeAnswers::DeleteSamplers;
    table.glDeleteQueries = FakeAnswers::DeleteQueries;
    table.glCreateProgram = FakeAnswers::CreateProgram;
    table.glCreateShader = FakeAnswers::CreateShader;
}

inline void* FakeGLES::AddressOfAlternative(const char* name)
{
    // Distinct, stable addresses per name: never called.
    static std::map<std::string, char> s_Tokens;
    // The first request inserts an entry and later ones find it again. Map nodes do not move when
    // others are added, so the address of the char stays the same for a name. The map is shared by
    // all fakes and is not cleared between them.
    return &s_Tokens[name];
}

inline void* FakeGLES::Resolve(const char* name)
{
    FakeGLES* fake = Active();
    if (fake == nullptr)
        return nullptr;
    // Recorded before any decision, so `resolved` also lists the names that were refused, in the
    // order they were asked for and with repeats.
    fake->resolved.push_back(name);
    if (fake->m_Removed.count(name) != 0)
        return nullptr;
    // A local table filled by Install gives the same function addresses as a table installed
    // directly, scripted answers included, so code that loads through Resolve records into the
    // active fake as well.
    GLEntryPointsGLES table;
    Install(table);
// Expands to one comparison per core slot and returns at the first match. A name that matches none
// falls through to the check of the added names.
#define QUARN_GLES_FAKE_CORE(result, slot, parameters, arguments) \
    if (std::strcmp(name, #slot) == 0)                            \
        return reinterpret_cast<void*>(table.slot);
    QUARN_GLES_CORE_ENTRY_POINTS(QUARN_GLES_FAKE_CORE)
#undef QUARN_GLES_FAKE_CORE
    if (fake->m_Added.count(name) == 0)
        return nullptr;
#define QUARN_GLES_FAKE_EXTRA(result, slot, parameters, arguments) \
    if (std::strcmp(name, #slot) == 0)                             \
        return reinterpret_cast<void*>(table.slot);
    // An added name that is itself an extra slot gets the callable fake for that slot. Any other
    // added name falls past these comparisons and receives only a marker address, enough to show
    // which alternative the loader picked.
    QUARN_GLES_EXTRA_ENTRY_POINTS(QUARN_GLES_FAKE_EXTRA)
#undef QUARN_GLES_FAKE_EXTRA
    return AddressOfAlternative(name);
}
}
