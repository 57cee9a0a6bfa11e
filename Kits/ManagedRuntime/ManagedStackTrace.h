// Managed stack traces, built only when asked: the native stack of the
// calling thread (backtrace), each frame mapped to the function that
// contains it and then to the registered method whose entry point that
// function is. Frames of other native code are left out.
#pragma once

#include <string>

struct ManagedMethod;

namespace mr
{
// The managed methods on the stack, innermost first; at most capacity are
// written, the count found is returned. skipFrames native frames above the
// caller are skipped first.
int StackTraceCurrentMethods(ManagedMethod** out, int capacity, int skipFrames = 0);
// The same as text: one "Namespace.Class:Method" line per method, each
// ending with "\n".
std::string StackTraceCurrent(int skipFrames = 0);
// The registered method whose code starts at that address; null when none.
ManagedMethod* MethodFromEntryPoint(const void* address);
}
