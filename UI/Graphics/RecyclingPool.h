// Pools that keep the UI layer's steady-state work free of allocation.
//
//   RecyclingPool`1  idle elements on a stack (last given back, first taken
//                    again), with optional take and give callbacks. Take
//                    pops one, or makes a new one (its parameterless
//                    constructor run) when none is idle, counting it in
//                    createdCount; then runs the take callback on it. Give
//                    runs the give callback and pushes the element. Giving
//                    back the element that is on top of the idle stack is
//                    logged as an error and changes nothing, so the element
//                    never reaches two holders (only the top is compared:
//                    a repeated give of an element deeper in the stack is
//                    not noticed). A null element is refused
//                    (ArgumentNullException "element"). Active = created -
//                    idle.
//   ListRecycler`1   one class-wide pool of lists per element type, made by
//                    the class's static constructor on first use and never
//                    torn down; its give callback empties the list, so a
//                    taken list is always empty and keeps its capacity.
//                    Callers give back every list they take, on every path.
//
// C++ templates over managed reference types; every closed instance is
// registered with the UI assembly (AddListRecyclerClasses,
// AddRecyclingPoolClasses). The callbacks are the scripting API's one-argument
// action over object, shared by every element type. Main thread only: the
// pools are not locked.
#pragma once

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/SerializedEvents.h"

namespace QuarnEngine::UI
{
// The pools' callback: one element, as object.
typedef Events::EventActionOf<ManagedObject*> PoolCallback;

namespace detail
{
void ReportSecondGive(ManagedObject* element);
}

template<class T>
struct RecyclingPool : ManagedObject
{
    static constexpr bool kManagedGenericInstance = true;
    static_assert(mr::detail::kIsManagedReference<T> || mr::detail::IsGenericParameter<T>::value,
                  "the pools hold references");

    System::Collections::Generic::List<T>* idle;
    PoolCallback* onTake;
    PoolCallback* onGive;
    int32_t createdCount;

    static RecyclingPool* New(PoolCallback* take, PoolCallback* give)
    {
        RecyclingPool* pool = mr::New<RecyclingPool>();
        pool->Construct(take, give);
        return pool;
    }

    void Construct(PoolCallback* take, PoolCallback* give)
    {
        idle = mr::New<System::Collections::Generic::List<T>>();
        onTake = take;
        onGive = give;
        createdCount = 0;
    }

    T Take()
    {
        T element;
        if (idle->size == 0)
        {
            typedef std::remove_pointer_t<T> U;
            element = static_cast<T>(mr::ObjectNewConstructed(mr::ClassOf<U>()));
            ++createdCount;
        }
        else
        {
            element = idle->items->Data()[idle->size - 1];
            idle->RemoveAt(idle->size - 1);
        }
        if (onTake != nullptr)
            onTake->Invoke(element);
        return element;
    }

    void Give(T element)
    {
        if (element == nullptr)
            mr::RaiseArgumentNull("element");
        if (idle->size > 0 && idle->items->Data()[idle->size - 1] == element)
        {
            detail::ReportSecondGive(element);
            return;
        }
        if (onGive != nullptr)
            onGive->Invoke(element);
        idle->Add(element);
    }

    int32_t GetCreatedCount() const { return createdCount; }
    int32_t GetActiveCount() const { return createdCount - idle->size; }
    int32_t GetIdleCount() const { return idle->size; }
};

template<class T>
struct ListRecycler : ManagedObject
{
    static constexpr bool kManagedGenericInstance = true;

    typedef System::Collections::Generic::List<T> ItemList;
    typedef RecyclingPool<ItemList*> Pool;

    struct Statics
    {
        Pool* pool;
    };

    static void InitStatics() { PoolOf().pool = Pool::New(nullptr, mr::DelegateFromStatic<PoolCallback>(&EmptyList)); }
    static void EmptyList(ManagedObject* list) { static_cast<ItemList*>(mr::CheckNull(list))->Clear(); }

    static ItemList* Take() { return Statics_().pool->Take(); }
    static void Give(ItemList* list) { Statics_().pool->Give(list); }
    static Pool* GetPool() { return Statics_().pool; }

private:
    // The block as it is, while the static constructor fills it.
    static Statics& PoolOf() { return *static_cast<Statics*>(mr::ClassOf<ListRecycler>()->staticData); }
    static Statics& Statics_() { return mr::StaticsOf<ListRecycler, Statics>(); }
};
}  // namespace QuarnEngine::UI

namespace mr
{
template<class T>
struct ManagedTypeInfo<QuarnEngine::UI::RecyclingPool<T>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<QuarnEngine::UI::RecyclingPool<T>>& builder)
    {
        typedef QuarnEngine::UI::RecyclingPool<T> P;
        builder.Name("QuarnEngine.UI", "RecyclingPool`1").Attributes(kTypeAttrPublic);
        if constexpr (detail::IsGenericParameter<T>::value)
            builder.template GenericDefinition<T>();
        else
        {
            builder.Field("idle", &P::idle).Field("onTake", &P::onTake).Field("onGive", &P::onGive);
            builder.Field("createdCount", &P::createdCount);
            builder.Method(".ctor", &P::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
            builder.Method("Take", &P::Take).Method("Give", &P::Give);
            builder.Method("GetCreatedCount", &P::GetCreatedCount).Method("GetActiveCount", &P::GetActiveCount);
            builder.Method("GetIdleCount", &P::GetIdleCount);
            builder.template GenericInstanceOf<QuarnEngine::UI::RecyclingPool<GenericParameter<0>>, T>();
        }
    }
};

template<class T>
struct ManagedTypeInfo<QuarnEngine::UI::ListRecycler<T>>
{
    static inline ManagedClass* klass = nullptr;
    static void Describe(ClassBuilderOf<QuarnEngine::UI::ListRecycler<T>>& builder)
    {
        typedef QuarnEngine::UI::ListRecycler<T> R;
        builder.Name("QuarnEngine.UI", "ListRecycler`1").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
        if constexpr (detail::IsGenericParameter<T>::value)
            builder.template GenericDefinition<T>();
        else
        {
            builder.template Statics<typename R::Statics>();
            builder.StaticField("pool", &R::Statics::pool);
            builder.StaticConstructor(&R::InitStatics);
            builder.Method("Take", &R::Take).Method("Give", &R::Give);
            builder.template GenericInstanceOf<QuarnEngine::UI::ListRecycler<GenericParameter<0>>, T>();
        }
    }
};
}  // namespace mr

namespace QuarnEngine::UI
{
// The open definitions, once, before any instance.
void AddPoolDefinitions(mr::AssemblyBuilder& assembly);
// A pool over T (T a registered reference class), with its idle list.
template<class T>
void AddRecyclingPoolClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<System::Collections::Generic::List<T>>();
    assembly.Add<RecyclingPool<T>>();
}
// The list recycler of element type T with its pool; the list class of T
// itself is registered where T is (the engine's API registers those of its
// value types).
// A list from the recycler for one scope, given back when the scope ends
// (also when a callee raises). C++ callers only.
template<class T>
class ScopedList
{
public:
    ScopedList() : list(ListRecycler<T>::Take()) {}
    ~ScopedList() { ListRecycler<T>::Give(list); }
    ScopedList(const ScopedList&) = delete;
    ScopedList& operator=(const ScopedList&) = delete;

    System::Collections::Generic::List<T>* operator->() const { return list; }
    int32_t Count() const { return list->size; }
    T At(int32_t index) const { return list->items->Data()[index]; }

    System::Collections::Generic::List<T>* list;
};

template<class T>
void AddListRecyclerClasses(mr::AssemblyBuilder& assembly)
{
    AddRecyclingPoolClasses<System::Collections::Generic::List<T>*>(assembly);
    assembly.Add<ListRecycler<T>>();
}
}  // namespace QuarnEngine::UI
