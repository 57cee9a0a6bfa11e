/*
 * Turns the rows of QUARN_UI_RECEIVERS into runtime metadata, expanding the list once each for the
 * kind lookup, the assembly registration, the enum's values and the interface descriptions, so a
 * new row reaches all four, though its enumerator and kUIEventKindCount are written by hand in the
 * header.
 */
#include "UI/EventSystem/EventReceivers.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"

namespace QuarnEngine::UI
{
ManagedClass* ReceiverClassOf(UIEventKind kind)
{
    switch (kind)
    {
#define QUARN_UI_RECEIVER_CLASS(Kind, Name, Operation, Record) \
    case UIEventKind::Kind: return mr::ClassOf<Name>();
        QUARN_UI_RECEIVERS(QUARN_UI_RECEIVER_CLASS)
#undef QUARN_UI_RECEIVER_CLASS
    }
    // A number cast to UIEventKind that has no row, such as 17, matches no case and ends here.
    return nullptr;
}

void AddEventReceiverClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<UIEventKind>();
    assembly.Add<EventReceiver>();
#define QUARN_UI_ADD_RECEIVER(Kind, Name, Operation, Record) assembly.Add<Name>();
    QUARN_UI_RECEIVERS(QUARN_UI_ADD_RECEIVER)
#undef QUARN_UI_ADD_RECEIVER
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::UIEventKind)
{
    typedef QuarnEngine::UI::UIEventKind K;
    builder.Name("QuarnEngine.UI", "UIEventKind").Attributes(kTypeAttrPublic | kTypeAttrSealed);
#define QUARN_UI_KIND_VALUE(Kind, Name, Operation, Record) builder.Value(#Kind, K::Kind);
    QUARN_UI_RECEIVERS(QUARN_UI_KIND_VALUE)
#undef QUARN_UI_KIND_VALUE
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::EventReceiver)
{
    builder.Name("QuarnEngine.UI", "EventReceiver").Interface().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
}

// The parameter is Iface, not Name as elsewhere, because the body calls builder.Name and the
// preprocessor would replace that word too. The Drag row gives interface DragReceiver with the
// virtual HandleDrag.
#define QUARN_UI_DEFINE_RECEIVER(Kind, Iface, Operation, Record)                                                      \
    QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::Iface)                                                                 \
    {                                                                                                                 \
        builder.Name("QuarnEngine.UI", #Iface).Interface().Attributes(kTypeAttrPublic | kTypeAttrAbstract);          \
        builder.Virtual(#Operation, &QuarnEngine::UI::Iface##VTable::Operation, kMethodAttrPublic | kMethodAttrAbstract); \
    }
QUARN_UI_RECEIVERS(QUARN_UI_DEFINE_RECEIVER)
#undef QUARN_UI_DEFINE_RECEIVER
