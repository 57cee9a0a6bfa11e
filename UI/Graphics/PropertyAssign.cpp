/*
 * Registers the change-detecting assignment class with the managed runtime and binds AssignColour
 * as its one managed method.
 */
#include "UI/Graphics/PropertyAssign.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

namespace QuarnEngine::UI
{
void AddPropertyAssignClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<PropertyAssign>();
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::PropertyAssign)
{
    typedef QuarnEngine::UI::PropertyAssign A;
    // Abstract and sealed together mark a static class, which is neither instantiated nor derived
    // from.
    builder.Name("QuarnEngine.UI", "PropertyAssign").Attributes(kTypeAttrPublic | kTypeAttrAbstract | kTypeAttrSealed);
    builder.Method("AssignColour", &A::AssignColour);
}
