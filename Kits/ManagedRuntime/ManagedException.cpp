/*
 * Creates managed exceptions, throws them through native frames and reads their fields back. Most
 * raising helpers build an object by class name and pass it to Raise, which wraps it in a
 * RaisedException; a strong GC handle inside keeps the object alive while the C++ exception
 * travels. Exceptions that cannot be handed back go to a process-wide reporter, or to a default
 * that logs them when none is installed.
 */
#include "Kits/ManagedRuntime/ManagedException.h"

#include "Kits/ManagedRuntime/ManagedExceptionReport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedRuntimePrivate.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace mr
{
namespace
{
// Null stands for the default reporter. Atomic, so that one thread may install a reporter while
// another is reporting.
std::atomic<UnhandledExceptionReporter> s_Reporter{nullptr};

// Gives null for a null object, for an object of another class, and while System.Exception itself
// is not available. The const_cast lets the message getter and setter share this one check.
System::Exception* AsException(const ManagedObject* object)
{
    ManagedClass* exceptionClass = ClassOf<System::Exception>();
    if (object == nullptr || exceptionClass == nullptr || !ClassDerivesFrom(object->klass, exceptionClass))
        return nullptr;
    return static_cast<System::Exception*>(const_cast<ManagedObject*>(object));
}

// Builds one line: a message "bad" with context "test" gives "Unhandled managed exception (test):
// ", the class name, then ": bad". A null or empty context drops the parentheses, and an empty
// message drops the last part.
void DefaultReporter(ManagedObject* exception, const char* context)
{
    std::string text = "Unhandled managed exception";
    if (context != nullptr && context[0] != '\0')
        text.append(" (").append(context).append(")");
    text.append(": ");
    if (exception == nullptr)
        text.append("a native exception");
    else
    {
        char name[256];
        ClassGetFullName(exception->klass, name, sizeof(name));
        text.append(name);
        const std::string message = StringToUtf8(ExceptionGetMessage(exception));
        if (!message.empty())
            text.append(": ").append(message);
    }
    DebugLog(text.c_str(), 0, "", 0, kLogModeScriptingException | kLogModeScriptingError | kLogModeLog, 0);
}
}

RaisedException::RaisedException(ManagedObject* exception) : m_Handle(GCHandleNewStrong(exception))
{
}

// A copy takes a handle of its own to the same object. Each destructor frees its handle, so
// copying the number would free one handle twice and leave the surviving copy without protection.
RaisedException::RaisedException(const RaisedException& other) : m_Handle(GCHandleNewStrong(other.Exception()))
{
}

RaisedException::~RaisedException()
{
    GCHandleFree(m_Handle);
}

// The handle protects the object only while this C++ exception exists. A caller that keeps the
// pointer longer has to keep the object reachable itself.
ManagedObject* RaisedException::Exception() const
{
    return GCHandleGetTarget(m_Handle);
}

void Raise(ManagedObject* exception)
{
    if (exception == nullptr)
    {
        // This test also stops endless recursion: with no exception classes, RaiseNullReference
        // would build a null exception and come straight back here with it.
        if (ClassOf<System::NullReferenceException>() == nullptr)
        {
            // Without the core library there is nothing to raise: a raise
            // before the runtime started is a programming error.
            LogFormat(kLogModeFatal | kLogModeError, 0, "A managed exception was raised before the managed runtime started.");
            // Raise is declared noreturn, so control must not leave this branch even if the
            // logging call returns.
            abort();
        }
        RaiseNullReference();
    }
    throw RaisedException(exception);
}

ManagedObject* ExceptionNew(ManagedClass* exceptionClass, const char* message)
{
    if (exceptionClass == nullptr)
        return nullptr;
    ManagedObject* exception = ObjectNewConstructed(exceptionClass);
    // Set after the constructor has run, so the given message replaces whatever the constructor
    // stored.
    if (message != nullptr)
        ExceptionSetMessage(exception, StringFromUtf8(message));
    return exception;
}

ManagedObject* ExceptionNewByName(const char* nameSpace, const char* name, const char* message)
{
    ManagedClass* exceptionClass = ImageFindClass(CoreLibraryImage(), nameSpace, name);
    // A class that exists but does not derive from System.Exception is treated like a missing one,
    // so an object of an unrelated class is never thrown by name.
    if (exceptionClass != nullptr && ClassDerivesFrom(exceptionClass, ClassOf<System::Exception>()))
        return ExceptionNew(exceptionClass, message);
    // No such exception class in the core library: raise the base class with
    // a message that still names what was meant.
    std::string text = std::string(nameSpace != nullptr ? nameSpace : "") + "." + (name != nullptr ? name : "");
    if (message != nullptr)
        text.append(": ").append(message);
    // For "System", "NoSuchException" and "text" the message is "System.NoSuchException: text".
    // The result is null if System.Exception is missing too, a case Raise handles.
    return ExceptionNew(ClassOf<System::Exception>(), text.c_str());
}

ManagedObject* ArgumentNullExceptionNew(const char* parameterName)
{
    ManagedObject* exception = ExceptionNew(ClassOf<System::ArgumentNullException>(), nullptr);
    // The field is declared on ArgumentException, the base class, hence the cast.
    if (exception != nullptr && parameterName != nullptr)
        static_cast<System::ArgumentException*>(exception)->paramName = StringFromUtf8(parameterName);
    return exception;
}

void RaiseNamed(const char* nameSpace, const char* name, const char* message)
{
    Raise(ExceptionNewByName(nameSpace, name, message));
}

void RaiseNamedFormat(const char* nameSpace, const char* name, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNamedFormatV(nameSpace, name, format, arguments);
}

void RaiseNamedFormatV(const char* nameSpace, const char* name, const char* format, va_list arguments)
{
    // The text is cut to 5119 bytes plus the terminator, and a null format gives an empty message.
    // A stack buffer is enough, because the text becomes a managed string before the throw unwinds
    // this frame.
    char message[kRaiseMessageBufferSize];
    vsnprintf(message, sizeof(message), format != nullptr ? format : "", arguments);
    RaiseNamed(nameSpace, name, message);
}

void RaiseArgumentNull(const char* parameterName)
{
    Raise(ArgumentNullExceptionNew(parameterName));
}

void RaiseNullReference()
{
    RaiseNamed("System", "NullReferenceException", "Object reference not set to an instance of an object");
}

void RaiseIndexOutOfRange()
{
    RaiseNamed("System", "IndexOutOfRangeException", "Array index is out of range.");
}

void RaiseInvalidCast()
{
    RaiseNamed("System", "InvalidCastException", "Cannot cast from source type to destination type.");
}

void RaiseArrayTypeMismatch()
{
    RaiseNamed("System", "ArrayTypeMismatchException", "Attempted to access an element as a type incompatible with the array.");
}

void RaiseOverflow()
{
    RaiseNamed("System", "OverflowException", "Arithmetic operation resulted in an overflow.");
}

void RaiseOutOfMemory()
{
    // Making a new exception needs the memory that just ran out.
    ManagedObject* preallocated = PreallocatedOutOfMemory();
    // Thrown directly, without a lookup or a new managed object. The named path below is used only
    // when there is no preallocated exception.
    if (preallocated != nullptr)
        throw RaisedException(preallocated);
    RaiseNamed("System", "OutOfMemoryException", "Insufficient memory to continue the execution of the program.");
}

// Null passes every cast, as in managed code, and must be tested first because the class is read
// from the object.
ManagedObject* CastChecked(ManagedObject* object, const ManagedClass* klass)
{
    if (object != nullptr && !ClassIsAssignableFrom(klass, object->klass))
        RaiseInvalidCast();
    return object;
}

// Same test as CastChecked, but a mismatch gives null. The result alone does not tell a null input
// from an object of another class.
ManagedObject* IsInstance(ManagedObject* object, const ManagedClass* klass)
{
    if (object != nullptr && !ClassIsAssignableFrom(klass, object->klass))
        return nullptr;
    return object;
}

ManagedString* ExceptionGetMessage(const ManagedObject* exception)
{
    const System::Exception* managed = AsException(exception);
    return managed != nullptr ? managed->message : nullptr;
}

// An object that is not a System.Exception is left untouched, without an error.
void ExceptionSetMessage(ManagedObject* exception, ManagedString* message)
{
    if (System::Exception* managed = AsException(exception))
        managed->message = message;
}

ManagedString* ExceptionGetParamName(const ManagedObject* exception)
{
    // Tests for ArgumentException rather than any exception, because only that branch of the
    // hierarchy has the field; on another class the read would hit unrelated memory.
    ManagedClass* argumentClass = ClassOf<System::ArgumentException>();
    if (exception == nullptr || argumentClass == nullptr || !ClassDerivesFrom(exception->klass, argumentClass))
        return nullptr;
    return static_cast<const System::ArgumentException*>(exception)->paramName;
}

void SetUnhandledExceptionReporter(UnhandledExceptionReporter reporter)
{
    // Pairs with the acquire loads below: whatever the installing thread wrote before this store
    // is visible to a thread that then calls the reporter.
    s_Reporter.store(reporter, std::memory_order_release);
}

UnhandledExceptionReporter GetUnhandledExceptionReporter()
{
    // Returns null, not the default function, when nothing is installed; passing that value back
    // to the setter restores the same state.
    return s_Reporter.load(std::memory_order_acquire);
}

void ReportUnhandledExceptionByDefault(ManagedObject* exception, const char* context)
{
    // Does not look at s_Reporter, so an installed reporter can call this without ending up in
    // itself again.
    DefaultReporter(exception, context);
}

void ReportUnhandledException(ManagedObject* exception, const char* context)
{
    // Read once into a local, so the null test and the call use the same value even if another
    // thread changes the reporter in between.
    UnhandledExceptionReporter reporter = s_Reporter.load(std::memory_order_acquire);
    if (reporter == nullptr)
        reporter = &DefaultReporter;
    reporter(exception, context);
}
}
