// Managed arrays: allocation, element access and the checks compiled managed
// code makes. ManagedArrayOf<T> is the typed view of a one-dimensional array
// whose elements are T (a primitive, a value type or a pointer to a managed
// class).
#pragma once

#include <cstdint>
#include <type_traits>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedTypes.h"

namespace mr
{
// A new zero-filled one-dimensional array. A negative length raises
// OverflowException; a size the heap cannot give raises OutOfMemoryException.
ManagedArray* ArrayNew(ManagedClass* elementClass, int32_t length);

inline int32_t ArrayLength(const ManagedArray* array) { return array->length; }

// No bounds check: callers check.
inline void* ArrayElementAddress(ManagedArray* array, int32_t index, int32_t elementSize)
{
    return static_cast<char*>(array->Data()) + static_cast<intptr_t>(index) * elementSize;
}
inline ManagedObject* ArrayGetReference(const ManagedArray* array, int32_t index)
{
    return static_cast<ManagedObject* const*>(array->Data())[index];
}
inline void ArraySetReference(ManagedArray* array, int32_t index, ManagedObject* value)
{
    static_cast<ManagedObject**>(array->Data())[index] = value;
}

// Null array: NullReferenceException; index outside [0, length):
// IndexOutOfRangeException.
inline void ArrayCheckIndex(const ManagedArray* array, int32_t index)
{
    if (array == nullptr)
        RaiseNullReference();
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(array->length))
        RaiseIndexOutOfRange();
}

// The checked store of a reference element: null and bounds checks, then the
// array-store check (the value's class must be assignable to the element
// class, else ArrayTypeMismatchException). Null values always store.
void ArrayStoreReferenceChecked(ManagedArray* array, int32_t index, ManagedObject* value);
}

template<class T>
struct ManagedArrayOf : ManagedArray
{
    static constexpr bool kReferenceElements =
        std::is_pointer_v<T> && std::is_base_of_v<ManagedObject, std::remove_cv_t<std::remove_pointer_t<T>>>;

    T* Data() { return static_cast<T*>(ManagedArray::Data()); }
    const T* Data() const { return static_cast<const T*>(ManagedArray::Data()); }

    T Get(int32_t index) const
    {
        mr::ArrayCheckIndex(this, index);
        return Data()[index];
    }

    void Set(int32_t index, T value)
    {
        if constexpr (kReferenceElements)
            mr::ArrayStoreReferenceChecked(this, index, value);
        else
        {
            mr::ArrayCheckIndex(this, index);
            Data()[index] = value;
        }
    }

    // Value elements only: reference stores go through Set for the store check.
    T& operator[](int32_t index) requires(!kReferenceElements)
    {
        mr::ArrayCheckIndex(this, index);
        return Data()[index];
    }
};

namespace mr
{
template<class T>
using Array = ManagedArrayOf<T>;
}
