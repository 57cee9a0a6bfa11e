/*
 * Gives scripts two small managed types, a rect-transform tracker that does nothing and a menu
 * attribute that only stores its arguments. The type definitions bind the C++ members to their
 * managed names, and AddSmallRuntimeClasses puts both types into the assembly.
 */
#include "ScriptingAPI/SmallRuntimeClasses.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

namespace QuarnEngine
{
void RectDriveTracker::Add(Object*, RectTransform*, int32_t)
{
    // The player keeps no record of driven rect transforms.
}

void RectDriveTracker::Clear()
{
}

// Goes through the two-argument form, so both constructors set both fields; order becomes 0.
void ComponentMenuAttribute::Construct(ManagedString* menuName)
{
    ConstructWithOrder(menuName, 0);
}

void ComponentMenuAttribute::ConstructWithOrder(ManagedString* menuName, int32_t order)
{
    // Keeps the pointer itself, so a null name is stored and later returned as null.
    m_AddComponentMenu = menuName;
    m_Ordering = order;
}
}  // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
const uint32_t kSmallClassAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::RectDriveTracker)
{
    builder.Name("QuarnEngine", "RectDriveTracker").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("Add", &RectDriveTracker::Add, kMethodAttrPublic).Method("Clear", &RectDriveTracker::Clear, kMethodAttrPublic);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::ComponentMenuAttribute)
{
    typedef ComponentMenuAttribute A;
    builder.Name("QuarnEngine", "ComponentMenuAttribute").Base<System::Attribute>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("m_AddComponentMenu", &A::m_AddComponentMenu).Field("m_Ordering", &A::m_Ordering);
    // Both overloads share the name .ctor and differ only in their parameters.
    builder.Method(".ctor", &A::Construct, kSmallClassAccessor).Method(".ctor", &A::ConstructWithOrder, kSmallClassAccessor);
    builder.Method("get_componentMenu", &A::get_componentMenu, kSmallClassAccessor);
    builder.Method("get_componentOrder", &A::get_componentOrder, kSmallClassAccessor);
}

namespace quarnapi
{
void AddSmallRuntimeClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RectDriveTracker>();
    assembly.Add<ComponentMenuAttribute>();
}
}
