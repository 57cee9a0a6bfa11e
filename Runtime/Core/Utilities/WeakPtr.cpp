#include "Runtime/Core/Utilities/WeakPtr.h"

// Out of line so the vtable has one home.
WeakPtrSharedData::~WeakPtrSharedData()
{
}
