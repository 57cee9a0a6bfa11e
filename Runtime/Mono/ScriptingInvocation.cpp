#include "Runtime/Mono/ScriptingInvocation.h"

#include <cstring>

#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedMethodLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs()
    : method(nullptr), target(nullptr), contextInstanceID(0), logException(true), exception(nullptr)
{
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(ManagedMethod* method_) : ScriptingInvocationNoArgs()
{
    method = method_;
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(ManagedObject* target_, ManagedMethod* method_) : ScriptingInvocationNoArgs()
{
    target = target_;
    method = method_;
}

ManagedObject* ScriptingInvocationNoArgs::Finish(ManagedObject* result, ManagedObject* raised)
{
    if (raised == nullptr)
        return result;
    exception = raised;
    if (logException)
        LogManagedException(raised, contextInstanceID);
    return nullptr;
}

ManagedObject* ScriptingInvocationNoArgs::Invoke(ManagedObject** exceptionOut)
{
    ManagedObject* local = nullptr;
    ManagedObject** out = exceptionOut != nullptr ? exceptionOut : &local;
    *out = nullptr;
    ManagedObject* result = ManagedRuntimeInvokeNoArgs(method, target, out);
    return Finish(result, *out);
}

bool ScriptingInvocationNoArgs::Check()
{
    return true;
}

ScriptingInvocation::ScriptingInvocation() : ScriptingInvocationNoArgs()
{
}

ScriptingInvocation::ScriptingInvocation(ManagedMethod* method_) : ScriptingInvocationNoArgs(method_)
{
}

ScriptingInvocation::ScriptingInvocation(ManagedObject* target_, ManagedMethod* method_) : ScriptingInvocationNoArgs(target_, method_)
{
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName)
    : ScriptingInvocationNoArgs(FindManagedMethodByName(assemblyName, nameSpace, className, methodName))
{
}

void ScriptingInvocation::InitByMethodName(ManagedClass* klass, const char* methodName)
{
    method = ManagedClassFindMethodAnyCount(klass, methodName);
}

ManagedObject* ScriptingInvocation::Invoke(ManagedObject** exceptionOut)
{
    return Invoke(exceptionOut, false);
}

ManagedObject* ScriptingInvocation::Invoke(ManagedObject** exceptionOut, bool convert)
{
    ManagedObject* local = nullptr;
    ManagedObject** out = exceptionOut != nullptr ? exceptionOut : &local;
    *out = nullptr;
    ManagedObject* result = ManagedRuntimeInvoke(method, target, arguments.arguments, arguments.count, out,
                                                 convert ? kManagedInvokeConvertArguments : 0);
    return Finish(result, *out);
}

bool ScriptingInvocation::Check()
{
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
    memcpy(&value, ManagedObjectUnbox(result), sizeof(value));
    return value;
}

ManagedObject* InvokeStaticWithObject(ManagedMethod* method, Object* object)
{
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(GetOrCreateManagedWrapper(object));
    ManagedObject* exception = nullptr;
    return invocation.Invoke(&exception);
}
