/*
 * Builds, combines, takes apart and compares delegates. A delegate is either single, described by
 * its own target and method fields, or combined, with an invocation list of single parts.
 * Combining and removing first turn both operands into part arrays, then build a result from a new
 * array, so existing delegates are not changed. DelegateCreate binds a method record after
 * checking its signature and target, and DelegateDynamicInvoke goes the other way, from an array
 * of objects to the delegate's Invoke.
 */
#include "Kits/ManagedRuntime/ManagedDelegate.h"

#include <vector>

#include "Kits/ManagedRuntime/ManagedInvoke.h"

namespace mr
{
namespace
{
// Targets are compared by address, not content. Both method fields are needed: a part made from a
// C++ function has no method record, and one made from a record has no method pointer.
bool SamePart(const System::Delegate* a, const System::Delegate* b)
{
    return a->klass == b->klass && a->target == b->target && a->methodPointer == b->methodPointer && a->method == b->method &&
           a->trampoline == b->trampoline;
}

// Returns the delegate's own list, not a copy, so callers must only read it. Null means the
// delegate is single.
ManagedArray* PartsOf(System::Delegate* d)
{
    ManagedClass* multicast = ClassOf<System::MulticastDelegate>();
    // The class is checked before the cast because the invocation list exists only in
    // MulticastDelegate.
    if (multicast != nullptr && ClassDerivesFrom(d->klass, multicast))
        return static_cast<System::MulticastDelegate*>(d)->invocationList;
    return nullptr;
}

// A delegate of the class made of the parts [begin, end) of the list.
// The parts array lives in a managed array throughout, so every part stays
// visible to the collector.
System::Delegate* FromParts(ManagedClass* delegateClass, ManagedArray* parts, int32_t count)
{
    if (count == 0)
        return nullptr;
    // A single remaining part is returned as it is, so no combined delegate with a one-entry list
    // arises here.
    if (count == 1)
        return static_cast<System::Delegate*>(ArrayGetReference(parts, 0));
    System::Delegate* last = static_cast<System::Delegate*>(ArrayGetReference(parts, count - 1));
    System::MulticastDelegate* combined = static_cast<System::MulticastDelegate*>(ObjectNew(delegateClass));
    // The combined delegate repeats the fields of its last part, so DelegateGetMethod on it
    // reports the last method.
    combined->target = last->target;
    combined->methodPointer = last->methodPointer;
    combined->trampoline = last->trampoline;
    combined->method = last->method;
    // The length of the list is taken as the number of parts when invoking, so a longer array must
    // be cut to size. An exact one is adopted without copying, and the caller must not write to it
    // afterwards.
    if (parts->length == count)
        combined->invocationList = parts;
    else
    {
        ManagedArray* exact = ArrayNew(ClassOf<System::Delegate>(), count);
        for (int32_t i = 0; i < count; ++i)
            ArraySetReference(exact, i, ArrayGetReference(parts, i));
        combined->invocationList = exact;
    }
    return combined;
}

// Gives single and combined delegates the same shape for the callers. A single one is wrapped in a
// newly allocated array, so even a comparison may allocate.
ManagedArray* AllParts(System::Delegate* d)
{
    ManagedArray* parts = PartsOf(d);
    if (parts != nullptr)
        return parts;
    ManagedArray* single = ArrayNew(ClassOf<System::Delegate>(), 1);
    ArraySetReference(single, 0, d);
    return single;
}

// Index of the last occurrence of needle's parts, in order, inside the
// haystack's parts; -1 when absent.
int32_t FindLast(ManagedArray* haystack, ManagedArray* needle)
{
    const int32_t h = haystack->length;
    const int32_t n = needle->length;
    // Searching from the end finds the last occurrence first: for A B A B and needle A B, start 2
    // matches at once. A needle longer than the haystack makes start negative, so the loop is
    // skipped.
    for (int32_t start = h - n; start >= 0; --start)
    {
        bool match = true;
        for (int32_t i = 0; i < n && match; ++i)
            match = SamePart(static_cast<System::Delegate*>(ArrayGetReference(haystack, start + i)),
                             static_cast<System::Delegate*>(ArrayGetReference(needle, i)));
        if (match)
            return start;
    }
    return -1;
}

// A value passes where the delegate passes it only when both sides store it
// alike: the same value class (an enum as its underlying type), or
// references of compatible classes.
bool TypeFits(const ManagedType* target, const ManagedType* source)
{
    if (target->byRef != source->byRef)
        return false;
    const ManagedClass* a = target->klass;
    const ManagedClass* b = source->klass;
    if (a == b)
        return true;
    // A value type does not fit a reference type in either direction, since nothing would box it:
    // an int32 cannot be passed to an object parameter. An enum fits its underlying type.
    if (ClassIsValueType(a) || ClassIsValueType(b))
    {
        const ManagedClass* underlyingA = ClassIsEnum(a) ? a->elementClass : a;
        const ManagedClass* underlyingB = ClassIsEnum(b) ? b->elementClass : b;
        return ClassIsValueType(a) && ClassIsValueType(b) && underlyingA == underlyingB;
    }
    return ClassIsAssignableFrom(a, b);
}

// The direction of the check flips between parameters and result. A delegate that passes a string
// can bind a method taking an object, and one that returns an object can bind a method returning a
// string.
bool SignatureFits(const ManagedMethod* invoke, const ManagedMethod* method)
{
    if (invoke->parameterCount != method->parameterCount)
        return false;
    for (uint16_t i = 0; i < invoke->parameterCount; ++i)
    {
        // The method must accept what the delegate passes.
        if (!TypeFits(method->parameterTypes[i], invoke->parameterTypes[i]))
            return false;
    }
    // Void matches only void; a method's result is not silently dropped.
    const bool voidResult = invoke->returnType->kind == kManagedTypeVoid;
    if (voidResult || method->returnType->kind == kManagedTypeVoid)
        return voidResult && method->returnType->kind == kManagedTypeVoid;
    // The delegate's caller must accept what the method returns.
    return TypeFits(invoke->returnType, method->returnType);
}

// Copies the parts outside [start, start + removed), keeping their order: A B C D with start 1 and
// removed 2 gives A D. When nothing is left the result is null.
System::Delegate* RemoveAt(System::Delegate* source, ManagedArray* parts, int32_t start, int32_t removed)
{
    const int32_t remaining = parts->length - removed;
    ManagedArray* kept = ArrayNew(ClassOf<System::Delegate>(), remaining > 0 ? remaining : 0);
    int32_t out = 0;
    for (int32_t i = 0; i < parts->length; ++i)
    {
        if (i < start || i >= start + removed)
            ArraySetReference(kept, out++, ArrayGetReference(parts, i));
    }
    return FromParts(source->klass, kept, remaining);
}
}

// The trampoline decides which fields matter: CallBound and CallStatic use the method pointer,
// CallMethod uses the method record.
System::Delegate* DelegateNewPart(ManagedClass* delegateClass, ManagedObject* target, void* methodPointer, void* trampoline,
                                  ManagedMethod* method)
{
    if (delegateClass == nullptr)
        RaiseArgumentNull("delegateClass");
    System::Delegate* d = static_cast<System::Delegate*>(ObjectNew(delegateClass));
    d->target = target;
    d->methodPointer = methodPointer;
    d->trampoline = trampoline;
    d->method = method;
    return d;
}

System::Delegate* DelegateCreate(ManagedClass* delegateClass, ManagedObject* target, ManagedMethod* method)
{
    if (delegateClass == nullptr)
        RaiseArgumentNull("type");
    if (method == nullptr)
        RaiseArgumentNull("method");
    // Any parameter count is accepted in this lookup, because SignatureFits compares the counts
    // and types afterwards.
    ManagedMethod* invoke = ClassFindMethodFiltered(delegateClass, "Invoke", -1, kMethodFilterThisClassOnly);
    if (invoke == nullptr || !ClassDerivesFrom(delegateClass, ClassOf<System::MulticastDelegate>()))
        RaiseNamed("System", "ArgumentException", "Type must derive from Delegate.");
    if (!SignatureFits(invoke, method))
        RaiseNamed("System", "ArgumentException", "method arguments are incompatible");
    // A static method ignores a given target: it is dropped, so delegates to the same static
    // method compare equal whatever was passed.
    if (MethodIsInstance(method))
    {
        if (target == nullptr)
            RaiseNamed("System", "ArgumentException", "Delegate to an instance method cannot have null 'this'.");
        // The method runs on the target: an object of another class would be
        // read through the wrong layout.
        if (!ClassIsSubclassOf(target->klass, method->klass))
            RaiseNamed("System", "ArgumentException", "Error binding to target method.");
        // The override is chosen once, here, so later calls run the stored record directly.
        method = ObjectGetVirtualMethod(target, method);
    }
    else
        target = nullptr;
    // The typed trampoline through a method record, recorded when the
    // delegate class was registered.
    void* trampoline = nullptr;
    // The nearest class in the parent chain with a trampoline supplies it. Classes without a
    // definition are passed over.
    for (const ManagedClass* c = delegateClass; c != nullptr && trampoline == nullptr; c = c->parent)
        trampoline = c->definition != nullptr ? c->definition->delegateTrampoline : nullptr;
    if (trampoline == nullptr)
        RaiseNamed("System", "ArgumentException", "Type must derive from Delegate.");
    // The method pointer stays null because this trampoline calls through the record's invoker.
    return DelegateNewPart(delegateClass, target, nullptr, trampoline, method);
}

System::Delegate* DelegateCombine(System::Delegate* a, System::Delegate* b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    // The classes must be identical; a derived class is refused too.
    if (a->klass != b->klass)
        RaiseNamed("System", "ArgumentException", "Delegates must be of the same type.");
    // Working on parts keeps lists flat: combining A B with C gives A B C, not a list inside a
    // list.
    ManagedArray* first = AllParts(a);
    ManagedArray* second = AllParts(b);
    const int32_t count = first->length + second->length;
    ManagedArray* parts = ArrayNew(ClassOf<System::Delegate>(), count);
    for (int32_t i = 0; i < first->length; ++i)
        ArraySetReference(parts, i, ArrayGetReference(first, i));
    for (int32_t i = 0; i < second->length; ++i)
        ArraySetReference(parts, first->length + i, ArrayGetReference(second, i));
    return FromParts(a->klass, parts, count);
}

System::Delegate* DelegateRemove(System::Delegate* source, System::Delegate* value)
{
    if (source == nullptr || value == nullptr)
        return source;
    if (source->klass != value->klass)
        RaiseNamed("System", "ArgumentException", "Delegates must be of the same type.");
    ManagedArray* parts = AllParts(source);
    ManagedArray* removed = AllParts(value);
    const int32_t start = FindLast(parts, removed);
    // Returning source itself, not an equal copy, is the signal DelegateRemoveAll relies on to
    // stop.
    if (start < 0)
        return source;
    return RemoveAt(source, parts, start, removed->length);
}

// Each pass searches the shortened list again, so parts brought together by one removal can match
// in the next: A A B B without A B becomes A B, then null. A null source comes back unchanged and
// ends the loop.
System::Delegate* DelegateRemoveAll(System::Delegate* source, System::Delegate* value)
{
    for (;;)
    {
        System::Delegate* next = DelegateRemove(source, value);
        if (next == source)
            return source;
        source = next;
    }
}

bool DelegateEquals(const System::Delegate* a, const System::Delegate* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    ManagedArray* first = AllParts(const_cast<System::Delegate*>(a));
    ManagedArray* second = AllParts(const_cast<System::Delegate*>(b));
    if (first->length != second->length)
        return false;
    // With equal lengths the search can try only start 0, so this compares the lists part by part.
    return FindLast(first, second) == 0;
}

int32_t DelegateGetPartCount(const System::Delegate* d)
{
    if (d == nullptr)
        return 0;
    ManagedArray* parts = PartsOf(const_cast<System::Delegate*>(d));
    return parts != nullptr ? parts->length : 1;
}

System::Delegate* DelegateGetPart(System::Delegate* d, int32_t index)
{
    ManagedArray* parts = PartsOf(d);
    // An index out of range gives null here and below instead of raising.
    if (parts == nullptr)
        return index == 0 ? d : nullptr;
    if (index < 0 || index >= parts->length)
        return nullptr;
    return static_cast<System::Delegate*>(ArrayGetReference(parts, index));
}

ManagedMethod* DelegateGetMethod(const System::Delegate* d)
{
    return d != nullptr ? static_cast<ManagedMethod*>(d->method) : nullptr;
}

ManagedObject* DelegateDynamicInvoke(System::Delegate* d, ManagedArray* arguments)
{
    CheckNull(d);
    ManagedMethod* invoke = ClassFindMethodFiltered(d->klass, "Invoke", -1, kMethodFilterThisClassOnly);
    if (invoke == nullptr)
        RaiseNamed("System", "MissingMethodException", "Delegate has no Invoke method.");
    // A null array counts as no arguments.
    const int count = arguments != nullptr ? arguments->length : 0;
    void* pointers[kInvokeMaxArguments] = {};
    for (int i = 0; i < count && i < kInvokeMaxArguments; ++i)
        pointers[i] = ArrayGetReference(arguments, i);
    return RuntimeInvokeRaising(invoke, d, pointers, count, kInvokeConvertArguments);
}

System::AsyncResult* AsyncResultNew(System::Delegate* d, ManagedObject* state)
{
    System::AsyncResult* result = New<System::AsyncResult>();
    result->asyncDelegate = d;
    result->asyncState = state;
    return result;
}

void AsyncResultComplete(System::AsyncResult* result, System::AsyncCallback* callback)
{
    // The mark is set before the callback runs, so the callback sees a finished record.
    // BeginInvoke has stored the result or exception by then.
    result->completed = Bool::From(true);
    if (callback != nullptr)
        callback->Invoke(reinterpret_cast<System::IAsyncResult*>(result));
}
}

