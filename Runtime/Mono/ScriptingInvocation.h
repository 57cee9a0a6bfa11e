// One prepared call from native code into a compiled managed method: the
// method, the object it is called on, up to ten typed arguments and what to
// do with a managed exception that escapes the call. Built on the stack,
// filled and invoked; every engine call into script code goes through one.
//
// A managed exception never propagates into native code: the call yields
// null, the exception lands in the out-slot and in `exception`, and unless
// `logException` was cleared it is logged once with `contextInstanceID`
// (LogManagedException). The invocation does not test `method` for null:
// callers invoke only a method they found. Used on the calling thread; it
// holds no lock.
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ScriptingArgumentList.h"

class Object;
struct ManagedClass;
struct ManagedMethod;
struct ManagedObject;

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() : ScriptingInvocationNoArgs(nullptr, nullptr) {}
    explicit ScriptingInvocationNoArgs(ManagedMethod* method_) : ScriptingInvocationNoArgs(nullptr, method_) {}
    ScriptingInvocationNoArgs(ManagedObject* target_, ManagedMethod* method_)
        : method(method_), target(target_), contextInstanceID(0), logException(true), exception(nullptr)
    {
    }

    // Calls the method without arguments; the exception, when one escapes,
    // goes to the out-slot (cleared first; may be null) and to `exception`.
    virtual ManagedObject* Invoke(ManagedObject** exceptionOut)
    {
        ManagedObject* local = nullptr;
        ManagedObject** out = exceptionOut != nullptr ? exceptionOut : &local;
        ManagedObject* result = ManagedRuntimeInvokeNoArgs(method, target, out);
        return Finish(result, *out);
    }
    // Whether the call may be made: always.
    virtual bool Check();

    ManagedMethod* method;
    // Null for a static method.
    ManagedObject* target;
    InstanceID contextInstanceID;
    bool logException;
    // The exception of the last call that raised.
    ManagedObject* exception;

protected:
    // Steps 3 and 4 of every call: keeps and reports an exception.
    ManagedObject* Finish(ManagedObject* result, ManagedObject* raised)
    {
        if (__builtin_expect(raised == nullptr, 1))
            return result;
        return KeepException(raised);
    }
    // Stores the exception, logs it unless logging is off; null.
    ManagedObject* KeepException(ManagedObject* raised);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation() {}
    explicit ScriptingInvocation(ManagedMethod* method_) : ScriptingInvocationNoArgs(method_) {}
    ScriptingInvocation(ManagedObject* target_, ManagedMethod* method_) : ScriptingInvocationNoArgs(target_, method_) {}
    // The first method of that name (any parameter count) of the class found
    // by namespace and name through the scripting manager's class search, or
    // of its bases; the assembly name is not used. Not found leaves `method`
    // null.
    ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);

    // The method of that name with any parameter count in the class or its bases.
    void InitByMethodName(ManagedClass* klass, const char* methodName);

    // Forwards with convert false.
    ManagedObject* Invoke(ManagedObject** exceptionOut) override { return Invoke(exceptionOut, false); }
    // With convert, the arguments are objects converted to the parameter
    // types and their count must match; every engine path passes false.
    ManagedObject* Invoke(ManagedObject** exceptionOut, bool convert)
    {
        ManagedObject* local = nullptr;
        ManagedObject** out = exceptionOut != nullptr ? exceptionOut : &local;
        ManagedObject* result = ManagedRuntimeInvoke(method, target, arguments.arguments, arguments.count, out,
                                                     convert ? kManagedInvokeConvertArguments : 0);
        return Finish(result, *out);
    }
    // The base check and the argument count equals the parameter count.
    bool Check() override;

    // Drops the arguments the method has no parameters for.
    void AdjustArgumentCount();
    // Runs Invoke only when Check passes; otherwise calls nothing, logs
    // nothing and returns null.
    ManagedObject* InvokeIfArgumentsMatch();
    // Invoke with a local out-slot (`exception` is still set and logged).
    ManagedObject* InvokeIgnoringException();
    // False on an exception, else the first byte of the boxed result.
    bool InvokeReturningBool(ManagedObject** exceptionOut, bool convert = false);
    // 0 on an exception, else the boxed 32-bit result.
    int32_t InvokeReturningInt(ManagedObject** exceptionOut, bool convert = false);

    ScriptingArgumentList arguments;
};

// Calls a static method with one argument, the managed wrapper of the engine
// object (made on demand); the camera call-backs use it.
ManagedObject* InvokeStaticWithObject(ManagedMethod* method, Object* object);
