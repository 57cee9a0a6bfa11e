/*
 * Builds script records for small fixture classes and checks which methods each keeps, which it
 * refuses and what is logged meanwhile, then how records are counted, shared and freed. The
 * building tests are tables: a row names a class, its record is built with one fixed context ID,
 * compared with the row and freed directly, since no map took it. The registration test changes
 * state shared by the whole process and puts it back at its end. The last two tests work through
 * the fixture's scripting manager, so their counts include the reference its map holds.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/Testing/ScriptTestSupport.h"

using namespace scripttest;
using monotest::ScriptingLogRecorder;

namespace
{
class Mono_MonoScriptCache : public ScriptComponentTest {};

// Given to the builds made directly here and expected back in each script error. AcceptStateMethod
// also refuses any other value, so a build that lost its context would fail in both places.
const InstanceID kCacheContext = 77;

// A script error that a build has to log. The line number is compared as strictly as the text, so
// two errors with the same wording but different line numbers are told apart.
struct ExpectedCacheLog
{
    int line;
    std::string text;
};

// Looks at the 29 message slots only, so a method kept for a built-in message does not appear. The
// result is ascending and can be compared with a plain list: a class with just Update and Awake
// gives {0, 3}.
std::vector<int> FilledSlots(const MonoScriptCache& cache)
{
    std::vector<int> slots;
    for (int slot = 0; slot < kScriptMethodSlotCount; ++slot)
    {
        if (cache.GetMethod(slot) != nullptr)
            slots.push_back(slot);
    }
    return slots;
}

// The script errors logged (the deprecation warning of OnLevelWasLoaded is
// checked on its own).
void ExpectCacheLogs(const ScriptingLogRecorder& log, const std::vector<ExpectedCacheLog>& expected, const char* what)
{
    std::vector<ScriptingLogRecorder::Entry> errors;
    for (const ScriptingLogRecorder::Entry& entry : log.Entries())
    {
        // Only an entry whose mode is exactly the warning mode is passed over; an entry with
        // further mode bits still counts as an error.
        if (entry.mode != kLogModeWarning)
            errors.push_back(entry);
    }
    // A different count returns from this helper at once, which keeps the loop below from indexing
    // past the end of the errors. The calling test still goes on, because a fatal assertion leaves
    // only the function it stands in.
    ASSERT_EQ(expected.size(), errors.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const ScriptingLogRecorder::Entry& entry = errors[i];
        EXPECT_EQ(expected[i].text, FullText(entry)) << what;
        EXPECT_EQ(expected[i].line, entry.line) << what;
        EXPECT_EQ("Runtime/Mono/MonoScriptCache", entry.file) << what;
        EXPECT_EQ(kLogModeScriptCompileError | kLogModeLog, entry.mode) << what;
        EXPECT_EQ(kCacheContext, entry.instanceID) << what;
    }
}

// Built-in messages follow the slots in the method array, so the message with index 0 is read at
// 29 + 0 = 29.
int MessageSlot(const char* name)
{
    return kScriptMethodSlotCount + GetMessageHandler().GetMessageIndex(name);
}
}  // namespace

TEST_F(Mono_MonoScriptCache, EachSlotKeepsOrRefusesTheMethodByItsRule)
{
    const struct
    {
        ManagedClass* klass;
        // The slots that must be filled, in ascending order. An empty list beside a log entry
        // means that a method was found but refused; a plain Start shows up twice, as 5 and 11.
        std::vector<int> slots;
        std::vector<ExpectedCacheLog> logs;
    } cases[] = {
        {mr::ClassOf<OrderScript>(), {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 19}, {}},
        {mr::ClassOf<PlainStartScript>(), {5, 6, 11, 12}, {}},
        // Enumerator Start and Main: only the slots that run them as coroutines.
        {mr::ClassOf<CoroutineStartScript>(), {11, 12}, {}},
        {mr::ClassOf<CoroutineUpdateScript>(), {}, {{475, "Script error (CoroutineUpdateScript): Update() can not be a coroutine."}}},
        {mr::ClassOf<ParameterEnableScript>(), {},
         {{465, "Script error (ParameterEnableScript): OnEnable() can not take parameters."}}},
        // Within one class the first method listed under a name is the one.
        {mr::ClassOf<FirstListedScript>(), {}, {{465, "Script error (FirstListedScript): Update() can not take parameters."}}},
        // RenderTexture derives from Texture.
        {mr::ClassOf<TextureImageScript>(), {13}, {}},
        {mr::ClassOf<ThreeImageScript>(), {},
         {{87, "Script error (ThreeImageScript): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be ignored."}}},
        {mr::ClassOf<Texture2DImageScript>(), {},
         {{116, "Script error(Texture2DImageScript): OnRenderImage.\nThe function parameters have to be of type: RenderTexture and "
                "RenderTexture.\nThe function will be ignored."}}},
        {mr::ClassOf<AudioFilterScript>(), {20}, {}},
        // The derived Update wins; the derived static Awake is no message method.
        {mr::ClassOf<DerivedMoverScript>(), {0, 3}, {}},
    };
    // The array has its full length however few methods a usable class defines:
    // CoroutineUpdateScript keeps none in its slots and still gets 29 entries plus one per
    // built-in message.
    const size_t expectedSize = kScriptMethodSlotCount + static_cast<size_t>(GetMessageHandler().GetMessageCount());
    for (const auto& c : cases)
    {
        const char* name = ManagedClassGetName(c.klass);
        // Has to exist before the build, because refusals are logged only while the record is
        // being built. A fresh recorder per row keeps one class's errors out of the next
        // comparison.
        ScriptingLogRecorder log;
        MonoScriptCache* cache = MonoScriptCache::Build(c.klass, kCacheContext);
        ASSERT_NE(nullptr, cache) << name;
        EXPECT_EQ(kScriptTypeMonoBehaviour, cache->scriptType) << name;
        // Build leaves the record with its first reference only, and entering it in a map is left
        // to RetainScriptCache.
        EXPECT_EQ(1, cache->refCount.load()) << name;
        EXPECT_EQ(c.klass, cache->classKey) << name;
        EXPECT_EQ(expectedSize, cache->methods.size()) << name;
        EXPECT_EQ(c.slots, FilledSlots(*cache)) << name;
        ExpectCacheLogs(log, c.logs, name);
        // Slot numbers do not tell which class a method came from, so the declaring class is
        // checked too: Update must be the derived one, while Awake must come from the base, the
        // static one being passed over.
        if (c.klass == mr::ClassOf<DerivedMoverScript>())
        {
            EXPECT_EQ(mr::ClassOf<DerivedMoverScript>(), ManagedMethodGetClass(cache->GetMethod(kSlotUpdate)));
            EXPECT_EQ(mr::ClassOf<BaseMoverScript>(), ManagedMethodGetClass(cache->GetMethod(kSlotAwake)));
        }
        // Nothing retained this record and no map points to it, so it is freed outright instead of
        // through ReleaseScriptCache.
        FreeScriptCache(cache);
    }
}

TEST_F(Mono_MonoScriptCache, TheScriptTypeSaysWhatAClassCanBeUsedAs)
{
    const struct
    {
        ManagedClass* klass;
        int32_t type;
        bool stateMachine;
        bool shared;
    } cases[] = {
        {mr::ClassOf<OrderScript>(), kScriptTypeMonoBehaviour, false, false},
        {mr::ClassOf<SettingsObject>(), kScriptTypeScriptableObject, false, false},
        {mr::ClassOf<StateScript>(), kScriptTypeScriptableObject, true, false},
        {mr::ClassOf<SharedStateScript>(), kScriptTypeScriptableObject, true, true},
        {mr::ClassOf<AbstractScript>(), kScriptTypeClassIsAbstract, false, false},
        {mr::ClassOf<GenericScript>(), kScriptTypeClassIsGeneric, false, false},
        {mr::ClassOf<NotAScript>(), kScriptTypeClassNotDerived, false, false},
        {nullptr, kScriptTypeScriptMissing, false, false},
    };
    // The last row passes a null class: Build still answers a record, which is why the rows are
    // labelled by type here and not by class name.
    for (const auto& c : cases)
    {
        ScriptingLogRecorder log;
        MonoScriptCache* cache = MonoScriptCache::Build(c.klass, kCacheContext);
        ASSERT_NE(nullptr, cache);
        EXPECT_EQ(c.type, cache->scriptType) << c.type;
        EXPECT_EQ(c.klass, cache->klass);
        EXPECT_EQ(c.stateMachine, cache->isStateMachineBehaviour) << c.type;
        EXPECT_EQ(c.shared, cache->sharedBetweenAnimators) << c.type;
        // A class that cannot be used gets an empty method array, so GetMethod answers null for
        // every index and callers need no separate check of the type before asking.
        EXPECT_EQ(IsValidScriptType(c.type), !cache->methods.empty()) << c.type;
        // Being unusable is reported through the script type alone; building such a record logs
        // nothing.
        EXPECT_TRUE(log.Entries().empty());
        FreeScriptCache(cache);
    }

    // Each known type with its exact text. The message for -7 names no class, so the given name
    // does not show in it, and the last row checks what replaces an empty name.
    const struct
    {
        int32_t type;
        const char* name;
        const char* message;
    } messages[] = {
        {0, "Mover", ""},
        {1, "Mover", ""},
        {2, "Mover", ""},
        {-1, "Mover", "The class named 'Mover' is not yet initialized!"},
        {-2, "Mover", "The class named 'Mover' is not derived from MonoBehaviour or ScriptableObject!"},
        {-3, "Mover", "The class named 'Mover' does not exist!"},
        {-4, "Mover", "The class named 'Mover' is abstract. The script class can't be abstract!"},
        {-5, "Mover", "The class named 'Mover' is an interface. The script can't be an interface!"},
        {-6, "Mover", "The class named 'Mover' is generic. Generic MonoBehaviours are not supported!"},
        {-7, "Mover", "The referenced script on this Behaviour is missing!"},
        {-2, "", "The class named 'Unknown' is not derived from MonoBehaviour or ScriptableObject!"},
    };
    for (const auto& m : messages)
    {
        EXPECT_EQ(m.message, GetScriptTypeErrorMessage(m.type, m.name)) << m.type;
        EXPECT_EQ(m.type >= 0 && m.type <= 2, IsValidScriptType(m.type)) << m.type;
    }
    // One past the highest valid type, so the upper bound is checked as well as the negative
    // values above.
    EXPECT_FALSE(IsValidScriptType(3));
}

TEST_F(Mono_MonoScriptCache, BuiltInMessagesAreCheckedAgainstTheirParameterType)
{
    const char* const kWarning =
        "OnLevelWasLoaded was found on LevelLoadedScript\nThis message has been deprecated and will be removed in a later "
        "version of Quarn.\nAdd a delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has "
        "completed";
    const struct
    {
        ManagedClass* klass;
        const char* message;
        // Whether the method stays in the array. A refused one leaves a null entry at its
        // message's place, so sending that message later finds nothing to call.
        bool accepted;
        std::vector<ExpectedCacheLog> logs;
    } cases[] = {
        {mr::ClassOf<ObjectCollisionScript>(), "OnCollisionEnter", true, {}},
        {mr::ClassOf<StringCollisionScript>(), "OnCollisionEnter", false,
         {{242, "Script error: OnCollisionEnter\nThis message parameter has to be of type: \nThe message will be ignored."}}},
        {mr::ClassOf<TwoParameterTriggerScript>(), "OnTriggerEnter", false,
         {{177, "Script error: OnTriggerEnter\nThe message must have 0 or 1 parameters.\nThe message will be ignored."}}},
        {mr::ClassOf<ParameterVisibleScript>(), "OnBecameVisible", false,
         {{190, "Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message will be ignored."}}},
        // A native class's message: the managed class of that class or of a derived one.
        {mr::ClassOf<ParticleGameObjectScript>(), "OnParticleCollision", true, {}},
        {mr::ClassOf<ParticleComponentScript>(), "OnParticleCollision", false,
         {{242, "Script error: OnParticleCollision\nThis message parameter has to be of type: GameObject\nThe message will be ignored."}}},
        // The engine class the message names.
        {mr::ClassOf<ServerScript>(), "OnServerInitialized", true, {}},
        // A value code: the class's type ID must match.
        {mr::ClassOf<PauseIntScript>(), "OnApplicationPause", false,
         {{242, "Script error: OnApplicationPause\nThis message parameter has to be of type: \nThe message will be ignored."}}},
        // Any managed object.
        {mr::ClassOf<MessageScript>(), "OnControllerColliderHit", true, {}},
    };
    for (const auto& c : cases)
    {
        ScriptingLogRecorder log;
        MonoScriptCache* cache = MonoScriptCache::Build(c.klass, kCacheContext);
        ASSERT_NE(nullptr, cache);
        EXPECT_EQ(c.accepted, cache->GetMethod(MessageSlot(c.message)) != nullptr) << ManagedClassGetName(c.klass);
        // Accepted rows have an empty list, so this also checks that keeping a method logs no
        // error.
        ExpectCacheLogs(log, c.logs, ManagedClassGetName(c.klass));
        FreeScriptCache(cache);
    }

    // OnLevelWasLoaded is accepted with a warning of its own.
    ScriptingLogRecorder log;
    // Built apart from the table because ExpectCacheLogs skips plain warnings and would not notice
    // this one missing.
    MonoScriptCache* cache = MonoScriptCache::Build(mr::ClassOf<LevelLoadedScript>(), kCacheContext);
    EXPECT_NE(nullptr, cache->GetMethod(MessageSlot("OnLevelWasLoaded")));
    // Exactly one entry: the warning comes without a script error beside it. Being fatal, the
    // check also protects the reads of entry 0 below.
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(kWarning, FullText(log.Entries()[0]));
    EXPECT_EQ(375, log.Entries()[0].line);
    EXPECT_EQ(kLogModeWarning, log.Entries()[0].mode);
    FreeScriptCache(cache);
}

namespace
{
// The callback type is a plain function pointer that can carry no state, so what it sees is
// gathered in file-level variables.
std::vector<std::string> s_RPCNames;
int s_AnimatorChecks = 0;

// Decides by the context alone, so a filled slot 22 proves both that the checker was asked and
// that the build's context reached it.
ManagedMethod* AcceptStateMethod(ManagedMethod* method, ManagedClass*, InstanceID context)
{
    ++s_AnimatorChecks;
    return context == kCacheContext ? method : nullptr;
}
}  // namespace

TEST_F(Mono_MonoScriptCache, StartUpRegistrationsAddAnimatorSlotsAndSeeRPCMethods)
{
    // These variables outlive a test run, so leftovers from an earlier run in the same process
    // must go first.
    s_RPCNames.clear();
    s_AnimatorChecks = 0;
    SetRPCMethodCallback([](const char* name, ManagedMethod*) { s_RPCNames.push_back(name); });
    RegisterScriptMessageSlot(22, &AcceptStateMethod, "OnStateEnter");
    // Outside the animator's slots nothing changes.
    RegisterScriptMessageSlot(3, &AcceptStateMethod, "OnStateExit");
    // Slot 3 lies below the animator's range of 22 to 28, so the registration above was ignored
    // and the slot keeps its own name.
    EXPECT_STREQ("Awake", GetScriptMethodSlotName(3));
    EXPECT_STREQ("OnStateEnter", GetScriptMethodSlotName(22));

    MonoScriptCache* rpc = MonoScriptCache::Build(mr::ClassOf<RpcScript>(), kCacheContext);
    MonoScriptCache* state = MonoScriptCache::Build(mr::ClassOf<StateEnterScript>(), kCacheContext);
    // Both builds ran with the callback set, yet one name arrived: only methods that carry the RPC
    // attribute are reported.
    EXPECT_EQ((std::vector<std::string>{"Ping"}), s_RPCNames);
    // One check for two builds: the checker runs only for a class that has a method of the
    // registered name.
    EXPECT_EQ(1, s_AnimatorChecks);
    EXPECT_NE(nullptr, state->GetMethod(22));
    FreeScriptCache(rpc);
    FreeScriptCache(state);

    // Both registrations hold for the whole process. Left in place, they would make later builds
    // call into this test's functions; a null name and checker empty the slot again.
    SetRPCMethodCallback(nullptr);
    RegisterScriptMessageSlot(22, nullptr, nullptr);
    EXPECT_EQ(nullptr, GetScriptMethodSlotName(22));
}

TEST_F(Mono_MonoScriptCache, RecordsAreSharedThroughTheMapAndFreedWithTheirLastHolder)
{
    ManagedClass* klass = mr::ClassOf<PlainStartScript>();
    // The counts below hold only if no record of this class is in the map yet.
    EXPECT_EQ(nullptr, m_Manager->FindScriptCache(klass));
    MonoScript* first = MakeScript(klass);
    MonoScriptCache* cache = first->GetScriptCache();
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(cache, m_Manager->FindScriptCache(klass));
    EXPECT_EQ(2, cache->refCount.load());  // the map's and the script's

    MonoScript* second = MakeScript(klass);
    EXPECT_EQ(cache, second->GetScriptCache());
    // The lookup finds the map's record and takes no reference, so it does not show in the count
    // below.
    EXPECT_EQ(cache, GetOrBuildScriptCache(klass, nullptr));
    MonoBehaviour* behaviour = AddScript(*MakeGameObject("S"), klass);
    EXPECT_EQ(cache, behaviour->GetScriptCache());
    // The map, two scripts and one component: 1 + 2 + 1 = 4.
    EXPECT_EQ(4, cache->refCount.load());

    // Two of the four references go, 4 - 2 = 2, and the record stays because the first script
    // still holds it.
    DeleteObject(behaviour);
    DeleteObject(second);
    EXPECT_EQ(2, cache->refCount.load());
    EXPECT_EQ(cache, m_Manager->FindScriptCache(klass));
    // The last holder goes: the map lets go too.
    DeleteObject(first);
    // The record is freed by now and the pointer to it dangles, so only the map may be asked.
    EXPECT_EQ(nullptr, m_Manager->FindScriptCache(klass));
}

TEST_F(Mono_MonoScriptCache, ARecordNoMapTookIsFreedWithItsLastHolder)
{
    // The script manager's heap counts its live blocks: a record built while
    // no scripting manager is registered, or beside the map's own record of
    // its class, goes when its last holder lets go.
    const BaseAllocator* heap = GetMemoryManager().AllocatorForLabel(kMemScriptManager);
    ManagedClass* klass = mr::ClassOf<PlainStartScript>();
    // Puts a record of the class in the map first. Without it, retaining the new record in the
    // second pass would enter that one in the map, and the unowned case would not be reached.
    MonoScript* mapped = MakeScript(klass);
    MonoScriptCache* inMap = mapped->GetScriptCache();
    ASSERT_EQ(inMap, m_Manager->FindScriptCache(klass));
    const int32_t mapCount = inMap->refCount.load();
    // The first pass has no manager registered; the second has one whose map already holds another
    // record of the class.
    for (bool withManager : {false, true})
    {
        SCOPED_TRACE(withManager);
        if (!withManager)
            GetManagerContext().SetManager(ManagerContext::kMonoManager, nullptr);
        const int before = heap->LiveBlockCount();
        MonoScriptCache* record = MonoScriptCache::Build(klass, kCacheContext);
        // The unowned first reference plus two retained ones make 3. The releases go 3 to 2 to 1,
        // and at 1 only the unowned reference is left, so the second release frees the record and
        // its pointer must not be used again.
        RetainScriptCache(record);
        RetainScriptCache(record);
        EXPECT_EQ(3, record->refCount.load());
        ReleaseScriptCache(record);
        ReleaseScriptCache(record);
        EXPECT_EQ(before, heap->LiveBlockCount()) << "the record is freed";
        // Put back before the map is asked and before the next pass. No fatal assertion stands
        // between the removal and this line, so a failed check cannot skip it.
        GetManagerContext().SetManager(ManagerContext::kMonoManager, m_Manager);
        // The map's own record stays as it was.
        EXPECT_EQ(inMap, m_Manager->FindScriptCache(klass));
        EXPECT_EQ(mapCount, inMap->refCount.load());
    }
}
