/*
 * Looks up methods by name, checks argument counts and turns boxed results into plain values for
 * prepared managed calls. The helpers that call a method go through Invoke, whose Finish step
 * reaches KeepException only when something was raised, so storing and logging happen in one
 * place.
 */
#include "Runtime/Mono/ScriptingInvocation.h"

#include <cstring>

#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedMethodLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"

ManagedObject* ScriptingInvocationNoArgs::KeepException(ManagedObject* raised)
{
    // Stored before the logging test, so a caller that turned logging off can still read it.
    exception = raised;
    if (logException)
        LogManagedException(raised, contextInstanceID);
    return nullptr;
}

bool ScriptingInvocationNoArgs::Check()
{
    return true;
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName)
    : ScriptingInvocationNoArgs(FindManagedMethodByName(assemblyName, nameSpace, className, methodName))
{
}

void ScriptingInvocation::InitByMethodName(ManagedClass* klass, const char* methodName)
{
    method = ManagedClassFindMethodAnyCount(klass, methodName);
}

bool ScriptingInvocation::Check()
{
    // Fewer arguments than parameters fail here just as too many do.
    return ScriptingInvocationNoArgs::Check() && arguments.MatchesParameterCount(method);
}

void ScriptingInvocation::AdjustArgumentCount()
{
    arguments.ClampToParameterCount(method);
}

ManagedObject* ScriptingInvocation::InvokeIfArgumentsMatch()
{
    if (!Check())
        return nullptr;
    ManagedObject* local = nullptr;
    return Invoke(&local);
}

ManagedObject* ScriptingInvocation::InvokeIgnoringException()
{
    ManagedObject* local = nullptr;
    return Invoke(&local);
}

bool ScriptingInvocation::InvokeReturningBool(ManagedObject** exceptionOut, bool convert)
{
    ManagedObject* local = nullptr;
    ManagedObject** out = exceptionOut != nullptr ? exceptionOut : &local;
    ManagedObject* result = Invoke(out, convert);
    // A method without a result, or one returning null, gives no box, so this test must come
    // before the unboxing.
    if (*out != nullptr || result == nullptr)
        return false;
    uint8_t value;
    memcpy(&value, ManagedObjectUnbox(result), sizeof(value));
    return value != 0;
}

int32_t ScriptingInvocation::InvokeReturningInt(ManagedObject** exceptionOut, bool convert)
{
    ManagedObject* local = nullptr;
    ManagedObject** out = exceptionOut != nullptr ? exceptionOut : &local;
    ManagedObject* result = Invoke(out, convert);
    if (*out != nullptr || result == nullptr)
        return 0;
    int32_t value;
    // Copies four bytes without looking at the box's type, so the method must return a 32-bit
    // value.
    memcpy(&value, ManagedObjectUnbox(result), sizeof(value));
    return value;
}

ManagedObject* InvokeStaticWithObject(ManagedMethod* method, Object* object)
{
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(GetOrCreateManagedWrapper(object));
    // The slot stays local: a caller sees null both for a raise and for a null result, though a
    // raise is still logged.
    ManagedObject* exception = nullptr;
    return invocation.Invoke(&exception);
}
