/*
 * Builds stack traces and frames as managed objects and registers both types with the runtime. The
 * constructor that takes a skip count goes through StackTraceOfCurrentThread to WalkCurrentThread,
 * which turns the native stack into method records and makes a frame for each through
 * StackFrameNew. Each trace gets an array of its own, so a walk that lists nothing yields an empty
 * array, not null. The two readers accept a null array all the same.
 */
#include "Kits/BaseLib/Diagnostics.h"

#include "Kits/BaseLib/BaseLibRegistration.h"
#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedStackTrace.h"

using System::Diagnostics::StackFrame;
using System::Diagnostics::StackTrace;

namespace baselib
{
namespace
{
enum
{
    // Deeper stacks are cut: the trace keeps its innermost frames.
    kMaxTraceFrames = 256,
};

ManagedArrayOf<StackFrame*>* NewFrameArray(int32_t count)
{
    return static_cast<ManagedArrayOf<StackFrame*>*>(mr::ArrayNew(mr::ClassOf<StackFrame>(), count));
}

// The walk of the calling thread, called by the functions that make traces,
// so that its own frame and theirs are native frames the walk leaves out.
[[gnu::noinline]] ManagedArrayOf<StackFrame*>* WalkCurrentThread(int32_t skipFrames)
{
    ManagedMethod* methods[kMaxTraceFrames];
    const int found = mr::StackTraceCurrentMethods(methods, kMaxTraceFrames);
    // Clamped in case the walk reports more methods than the buffer holds: 300 found would give
    // 256.
    const int count = found < kMaxTraceFrames ? found : kMaxTraceFrames;
    const ManagedClass* own = mr::ClassOf<StackTrace>();
    int first = 0;
    while (first < count && methods[first]->klass == own)
        ++first;
    // Skipping starts after StackTrace's own methods. With [.ctor, A, B, C] on the stack and
    // skipFrames 1, first goes from 1 to 2 and the trace lists B and C. Once first reaches count,
    // listed is 0.
    first += skipFrames > 0 ? skipFrames : 0;
    const int32_t listed = first < count ? count - first : 0;
    ManagedArrayOf<StackFrame*>* frames = NewFrameArray(listed);
    for (int32_t i = 0; i < listed; ++i)
        frames->Data()[i] = StackFrameNew(methods[first + i], nullptr, 0);
    return frames;
}
}  // namespace

[[gnu::noinline]] StackTrace* StackTraceOfCurrentThread(int32_t skipFrames)
{
    StackTrace* trace = mr::New<StackTrace>();
    trace->frames = WalkCurrentThread(skipFrames);
    return trace;
}

StackTrace* StackTraceOfFrames(ManagedArrayOf<StackFrame*>* frames)
{
    StackTrace* trace = mr::New<StackTrace>();
    const int32_t count = frames != nullptr ? frames->length : 0;
    // The elements are copied, so later writes to the caller's array do not change the trace. The
    // frame objects themselves are shared.
    trace->frames = NewFrameArray(count);
    for (int32_t i = 0; i < count; ++i)
        trace->frames->Data()[i] = frames->Data()[i];
    return trace;
}

StackFrame* StackFrameNew(ManagedMethod* method, ManagedString* fileName, int32_t lineNumber)
{
    StackFrame* frame = mr::New<StackFrame>();
    frame->method = MethodInfoFor(method);
    frame->fileName = fileName;
    // A line counts only together with a file, so a line given with a null file name is stored as
    // 0.
    frame->lineNumber = fileName != nullptr ? lineNumber : 0;
    return frame;
}

void AddDiagnostics(mr::AssemblyBuilder& assembly)
{
    assembly.Add<StackFrame>();
    assembly.Add<StackTrace>();
}
}  // namespace baselib

[[gnu::noinline]] void StackTrace::Construct(int32_t skipFrames, Bool needFileInfo)
{
    (void)needFileInfo;
    // The helper makes a second trace object, of which only the array is taken over here.
    frames = baselib::StackTraceOfCurrentThread(skipFrames)->frames;
}

void StackTrace::ConstructWithFrame(StackFrame* frame)
{
    frames = baselib::NewFrameArray(1);
    frames->Data()[0] = frame;
}

int32_t StackTrace::get_FrameCount() const
{
    return frames != nullptr ? frames->length : 0;
}

StackFrame* StackTrace::GetFrame(int32_t index) const
{
    if (frames == nullptr || index < 0 || index >= frames->length)
        return nullptr;
    return frames->Data()[index];
}

QUARN_DEFINE_MANAGED_TYPE(System::Diagnostics::StackFrame)
{
    const uint32_t kPublic = kMethodAttrPublic;
    builder.Name("System.Diagnostics", "StackFrame").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Field("methodBase", &StackFrame::method).Field("fileName", &StackFrame::fileName);
    builder.Field("lineNumber", &StackFrame::lineNumber);
    builder.Method("GetMethod", &StackFrame::GetMethod, kPublic).Method("GetFileName", &StackFrame::GetFileName, kPublic);
    builder.Method("GetFileLineNumber", &StackFrame::GetFileLineNumber, kPublic);
}

QUARN_DEFINE_MANAGED_TYPE(System::Diagnostics::StackTrace)
{
    const uint32_t kConstructor = kMethodAttrPublic | kMethodAttrSpecialName;
    builder.Name("System.Diagnostics", "StackTrace").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Field("frames", &StackTrace::frames);
    // Both constructors are registered as .ctor and differ in their parameters. The getter below
    // reuses the same flags, being public with a special name too.
    builder.Method(".ctor", &StackTrace::Construct, kConstructor).Method(".ctor", &StackTrace::ConstructWithFrame, kConstructor);
    builder.Method("get_FrameCount", &StackTrace::get_FrameCount, kConstructor);
    builder.Method("GetFrame", &StackTrace::GetFrame, kMethodAttrPublic);
}
