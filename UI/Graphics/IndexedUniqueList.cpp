/*
 * Holds the list's code that does not depend on the item type: error raising, the copy check that
 * runs before CopyTo writes, and registration of the open generic definitions.
 */
#include "UI/Graphics/IndexedUniqueList.h"

namespace QuarnEngine::UI
{
namespace detail
{
void RaiseInsertNotSupported()
{
    mr::RaiseNamed("System", "NotSupportedException", "An indexed unique list has no insertion: items are added at the end.");
}

void RaiseEnumerateNotImplemented()
{
    mr::RaiseNamed("System", "NotImplementedException", "An indexed unique list is walked by index, not enumerated.");
}

// Called by SetAt when the item is mapped at another index; Add relies on the map's own error.
void RaiseDuplicateItem()
{
    mr::RaiseNamed("System", "ArgumentException", "An item with the same key has already been added.");
}

void CheckCopyTarget(const ManagedArray* array, int32_t position, int32_t count)
{
    if (array == nullptr)
        mr::RaiseArgumentNull("array");
    if (position < 0)
        mr::RaiseNamed("System", "ArgumentOutOfRangeException", "The position must not be negative.");
    // Subtracting cannot overflow, as position is not negative here: length 5, position 3, count 3
    // gives 2 < 3 and raises.
    if (array->length - position < count)
        mr::RaiseNamed("System", "ArgumentException", "The array is too short for the items from that position.");
}
}  // namespace detail

void AddIndexedUniqueListDefinitions(mr::AssemblyBuilder& assembly)
{
    // P0 selects the GenericDefinition branch of each Describe; closed instances refer to these
    // types.
    typedef mr::GenericParameter<0> P0;
    assembly.Add<ItemComparison<P0>>();
    assembly.Add<ItemPredicate<P0>>();
    assembly.Add<IndexedUniqueList<P0>>();
}
}  // namespace QuarnEngine::UI
