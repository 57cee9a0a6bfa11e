// The component look-up and transform values from a script's side.
//
//   GetComponent<T> through the fast path (one walk of the component list by
//   class ID, the answer written into the caller's slot) against the
//   collecting search behind GetComponent (Type), on a game object whose
//   script component is the match;
//   a transform.position get and set pair through the wrappers against the
//   same two engine calls made directly.
#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/DelayedCallManager.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace
{
// An empty script is enough: it is the match that the look-ups find through its base class
// MonoBehaviour.
struct LookupScript : QuarnEngine::MonoBehaviour {};
}  // namespace
QUARN_DECLARE_MANAGED_TYPE(LookupScript);
QUARN_DEFINE_MANAGED_TYPE(LookupScript)
{
    builder.Name("", "LookupScript").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
}

namespace
{
// Lookups per benchmark iteration. The item counts below multiply by it, so the reported rate is
// per lookup and not per batch.
const int kLookups = 1000;

// Starts the managed runtime and opens both assemblies. The benchmarks call it before building a
// LookupWorld, whose constructor already needs the script class.
bool EnsureLookupRuntime()
{
    // The static initialiser runs once per process and its result is kept, so a failed start is
    // not tried again and the later benchmarks skip as well.
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        // A runtime that is already running is used as it is; only a failed start ends the set-up
        // early.
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        RegisterAllInternalCalls();
        mr::RegisterAssembly("LookupBenchmarks.dll", [](mr::AssemblyBuilder& assembly) { assembly.Add<LookupScript>(); });
        return ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr && ManagedDomainAssemblyOpen("LookupBenchmarks.dll") != nullptr;
    }();
    return ready;
}

// Installed as the print hook while set-up code runs, it drops the message.
int QuietLookupConsole(int, const char*, va_list)
{
    return 0;
}

// The classes, the scripting manager and one active game object "Hero" with
// its transform and a script component.
class LookupWorld
{
public:
    LookupWorld()
    {
        // The world registers its classes in tables of its own. The ones in force before are kept
        // aside and come back in the destructor, so several worlds can follow one another in a
        // process.
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        MonoBehaviour::RegisterClass();
        MonoScript::RegisterClass();
        MonoManager::RegisterClass();
        DelayedCallManager::RegisterClass();
        // Comes after the last RegisterClass call, so that the ranges cover all the classes
        // registered above. A further class belongs before this line.
        ClassRegistry::BuildDerivedRanges();
        GameObject::InitializeClass();
        Behaviour::InitializeClass();
        MessageHandler::Create();
        MonoBehaviour::InitializeClass();
        // Follows MonoBehaviour::InitializeClass, the last of the class initialisations, so the
        // handler resolves with all of them done.
        GetMessageHandler().ResolveAll();

        m_Manager = static_cast<MonoManager*>(Create(CLASS_MonoManager));
        // The names are set before AwakeFromLoad, and LookupBenchmarks.dll must match the name
        // registered in EnsureLookupRuntime.
        m_Manager->GetAssemblyNames() = {"LookupBenchmarks.dll", "QuarnEngine.dll"};
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
        ConsolePrintHook previous = GetConsolePrintHook();
        SetConsolePrintHook(&QuietLookupConsole);
        m_Manager->AwakeFromLoad(kAwakeFromLoadFromFile);
        SetConsolePrintHook(previous);

        m_Hero = static_cast<GameObject*>(Create(CLASS_GameObject));
        m_Hero->Reset();
        m_Hero->SetName("Hero");
        m_Transform = static_cast<Transform*>(Create(CLASS_Transform));
        m_Transform->Reset();
        // The transform is added before the script and so takes index 0, the entry that the
        // transform getter of the bindings returns.
        m_Hero->AddComponentInternal(m_Transform);
        m_Hero->SetActive(true);
        // Whatever the adding rules log is not part of the measurement.
        SetConsolePrintHook(&QuietLookupConsole);
        std::string error;
        // The error text is dropped. A refusal shows only as a null m_Script, which Ready()
        // reports to the benchmarks.
        m_Script = AddComponent(*m_Hero, CLASS_MonoBehaviour, mr::ClassOf<LookupScript>(), &error);
        SetConsolePrintHook(previous);
    }

    ~LookupWorld()
    {
        // The hero goes first, while its classes and the scripting manager are still in place. The
        // class clean-ups then run in the reverse order of their initialisation, and the tables
        // are destroyed only after the previous ones are back in force.
        DestroyObjectWithChecks(m_Hero);
        GetManagerContext().SetManager(ManagerContext::kMonoManager, nullptr);
        DeleteObject(m_Manager);
        MonoBehaviour::CleanupClass();
        Behaviour::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    static Object* Create(int32_t classID)
    {
        return ClassRegistry::CreateObject(classID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    }

    QuarnEngine::GameObject* ManagedHero() { return static_cast<QuarnEngine::GameObject*>(ManagedWrapperForObject(m_Hero)); }
    QuarnEngine::Transform* ManagedTransform()
    {
        return static_cast<QuarnEngine::Transform*>(ManagedWrapperForObject(m_Transform));
    }
    bool Ready() const { return m_Script != nullptr; }
    // More script components after the first; false when one was refused.
    bool AddScripts(int count)
    {
        ConsolePrintHook previous = GetConsolePrintHook();
        SetConsolePrintHook(&QuietLookupConsole);
        bool added = true;
        // Stops at the first refusal, so a false result can leave some of the scripts added.
        for (int i = 0; i < count && added; ++i)
        {
            std::string error;
            added = AddComponent(*m_Hero, CLASS_MonoBehaviour, mr::ClassOf<LookupScript>(), &error) != nullptr;
        }
        SetConsolePrintHook(previous);
        return added;
    }
    Transform& NativeTransform() { return *m_Transform; }

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
    MonoManager* m_Manager = nullptr;
    GameObject* m_Hero = nullptr;
    Transform* m_Transform = nullptr;
    Component* m_Script = nullptr;
};

void BM_GetComponent_FastPath(benchmark::State& state)
{
    if (!EnsureLookupRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    LookupWorld world;
    QuarnEngine::GameObject* hero = world.ManagedHero();
    // One lookup before timing proves that there is a match; otherwise the loop would measure a
    // failing search.
    if (!world.Ready() || hero->GetComponent<QuarnEngine::MonoBehaviour>() == nullptr)
    {
        state.SkipWithError("no script component to find");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
        {
            QuarnEngine::MonoBehaviour* found = hero->GetComponent<QuarnEngine::MonoBehaviour>();
            // Keeps the compiler from dropping a lookup whose result is not used.
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_GetComponent_FastPath);

void BM_GetComponent_CollectingSearch(benchmark::State& state)
{
    if (!EnsureLookupRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    LookupWorld world;
    QuarnEngine::GameObject* hero = world.ManagedHero();
    // The type object is fetched once outside the loop, so the timing holds the search alone.
    System::Type* type = quarnapi::TypeOf<QuarnEngine::MonoBehaviour>();
    if (!world.Ready() || hero->GetComponent(type) == nullptr)
    {
        state.SkipWithError("no script component to find");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
        {
            QuarnEngine::Component* found = hero->GetComponent(type);
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_GetComponent_CollectingSearch);

// The transform and seven script components: eight in all.
constexpr int kExtraScripts = 6;

void BM_GetComponent_FastPathAmongEight(benchmark::State& state)
{
    if (!EnsureLookupRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    LookupWorld world;
    QuarnEngine::GameObject* hero = world.ManagedHero();
    // Order matters here: the six extra scripts are added only to a world that is ready, and the
    // probing lookup runs with all eight components present.
    if (!world.Ready() || !world.AddScripts(kExtraScripts) || hero->GetComponent<QuarnEngine::MonoBehaviour>() == nullptr)
    {
        state.SkipWithError("no script components to find");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
        {
            QuarnEngine::MonoBehaviour* found = hero->GetComponent<QuarnEngine::MonoBehaviour>();
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_GetComponent_FastPathAmongEight);

void BM_GetComponents_FirstOfArrayAmongEight(benchmark::State& state)
{
    if (!EnsureLookupRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    LookupWorld world;
    QuarnEngine::GameObject* hero = world.ManagedHero();
    System::Type* type = quarnapi::TypeOf<QuarnEngine::MonoBehaviour>();
    // Expects 6 + 1 = 7 matches, because the transform is a component but not a MonoBehaviour.
    if (!world.Ready() || !world.AddScripts(kExtraScripts) || hero->GetComponents(type)->length != kExtraScripts + 1)
    {
        state.SkipWithError("no script components to find");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
        {
            // Pays for collecting all seven matches to use just one, in contrast to the fast path
            // on the same eight components.
            QuarnEngine::Component* found = hero->GetComponents(type)->Get(0);
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_GetComponents_FirstOfArrayAmongEight);

void BM_TransformPosition_GetSetThroughWrappers(benchmark::State& state)
{
    if (!EnsureLookupRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    LookupWorld world;
    QuarnEngine::Transform* transform = world.ManagedTransform();
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
        {
            QuarnEngine::Vector3 position = transform->get_position();
            // i & 7 runs through 0 to 7, so consecutive sets write different values. The last of a
            // batch is 999 & 7 = 7 and the next batch begins at 0 again.
            position.x = static_cast<float>(i & 7);
            transform->set_position(position);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_TransformPosition_GetSetThroughWrappers);

void BM_TransformPosition_GetSetEngineDirect(benchmark::State& state)
{
    if (!EnsureLookupRuntime())
    {
        state.SkipWithError("managed runtime did not start");
        return;
    }
    LookupWorld world;
    // Reading the address back through a volatile pointer hides from the compiler which object it
    // is, so the calls are not specialised for the world above.
    Transform* volatile pointer = &world.NativeTransform();
    Transform& transform = *pointer;
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
        {
            // Reads, changes x and writes back exactly as the wrapper benchmark does, so the
            // difference between the two is the cost of the wrappers.
            Vector3f position = transform.GetPosition();
            position.x = static_cast<float>(i & 7);
            transform.SetPositionNotify(position);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_TransformPosition_GetSetEngineDirect);
}  // namespace
