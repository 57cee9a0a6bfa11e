// Change-detecting assignment: a property setter stores its new value
// through PropertyAssign and marks its element dirty only when the value was
// stored. Each operation takes the field and the new value and returns true
// exactly when it stored it.
//
//   AssignColour     no change when all four channels are equal under plain
//                    float equality (a NaN channel never is: always a change)
//   AssignValue      the value's own equality: bool, 16-bit characters,
//                    ints and four-byte enums by value; floats by value with
//                    NaN equal to NaN; Vector2 exact per channel, NaN equal
//                    to NaN; records with an Equals of their own (the UI
//                    controls' colour sets, navigation and sprite states) by
//                    it
//   AssignReference  no change when both are null, or when the current
//                    value is not null and equals the new one by its own
//                    Equals: for engine objects the engine's rule, under
//                    which a destroyed object equals null (it stays in the
//                    field)
//
// Class-wide operations only, no state; the C++ templates are the generic
// methods of the managed class.
#pragma once

#include <type_traits>

#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine::UI
{
namespace detail
{
template<class T>
inline bool ValuesEqual(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, float>)
        return mr::SingleEquals(a, b);
    else if constexpr (std::is_same_v<T, ::Bool>)
        return a.value == b.value;
    else if constexpr (std::is_same_v<T, Vector2>)
        return mr::SingleEquals(a.x, b.x) && mr::SingleEquals(a.y, b.y);
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        return a == b;
    else
        return a.Equals(b);
}
}  // namespace detail

struct PropertyAssign : ManagedObject
{
    static ::Bool AssignColour(Color& field, Color value)
    {
        if (field.r == value.r && field.g == value.g && field.b == value.b && field.a == value.a)
            return ::Bool::From(false);
        field = value;
        return ::Bool::From(true);
    }

    template<class T>
    static ::Bool AssignValue(T& field, T value)
    {
        if (detail::ValuesEqual(field, value))
            return ::Bool::From(false);
        field = value;
        return ::Bool::From(true);
    }

    template<class T>
    static ::Bool AssignReference(T*& field, T* value)
    {
        static_assert(std::is_base_of_v<ManagedObject, T>, "a reference field");
        if (field == nullptr && value == nullptr)
            return ::Bool::From(false);
        if (field != nullptr && mr::ObjectEquals(field, value))
            return ::Bool::From(false);
        field = value;
        return ::Bool::From(true);
    }
};
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::PropertyAssign);

namespace QuarnEngine::UI
{
void AddPropertyAssignClasses(mr::AssemblyBuilder& assembly);
}
