// System.Diagnostics.StackTrace and StackFrame: the managed call stack as
// objects. A trace of the running thread is taken when it is made, from the
// runtime's walk of the native stack (Kits/ManagedRuntime/ManagedStackTrace.h):
// each frame the walk maps to a registered method is listed, innermost first,
// and frames it cannot map are left out, never guessed. The runtime keeps no
// source positions, so a frame taken from the stack has no file name and
// line 0; frames made by code carry the file and line they are given.
//
// Any thread attached to the runtime.
#pragma once

#include <cstdint>

#include "Kits/BaseLib/BaseLibClasses.h"

namespace System
{
namespace Diagnostics
{
struct StackFrame : ManagedObject
{
    Reflection::MethodBase* method;
    ManagedString* fileName;
    int32_t lineNumber;

    // Null for a frame whose method is not known.
    Reflection::MethodBase* GetMethod() const { return method; }
    // Null without a file.
    ManagedString* GetFileName() const { return fileName; }
    // 0 without a file.
    int32_t GetFileLineNumber() const { return lineNumber; }
};

struct StackTrace : ManagedObject
{
    ManagedArrayOf<StackFrame*>* frames;

    // The trace of the calling thread from the caller's frame on, with the
    // first skipFrames managed frames left out (the trace's own constructor
    // is never listed). needFileInfo changes nothing: no file is known.
    void Construct(int32_t skipFrames, Bool needFileInfo);
    // One frame.
    void ConstructWithFrame(StackFrame* frame);

    int32_t get_FrameCount() const;
    // Null outside 0 to FrameCount - 1.
    StackFrame* GetFrame(int32_t index) const;
};
}
}

QUARN_DECLARE_MANAGED_TYPE(System::Diagnostics::StackFrame);
QUARN_DECLARE_MANAGED_TYPE(System::Diagnostics::StackTrace);

namespace baselib
{
// The trace of the calling thread: the first frame is the innermost
// registered method on the stack that is not one of StackTrace's own, and
// skipFrames such frames are left out from there (a negative count as 0).
System::Diagnostics::StackTrace* StackTraceOfCurrentThread(int32_t skipFrames);
// A trace of the given frames, in order (null elements stay, and count as
// frames without a method).
System::Diagnostics::StackTrace* StackTraceOfFrames(ManagedArrayOf<System::Diagnostics::StackFrame*>* frames);
// A frame of a method record (null: no method), with a file (null: none) and
// line.
System::Diagnostics::StackFrame* StackFrameNew(ManagedMethod* method, ManagedString* fileName, int32_t lineNumber);
}
