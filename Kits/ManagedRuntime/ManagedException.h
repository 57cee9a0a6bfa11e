// Managed exceptions in C++. A managed exception is a managed object; raising
// it throws a RaisedException that carries it through native frames, whose
// destructors run on the way. The runtime's boundaries (invocation, the
// catching constructor, the finalizer loop, thread entry) catch it into an
// out-slot; managed try/catch is a C++ try/catch with a class test.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace mr
{
// The C++ exception that carries a managed exception. It keeps the exception
// object alive through a strong handle while it travels, since the thrown
// C++ object sits in memory the collector does not scan.
class RaisedException
{
public:
    explicit RaisedException(ManagedObject* exception);
    RaisedException(const RaisedException& other);
    ~RaisedException();
    RaisedException& operator=(const RaisedException&) = delete;

    ManagedObject* Exception() const;

private:
    uint32_t m_Handle;
};

// Messages of the raising helpers are cut to this many bytes, terminator included.
enum { kRaiseMessageBufferSize = 5120 };

// Raises the exception; a null exception raises NullReferenceException, as
// throwing null does in managed code.
[[noreturn]] void Raise(ManagedObject* exception);

// A new exception of the class with the message (UTF-8; null leaves the
// message null). The class's parameterless constructor runs first. Null when
// the class is null.
ManagedObject* ExceptionNew(ManagedClass* exceptionClass, const char* message);
// The same for a class of the core library found by namespace and name; a
// class that is not there gives a System.Exception whose message names it.
ManagedObject* ExceptionNewByName(const char* nameSpace, const char* name, const char* message);
// System.ArgumentNullException with the parameter name (message left null).
ManagedObject* ArgumentNullExceptionNew(const char* parameterName);

[[noreturn]] void RaiseNamed(const char* nameSpace, const char* name, const char* message);
// printf-style; formatted into kRaiseMessageBufferSize bytes.
[[noreturn]] void RaiseNamedFormat(const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseNamedFormatV(const char* nameSpace, const char* name, const char* format, va_list arguments);
[[noreturn]] void RaiseArgumentNull(const char* parameterName);

// The checks of compiled managed code.
[[noreturn]] void RaiseNullReference();
[[noreturn]] void RaiseIndexOutOfRange();
[[noreturn]] void RaiseInvalidCast();
[[noreturn]] void RaiseArrayTypeMismatch();
[[noreturn]] void RaiseOverflow();
[[noreturn]] void RaiseOutOfMemory();

template<class T>
inline T* CheckNull(T* pointer)
{
    if (pointer == nullptr)
        RaiseNullReference();
    return pointer;
}

// The object when it is null or of the class (or derives from or implements
// it); otherwise raises InvalidCastException.
ManagedObject* CastChecked(ManagedObject* object, const ManagedClass* klass);
// The object when it is of the class, else null (the managed "as").
ManagedObject* IsInstance(ManagedObject* object, const ManagedClass* klass);

// Runs body; a managed exception escaping it lands in *exceptionOut (cleared
// first) and the result is false.
template<class F>
inline bool CatchInto(ManagedObject** exceptionOut, F&& body)
{
    *exceptionOut = nullptr;
    try
    {
        body();
        return true;
    }
    catch (const RaisedException& raised)
    {
        *exceptionOut = raised.Exception();
        return false;
    }
}

// Fields of System.Exception.
ManagedString* ExceptionGetMessage(const ManagedObject* exception);
void ExceptionSetMessage(ManagedObject* exception, ManagedString* message);
// ArgumentException and its subclasses; null for other classes.
ManagedString* ExceptionGetParamName(const ManagedObject* exception);

// Where exceptions that nobody can hand back go (finalizers, thread entry
// points). The scripting bridge installs its logger; until then they are
// logged as errors with class and message. Null restores that default.
typedef void (*UnhandledExceptionReporter)(ManagedObject* exception, const char* context);
void SetUnhandledExceptionReporter(UnhandledExceptionReporter reporter);
UnhandledExceptionReporter GetUnhandledExceptionReporter();
void ReportUnhandledException(ManagedObject* exception, const char* context);
}
