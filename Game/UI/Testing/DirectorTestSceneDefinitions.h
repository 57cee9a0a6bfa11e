// The definitions of the directors' test scene (DirectorTestScene.h): its
// hub log's listener class, added to the tests' assembly. Included by
// exactly one file per program.
#pragma once

#include "Game/UI/Testing/DirectorTestScene.h"

#include "Game/World/Hero/RegisteredItem.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"

namespace directortest
{
// Derives straight from ManagedObject and has no virtual functions for the hub. It is reached as
// an EventListener only through kHubLogAsListener, which its type definition ties to the class.
struct HubLogListener : ManagedObject
{
    System::Collections::Generic::List<ManagedString*>* types;
};
}  // namespace directortest

QUARN_DECLARE_MANAGED_TYPE(directortest::HubLogListener);

namespace directortest
{
namespace
{
// Builds one text per event: the type, then ":" and the data's text if there is data, then "@" and
// the sender if there is one. Type "T" with data reading "5" and sender "S" gives "T:5@S"; with
// neither it is just "T".
void HubLogHandle(ManagedObject*, GameEvent* event)
{
    std::string line = mr::StringToUtf8(event->GetEventType());
    if (ManagedObject* data = event->GetData())
        line += ":" + mr::StringToUtf8(mr::ObjectToString(data));
    if (ManagedString* sender = event->GetArgument())
        line += "@" + mr::StringToUtf8(sender);
    HubLog().push_back(line);
}

System::Collections::Generic::List<ManagedString*>* HubLogTypes(ManagedObject* self)
{
    return static_cast<HubLogListener*>(self)->types;
}

const EventListenerVTable kHubLogAsListener = {&HubLogHandle, &HubLogTypes};

// Strong GC handles, one per listener added to the hub. They keep the listeners alive and let
// StopHubLog find them again.
std::vector<uint32_t>& HubLogHandles()
{
    static std::vector<uint32_t> handles;
    return handles;
}

void AddDirectorTestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<HubLogListener>();
    assembly.Add<ItemChangeRecorder>();
}
// Runs during static initialisation, so the classes are handed over without a call from the test.
// The comma expression only turns that call into a value a constant can hold.
const bool s_DirectorTestClassesAdded = (gameplaytest::AddGameplayTestClasses(&AddDirectorTestClasses), true);
}  // namespace

void ItemChangeRecorder::RegisteredItemChanged(ManagedObject* item)
{
    // Objects of another class leave no line in the log.
    auto* registered = mr::As<RegisteredItem>(item);
    if (registered == nullptr)
        return;
    HubLog().push_back(mr::StringToUtf8(get_gameObject()->get_name()) + " item " + std::to_string(registered->id) + " state " +
                       std::to_string(registered->state));
}

std::vector<std::string>& HubLog()
{
    static std::vector<std::string> log;
    return log;
}

void StartHubLog(std::initializer_list<const char*> types)
{
    (void)s_DirectorTestClassesAdded;
    // An earlier listener goes first, or each event would be logged twice. Clearing comes after,
    // so the new log starts empty.
    StopHubLog();
    HubLog().clear();
    HubLogListener* listener = mr::New<HubLogListener>();
    listener->types = mr::New<System::Collections::Generic::List<ManagedString*>>();
    for (const char* type : types)
        listener->types->Add(mr::StringFromUtf8(type));
    HubLogHandles().push_back(mr::GCHandleNewStrong(listener));
    EventHub::Instance()->AddListener(reinterpret_cast<EventListener*>(listener));
}

void StopHubLog()
{
    // The log itself is kept, so a test can still read it after stopping. With no handles the loop
    // does nothing, which lets StartHubLog call this every time.
    for (uint32_t handle : HubLogHandles())
    {
        // The listener is read back through its handle, so the removal has to come before the
        // handle is freed.
        EventHub::Instance()->RemoveListener(static_cast<EventListener*>(mr::GCHandleGetTarget(handle)));
        mr::GCHandleFree(handle);
    }
    HubLogHandles().clear();
}
}  // namespace directortest

QUARN_DEFINE_MANAGED_TYPE(directortest::ItemChangeRecorder)
{
    builder.Name("GameWorldTests", "DirectorItemChangeRecorder").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method(kRegisteredItemChanged, &directortest::ItemChangeRecorder::RegisteredItemChanged);
}

QUARN_DEFINE_MANAGED_TYPE(directortest::HubLogListener)
{
    builder.Name("GameWorldTests", "DirectorHubLogListener").Attributes(kTypeAttrPublic);
    builder.Field("types", &directortest::HubLogListener::types);
    // Gives the hub its way to HubLogHandle and HubLogTypes; the cast in StartHubLog relies on it.
    builder.Implements<EventListener>(&directortest::kHubLogAsListener);
}
