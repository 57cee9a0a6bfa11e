// Small classes of the scripting API with no engine work behind them in the
// player:
//
//   RectDriveTracker     value record; Add (driver, rect transform, driven
//                        property mask) and Clear do nothing
//   ComponentMenuAttribute (menuPath[, order])
//                        marks a component class with its menu path and
//                        order (0 when not given); no effect at run time
#pragma once

#include <cstdint>

#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
struct RectDriveTracker
{
    uint8_t m_Unused;

    void Add(Object* driver, RectTransform* rectTransform, int32_t drivenProperties);
    void Clear();
};

struct ComponentMenuAttribute : System::Attribute
{
    ManagedString* m_AddComponentMenu;
    int32_t m_Ordering;

    void Construct(ManagedString* menuName);
    void ConstructWithOrder(ManagedString* menuName, int32_t order);
    ManagedString* get_componentMenu() { return m_AddComponentMenu; }
    int32_t get_componentOrder() { return m_Ordering; }
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RectDriveTracker);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ComponentMenuAttribute);

namespace quarnapi
{
void AddSmallRuntimeClasses(mr::AssemblyBuilder& assembly);
}
