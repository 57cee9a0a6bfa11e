/*
 * Turns native error calls into managed exceptions. The raises that take a format for a core
 * library class differ only in namespace and name, and their arguments end up, as a va_list, in
 * mr::RaiseNamedFormatV. RaiseQuarnExceptionV goes its own way: it formats the message here and
 * picks the class anew on each raise, since the assembly list and the class table can change
 * between raises.
 */
#include "Runtime/Mono/ManagedExceptionRaise.h"

#include <cstdio>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedAssemblyImages.h"

namespace
{
// Lets the raises with fixed text use the va_list path; the format is argument 3 and its values
// start at 4.
[[noreturn]] void RaiseNamedFormat(const char* nameSpace, const char* name, const char* format, ...) QUARN_PRINTF_FORMAT(3, 4);
void RaiseNamedFormat(const char* nameSpace, const char* name, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNamedManagedException(nameSpace, name, format, arguments);
}

bool IsExceptionClass(ManagedClass* klass)
{
    // A failed lookup arrives as null and counts as no exception class, so callers need no check
    // of their own.
    return klass != nullptr && mr::ClassDerivesFrom(klass, mr::ClassOf<System::Exception>());
}

ManagedClass* QuarnExceptionClass()
{
    ManagedClass* klass = mr::ImageFindClass(GetManagedAssemblyImage(0), "QuarnEngine", "QuarnException");
    if (!IsExceptionClass(klass))
    {
        // The engine's own exception class as the core class table found it
        // in any listed assembly (only when the table exists: a raise must
        // not build it).
        const CoreManagedClasses* core = GetCoreManagedClassesIfBuilt();
        klass = core != nullptr ? core->quarnException : nullptr;
    }
    // Covers a table that is not built as well as an entry that is null or no exception class.
    if (!IsExceptionClass(klass))
        klass = mr::ClassOf<System::Exception>();
    return klass;
}
}

void RaiseNamedManagedException(const char* nameSpace, const char* name, const char* format, va_list arguments)
{
    mr::RaiseNamedFormatV(nameSpace, name, format, arguments);
}

void RaiseNullReferenceExceptionV(const char* format, va_list arguments)
{
    RaiseNamedManagedException("System", "NullReferenceException", format, arguments);
}

void RaiseArgumentException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNamedManagedException("System", "ArgumentException", format, arguments);
}

void RaiseInvalidOperationException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNamedManagedException("System", "InvalidOperationException", format, arguments);
}

void RaiseInvalidCastException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNamedManagedException("System", "InvalidCastException", format, arguments);
}

void RaiseSecurityException(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RaiseNamedManagedException("System.Security", "SecurityException", format, arguments);
}

void RaiseQuarnExceptionV(const char* format, va_list arguments)
{
    char message[mr::kRaiseMessageBufferSize];
    // vsnprintf cuts the text to the buffer and ends it with a zero, so a 6000-character message
    // keeps 5119; a null format gives an empty message.
    vsnprintf(message, sizeof(message), format != nullptr ? format : "", arguments);
    mr::Raise(mr::ExceptionNew(QuarnExceptionClass(), message));
}

void RaiseArgumentNullException(const char* parameterName)
{
    mr::RaiseArgumentNull(parameterName);
}

void RaiseNullReferenceForMissingObject(const ManagedObject*)
{
    RaiseNamedFormat("System", "NullReferenceException", "%s", "");
}

void RaiseNullPointerReference()
{
    RaiseNamedFormat("System", "NullReferenceException", "%s", "(null)");
}
