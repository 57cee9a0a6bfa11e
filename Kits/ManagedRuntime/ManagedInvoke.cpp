/*
 * Runs managed methods through their records and finds the implementation a virtual or interface
 * method has for a given class. RuntimeInvokeRaising checks the method and its target, swaps a
 * method without code for its implementation and ends in the record's invoker;
 * RuntimeInvokeChecked wraps it and turns a raised managed exception into an out-slot value. With
 * kInvokeConvertArguments the call passes through InvokeConverting, which unboxes or widens each
 * argument and writes by-reference results back into the caller's array. Conversion storage lives
 * on the stack of that one call, so pointers into it must not outlive the invoker.
 */
#include "Kits/ManagedRuntime/ManagedInvoke.h"

#include <cstring>
#include <string>

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedRuntimePrivate.h"

namespace mr
{
namespace
{
// The name is copied into a string so that the buffer from TypeGetName can be released here; a
// null name gives an empty string.
std::string FullName(const ManagedClass* klass)
{
    char* name = TypeGetName(&klass->byvalType);
    std::string text(name != nullptr ? name : "");
    MetadataFree(name);
    return text;
}

[[noreturn]] void RaiseCannotConvert(const ManagedClass* from, const ManagedClass* to)
{
    // The temporary strings live until the end of this full expression, so the c_str pointers stay
    // valid while the message is formatted.
    RaiseNamedFormat("System", "ArgumentException", "Object of type '%s' cannot be converted to type '%s'.", FullName(from).c_str(),
                     FullName(to).c_str());
}

// The primitive kind of a value class (an enum by its underlying type).
uint8_t PrimitiveKind(const ManagedClass* klass)
{
    // An enum whose elementClass is null or the enum itself falls through to its own kind.
    if (ClassIsEnum(klass) && klass->elementClass != nullptr && klass->elementClass != klass)
        return klass->elementClass->byvalType.kind;
    return klass->byvalType.kind;
}

// The widening conversions reflection allows between primitive kinds.
bool CanWiden(uint8_t from, uint8_t to)
{
    // Signed kinds never widen to unsigned ones, since a negative value would be lost: I4 to I8
    // passes, I4 to U8 does not. Equal kinds are refused too, apart from U2 to U2, which shares
    // its case with Char; ConvertValue handles identical classes and enums before asking.
    switch (from)
    {
        case kManagedTypeU1:
            return to == kManagedTypeChar || to == kManagedTypeU2 || to == kManagedTypeI2 || to == kManagedTypeU4 || to == kManagedTypeI4 ||
                   to == kManagedTypeU8 || to == kManagedTypeI8 || to == kManagedTypeR4 || to == kManagedTypeR8;
        case kManagedTypeI1:
            return to == kManagedTypeI2 || to == kManagedTypeI4 || to == kManagedTypeI8 || to == kManagedTypeR4 || to == kManagedTypeR8;
        case kManagedTypeI2:
            return to == kManagedTypeI4 || to == kManagedTypeI8 || to == kManagedTypeR4 || to == kManagedTypeR8;
        case kManagedTypeU2:
        case kManagedTypeChar:
            return to == kManagedTypeU2 || to == kManagedTypeU4 || to == kManagedTypeI4 || to == kManagedTypeU8 || to == kManagedTypeI8 ||
                   to == kManagedTypeR4 || to == kManagedTypeR8;
        case kManagedTypeI4:
            return to == kManagedTypeI8 || to == kManagedTypeR4 || to == kManagedTypeR8;
        case kManagedTypeU4:
            return to == kManagedTypeU8 || to == kManagedTypeI8 || to == kManagedTypeR4 || to == kManagedTypeR8;
        case kManagedTypeI8:
        case kManagedTypeU8:
            return to == kManagedTypeR4 || to == kManagedTypeR8;
        case kManagedTypeR4:
            return to == kManagedTypeR8;
        default:
            return false;
    }
}

// Signed kinds are sign-extended and unsigned ones zero-extended: the byte 0xFF reads as -1 for I1
// and as 255 for U1. The default case serves both 64-bit kinds, so a U8 with its top bit set comes
// back negative with its bits unchanged.
int64_t ReadInteger(const void* data, uint8_t kind)
{
    switch (kind)
    {
        case kManagedTypeI1: return *static_cast<const int8_t*>(data);
        case kManagedTypeU1: return *static_cast<const uint8_t*>(data);
        case kManagedTypeI2: return *static_cast<const int16_t*>(data);
        case kManagedTypeU2:
        case kManagedTypeChar: return *static_cast<const uint16_t*>(data);
        case kManagedTypeI4: return *static_cast<const int32_t*>(data);
        case kManagedTypeU4: return *static_cast<const uint32_t*>(data);
        default: return *static_cast<const int64_t*>(data);
    }
}

// Expects a pair that CanWiden accepted; ConvertValue checks this first.
void WriteWidened(const void* source, uint8_t from, uint8_t to, void* out)
{
    double real;
    // U8 needs its own route to a real: through the signed result of ReadInteger, 2^63 would turn
    // into -2^63.
    if (from == kManagedTypeR4)
        real = *static_cast<const float*>(source);
    else if (from == kManagedTypeU8)
        real = static_cast<double>(*static_cast<const uint64_t*>(source));
    else
        real = static_cast<double>(ReadInteger(source, from));
    const int64_t integer = ReadInteger(source, from);
    switch (to)
    {
        case kManagedTypeR4: *static_cast<float*>(out) = static_cast<float>(real); break;
        case kManagedTypeR8: *static_cast<double*>(out) = real; break;
        case kManagedTypeChar:
        case kManagedTypeU2: *static_cast<uint16_t*>(out) = static_cast<uint16_t>(integer); break;
        case kManagedTypeI2: *static_cast<int16_t*>(out) = static_cast<int16_t>(integer); break;
        case kManagedTypeI4: *static_cast<int32_t*>(out) = static_cast<int32_t>(integer); break;
        case kManagedTypeU4: *static_cast<uint32_t*>(out) = static_cast<uint32_t>(integer); break;
        default: *static_cast<int64_t*>(out) = integer; break; // 64-bit integers
    }
}

// The data of a boxed argument as a value of the parameter's class.
void* ConvertValue(ManagedObject* boxed, ManagedClass* parameterClass, uint64_t* scratch)
{
    ManagedClass* source = boxed->klass;
    // The result points either into the box itself or into scratch, so it is valid only as long as
    // both are.
    if (source == parameterClass)
        return ObjectUnbox(boxed);
    if (!ClassIsValueType(source))
        RaiseCannotConvert(source, parameterClass);
    const uint8_t from = PrimitiveKind(source);
    const uint8_t to = PrimitiveKind(parameterClass);
    const bool sourceIsEnumOrPrimitive = ClassIsEnum(source) || (source->flags & kClassPrimitive) != 0;
    const bool targetIsEnumOrPrimitive = ClassIsEnum(parameterClass) || (parameterClass->flags & kClassPrimitive) != 0;
    // Other value types, such as structs, pass only on the exact class match above; they have no
    // widening.
    if (!sourceIsEnumOrPrimitive || !targetIsEnumOrPrimitive)
        RaiseCannotConvert(source, parameterClass);
    // An enum and its underlying type pass as each other.
    if (from == to && (ClassIsEnum(source) || ClassIsEnum(parameterClass)))
        return ObjectUnbox(boxed);
    if (!CanWiden(from, to))
        RaiseCannotConvert(source, parameterClass);
    WriteWidened(ObjectUnbox(boxed), from, to, scratch);
    return scratch;
}

bool IsValueParameter(const ManagedClass* klass)
{
    // A generic parameter counts as a reference here, so its argument is passed on as an object
    // and skips the assignability check.
    return ClassIsValueType(klass) && (klass->flags & kClassGenericParameter) == 0;
}

ManagedObject* InvokeConverting(ManagedMethod* method, void* target, void** arguments, int argumentCount)
{
    // Both checks come before the loop, which reads arguments[i] and parameterTypes[i] for the
    // same index.
    if (argumentCount != method->parameterCount || (argumentCount > 0 && arguments == nullptr))
        RaiseNamed("System.Reflection", "TargetParameterCountException", "Parameter count mismatch.");
    // Each parameter has one entry in each array. An entry of converted may point into scratch or
    // referenceSlots, so all three must stay alive until the invoker returns.
    void* converted[kInvokeMaxArguments] = {};
    uint64_t scratch[kInvokeMaxArguments] = {};
    ManagedObject* referenceSlots[kInvokeMaxArguments] = {};
    for (int i = 0; i < argumentCount; ++i)
    {
        const ManagedType* type = method->parameterTypes[i];
        ManagedClass* klass = type->klass;
        ManagedObject* argument = static_cast<ManagedObject*>(arguments[i]);
        if (IsValueParameter(klass))
        {
            if (argument == nullptr)
            {
                // A missing value is the default value.
                ManagedObject* zero = ObjectNew(klass);
                // The caller's entry becomes the very box the method writes through, so the caller
                // finds the written value there after the call.
                if (type->byRef)
                    arguments[i] = zero;
                converted[i] = ObjectUnbox(zero);
                continue;
            }
            // One 64-bit slot per argument is enough, as the widest primitive target takes 8
            // bytes.
            void* data = ConvertValue(argument, klass, &scratch[i]);
            if (type->byRef)
            {
                // A by-reference value gets a box of the parameter's own class, whatever was
                // passed: a boxed Int32 5 given for a by-reference Int64 is replaced in arguments
                // by a boxed Int64 5, and the method writes into that one.
                ManagedObject* copy = ValueBox(klass, data);
                arguments[i] = copy;
                data = ObjectUnbox(copy);
            }
            converted[i] = data;
            continue;
        }
        // Null suits any reference parameter and has no class to test.
        if (argument != nullptr && (klass->flags & kClassGenericParameter) == 0 && !ClassIsAssignableFrom(klass, argument->klass))
            RaiseCannotConvert(argument->klass, klass);
        if (type->byRef)
        {
            // The method receives the address of this slot and may store another object in it; the
            // loop after the call carries that back.
            referenceSlots[i] = argument;
            converted[i] = &referenceSlots[i];
        }
        else
            converted[i] = argument;
    }
    // If the method raises, the write-back below is skipped: by-reference objects keep their old
    // entries, while by-reference values were already replaced before the call.
    ManagedObject* result = method->invoker(method, target, converted);
    for (int i = 0; i < argumentCount; ++i)
    {
        const ManagedType* type = method->parameterTypes[i];
        if (type->byRef && !IsValueParameter(type->klass))
            arguments[i] = referenceSlots[i];
    }
    return result;
}

std::string MethodName(const ManagedMethod* method)
{
    return FullName(method->klass) + ":" + method->name;
}
}

ManagedObject* RuntimeInvokeRaising(ManagedMethod* method, void* target, void** arguments, int argumentCount, int flags)
{
    if (method == nullptr)
        RaiseArgumentNull("method");
    ManagedClass* declaring = method->klass;
    if (method->genericState == kMethodGenericDefinition || (declaring->flags & kClassGenericDefinition) != 0)
        RaiseNamed("System", "InvalidOperationException",
                   "Late bound operations cannot be performed on types or methods for which ContainsGenericParameters is true.");
    if ((method->attributes & kMethodAttrStatic) == 0)
    {
        if (target == nullptr)
            RaiseNamed("System.Reflection", "TargetException", "Non-static method requires a target.");
        // A value type's target is bare data without an object header, so reading a class from it
        // would read the value's own bytes.
        if ((declaring->flags & kClassValueType) == 0)
        {
            // Every call checks its target; the base-class test is two reads.
            ManagedObject* object = static_cast<ManagedObject*>(target);
            const ManagedClass* klass = object->klass;
            // supertypes is indexed by depth: with declaring at depth 1 and the object's class at
            // depth 3, supertypes[1] must be declaring. The depth comparison must come first, as
            // it keeps the index within the object's own chain.
            const bool derives = declaring->depth <= klass->depth && klass->supertypes[declaring->depth] == declaring;
            if (!derives && !ClassIsSubclassOf(klass, declaring))
                RaiseNamed("System.Reflection", "TargetException", "Object does not match target type.");
            // Only a method without code is dispatched here. A virtual method that has code runs
            // as given, even if the object's class overrides it; a caller wanting the override
            // resolves it first with ObjectGetVirtualMethod.
            if (method->entryPoint == nullptr)
            {
                ManagedMethod* implementation = ClassGetVirtualMethod(klass, method);
                // ClassGetVirtualMethod returns its input when it finds nothing, so equality means
                // there is no implementation.
                if (implementation == method || implementation->entryPoint == nullptr)
                    RaiseNamedFormat("System", "MissingMethodException", "Cannot invoke the abstract method '%s'.", MethodName(method).c_str());
                method = implementation;
                // The implementation may belong to a value type that implements the interface; it
                // then needs the data inside the box instead of the object.
                target = ObjectInvokeTarget(method, object);
            }
        }
    }
    else
        ClassEnsureInitialized(declaring);
    // The argument count is checked against the method chosen above, which may be the
    // implementation.
    if ((flags & kInvokeConvertArguments) != 0)
        return InvokeConverting(method, target, arguments, argumentCount);
    // Plain mode reads one argument pointer per parameter: fewer than that
    // would hand the method pointers that are not there. Surplus arguments
    // are not read.
    if (method->parameterCount > 0 && (arguments == nullptr || argumentCount < method->parameterCount))
        RaiseNamed("System.Reflection", "TargetParameterCountException", "Parameter count mismatch.");
    return method->invoker(method, target, arguments);
}

namespace detail
{
ManagedObject* RuntimeInvokeChecked(ManagedMethod* method, void* target, void** arguments, int argumentCount, ManagedObject** exceptionOut,
                                    int flags)
{
    ManagedObject* ignored = nullptr;
    // With no out-slot from the caller the exception goes into a local and is dropped; a null
    // result is then the only trace, and a void method gives null as well.
    ManagedObject** out = exceptionOut != nullptr ? exceptionOut : &ignored;
    *out = nullptr;
    try
    {
        // The checks run inside the try as well, so a refused call is reported like an exception
        // from the method itself. C++ exceptions of other types pass through.
        return RuntimeInvokeRaising(method, target, arguments, argumentCount, flags);
    }
    catch (const RaisedException& raised)
    {
        *out = raised.Exception();
        return nullptr;
    }
}

// Must run inside an active handler, because the bare throw rethrows the current exception and
// would otherwise terminate the program. The out pointer must not be null; the inline
// RuntimeInvoke tests that before its try block.
ManagedObject* StoreRaisedException(ManagedObject** out)
{
    try
    {
        throw;
    }
    catch (const RaisedException& raised)
    {
        *out = raised.Exception();
        return nullptr;
    }
}
}

ManagedMethod* ClassGetVirtualMethod(const ManagedClass* klass, ManagedMethod* method)
{
    // A negative slot means the method has no place in dispatch, so it stands for itself.
    if (klass == nullptr || method == nullptr || (method->attributes & kMethodAttrVirtual) == 0 || method->slot < 0)
        return method;
    if (ClassIsInterface(method->klass))
    {
        // Interface methods are matched by record identity, not by slot. The walk starts at the
        // most derived class, so a class that implements the interface again wins over its base.
        for (const ManagedClass* c = klass; c != nullptr; c = c->parent)
        {
            const ManagedClassMembers* members = c->members;
            for (uint32_t i = 0; members != nullptr && i < members->implementationCount; ++i)
            {
                if (members->implementations[i].interfaceMethod == method)
                    return members->implementations[i].implementation;
            }
        }
        return method;
    }
    // A slot number is compared only within one inheritance line; in an unrelated class the same
    // number would pick an unrelated method.
    if ((method->attributes & kMethodAttrFinal) != 0 || !ClassDerivesFrom(klass, method->klass))
        return method;
    // The nearest override wins: if A declares slot 4, B overrides it and C adds nothing, a lookup
    // for C skips C and returns B's method. The walk stops before the declaring class, whose
    // method is the fallback.
    for (const ManagedClass* c = klass; c != nullptr && c != method->klass; c = c->parent)
    {
        const ManagedClassMembers* members = c->members;
        for (uint32_t i = 0; members != nullptr && i < members->methodCount; ++i)
        {
            ManagedMethod* candidate = members->methods[i];
            if (candidate->slot == method->slot && (candidate->attributes & kMethodAttrVirtual) != 0)
                return candidate;
        }
    }
    return method;
}

const void* ClassGetInterfaceTable(const ManagedClass* klass, const ManagedClass* interfaceClass)
{
    for (const ManagedClass* c = klass; c != nullptr; c = c->parent)
    {
        for (uint32_t i = 0; i < c->interfaceCount; ++i)
        {
            // An interface listed without a table does not end the search; a base class may still
            // supply one.
            if (c->interfaces[i] == interfaceClass && c->interfaceTables != nullptr && c->interfaceTables[i] != nullptr)
                return c->interfaceTables[i];
        }
    }
    return nullptr;
}

const void* InterfaceTableChecked(const ManagedObject* object, const ManagedClass* interfaceClass)
{
    if (object == nullptr)
        RaiseNullReference();
    // The search runs on every call and nothing is cached, so its cost grows with the interfaces
    // and bases passed before the match.
    const void* table = ClassGetInterfaceTable(object->klass, interfaceClass);
    if (table == nullptr)
        RaiseInvalidCast();
    return table;
}
}
