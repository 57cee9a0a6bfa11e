// Delegates: a target, a method and a typed trampoline that calls them;
// combined delegates call their parts in the order of combination.
// A delegate class is a C++ struct over DelegateOf<R, A...>:
//
//   struct ScoreChanged : mr::DelegateOf<void, int32_t> {};
//   QUARN_DEFINE_MANAGED_TYPE(ScoreChanged) { mr::DescribeDelegate(builder, "Game", "ScoreChanged"); }
//
//   ScoreChanged* d = mr::DelegateFromFunction<ScoreChanged>(player, &Player::OnScore);
//   d->Invoke(10);
#pragma once

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedInvoker.h"

namespace System
{
struct AsyncCallback;
}

namespace mr
{
// Null operands give the other; both null give null. Operands of different
// delegate classes raise ArgumentException.
System::Delegate* DelegateCombine(System::Delegate* a, System::Delegate* b);
// Removes the last occurrence of value's parts (in order) from source's
// parts; parts match by class, target and method. Nothing left gives null.
System::Delegate* DelegateRemove(System::Delegate* source, System::Delegate* value);
// Removes every occurrence.
System::Delegate* DelegateRemoveAll(System::Delegate* source, System::Delegate* value);
// Same class, target and method (for combined delegates: the same parts).
bool DelegateEquals(const System::Delegate* a, const System::Delegate* b);
int32_t DelegateGetPartCount(const System::Delegate* d);
// The part at index (the delegate itself when it is single).
System::Delegate* DelegateGetPart(System::Delegate* d, int32_t index);
// The method a part was made from; null for one made from a C++ function.
ManagedMethod* DelegateGetMethod(const System::Delegate* d);

// A delegate of the class for a method record. An instance method needs a
// target and is bound to the target's override; a parameter count that does
// not match the delegate's Invoke raises ArgumentException.
System::Delegate* DelegateCreate(ManagedClass* delegateClass, ManagedObject* target, ManagedMethod* method);
// Calls every part through the method records with converted arguments
// (objects), returning the last result boxed.
ManagedObject* DelegateDynamicInvoke(System::Delegate* d, ManagedArray* arguments);

// Internal: a new single delegate of the class.
System::Delegate* DelegateNewPart(ManagedClass* delegateClass, ManagedObject* target, void* methodPointer, void* trampoline,
                                  ManagedMethod* method);
System::AsyncResult* AsyncResultNew(System::Delegate* d, ManagedObject* state);
void AsyncResultComplete(System::AsyncResult* result, System::AsyncCallback* callback);

template<class R, class... A>
struct DelegateOf : System::MulticastDelegate
{
    typedef R (*Trampoline)(System::Delegate* part, A... arguments);
    template<class Target>
    using BoundFunction = R (*)(Target*, A...);
    using StaticFunction = R (*)(A...);

    R Invoke(A... arguments)
    {
        ManagedArray* parts = invocationList;
        if (parts == nullptr)
            return CallPart(this, arguments...);
        const int32_t count = parts->length;
        for (int32_t i = 0; i + 1 < count; ++i)
            CallPart(static_cast<System::Delegate*>(ArrayGetReference(parts, i)), arguments...);
        return CallPart(static_cast<System::Delegate*>(ArrayGetReference(parts, count - 1)), arguments...);
    }

    // Runs the call at once; the result waits in the returned record for EndInvoke.
    System::AsyncResult* BeginInvoke(A... arguments, System::AsyncCallback* callback, ManagedObject* state)
    {
        System::AsyncResult* result = AsyncResultNew(this, state);
        try
        {
            if constexpr (std::is_void_v<R>)
                Invoke(arguments...);
            else
            {
                R value = Invoke(arguments...);
                result->result = detail::BoxResult<R>(value);
            }
        }
        catch (const RaisedException& raised)
        {
            result->exception = raised.Exception();
        }
        AsyncResultComplete(result, callback);
        return result;
    }

    // The result of BeginInvoke; its exception is raised here.
    R EndInvoke(System::AsyncResult* result)
    {
        CheckNull(result);
        if (result->exception != nullptr)
            Raise(result->exception);
        return detail::ResultFrom<R>(result->result);
    }

    static R CallPart(System::Delegate* part, A... arguments)
    {
        return reinterpret_cast<Trampoline>(part->trampoline)(part, arguments...);
    }

    // Trampolines.
    template<class Target>
    static R CallBound(System::Delegate* part, A... arguments)
    {
        typedef R (*Function)(Target*, A...);
        return reinterpret_cast<Function>(part->methodPointer)(static_cast<Target*>(part->target), arguments...);
    }
    static R CallStatic(System::Delegate* part, A... arguments)
    {
        typedef R (*Function)(A...);
        return reinterpret_cast<Function>(part->methodPointer)(arguments...);
    }
    static R CallMethod(System::Delegate* part, A... arguments)
    {
        ManagedMethod* method = static_cast<ManagedMethod*>(part->method);
        void* pointers[sizeof...(A) + 1] = {detail::ArgumentTo<A>(arguments)..., nullptr};
        void* target = part->target;
        if (target != nullptr && ClassIsValueType(method->klass))
            target = ObjectUnbox(part->target);
        ManagedObject* result = method->invoker(method, target, pointers);
        return detail::ResultFrom<R>(result);
    }
};

// A delegate over a C++ function that takes the target first; the function
// must match the delegate's signature.
template<class D, class Target>
inline D* DelegateFromFunction(Target* target, typename D::template BoundFunction<Target> function)
{
    return static_cast<D*>(DelegateNewPart(ManagedTypeInfo<D>::klass, target, reinterpret_cast<void*>(function),
                                           reinterpret_cast<void*>(&D::template CallBound<Target>), nullptr));
}
// A delegate over a static C++ function.
template<class D>
inline D* DelegateFromStatic(typename D::StaticFunction function)
{
    return static_cast<D*>(DelegateNewPart(ManagedTypeInfo<D>::klass, nullptr, reinterpret_cast<void*>(function),
                                           reinterpret_cast<void*>(&D::CallStatic), nullptr));
}
template<class D>
inline D* Combine(D* a, D* b) { return static_cast<D*>(DelegateCombine(a, b)); }
template<class D>
inline D* Remove(D* source, D* value) { return static_cast<D*>(DelegateRemove(source, value)); }

// Registers a delegate class: sealed, derived from System.MulticastDelegate,
// with Invoke, BeginInvoke and EndInvoke.
template<class T>
inline void DescribeDelegate(ClassBuilderOf<T>& builder, const char* nameSpace, const char* name)
{
    builder.Name(nameSpace, name).template Base<System::MulticastDelegate>().Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable);
    builder.DelegateTrampoline(reinterpret_cast<void*>(&T::CallMethod));
    builder.Method("Invoke", &T::Invoke, kMethodAttrPublic | kMethodAttrVirtual);
    builder.Method("BeginInvoke", &T::BeginInvoke, kMethodAttrPublic | kMethodAttrVirtual);
    builder.Method("EndInvoke", &T::EndInvoke, kMethodAttrPublic | kMethodAttrVirtual);
}
}

namespace System
{
struct AsyncCallback : mr::DelegateOf<void, IAsyncResult*> {};
}
QUARN_DECLARE_MANAGED_TYPE(System::AsyncCallback);
