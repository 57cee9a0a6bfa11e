// The calls script code makes to change and query game objects: adding a
// component by name or by managed type, finding a script component by its
// script, and tag names, with the scripting bridge replaced by a double that
// knows a few managed classes and records raised exceptions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/ComponentRules.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/GameObjectsTestSupport.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"

using namespace gotest;

namespace
{
// Minimal component whose class ID is the template argument, so one template can stand in for an
// engine class without its real implementation.
template<int32_t ID>
class PlainComponent : public ProbedComponent<Component>
{
public:
    PlainComponent(MemoryLabel label, ObjectCreationMode mode) : ProbedComponent<Component>(label, mode) {}
    int32_t GetClassID() const override { return ID; }
};

// Factory handed to the class registry. It takes storage of the component's own size and alignment
// under the given label and constructs the object in place.
template<int32_t ID>
Object* ProducePlain(MemoryLabel label, ObjectCreationMode mode)
{
    return new (QUARN_MALLOC_ALIGNED(label, sizeof(PlainComponent<ID>), alignof(PlainComponent<ID>)))
        PlainComponent<ID>(label, mode);
}

// The registry is given this record's address, so it has static storage and outlives each single
// test.
ClassRecord s_CameraRecord;

// A managed class as the double knows it. A script asset is represented by
// its class's record, a type object and a string by small records of their
// own.
struct FakeScriptClass
{
    const char* name;
    const char* nameSpace;
    // Next class up the inheritance chain; null ends the chain.
    FakeScriptClass* base;
    // Tells whether the class currently has a script asset; the bridge sets it when it creates
    // one.
    bool hasScript;
};

struct FakeType
{
    // May be null, which models a type object that has no class behind it.
    FakeScriptClass* klass;
};

struct FakeString
{
    std::string text;
};

// The handle is just the record's address in another type. Only the bridge below turns it back, so
// native code must treat it as opaque.
ScriptingClassPtr AsScriptClass(FakeScriptClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(klass);
}

FakeScriptClass* AsFakeScriptClass(ScriptingClassPtr klass)
{
    return reinterpret_cast<FakeScriptClass*>(klass);
}

ScriptingObjectPtr AsTypeObject(FakeType* type)
{
    return reinterpret_cast<ScriptingObjectPtr>(type);
}

ScriptingStringPtr AsString(FakeString* string)
{
    return reinterpret_cast<ScriptingStringPtr>(string);
}

// Test double for the scripting side. It answers class and asset queries from the fake records and
// notes down exceptions, bindings and created assets, so that a test can check what the native
// calls asked for. Since an asset and its class are the same record, converting between them is
// only a cast.
class ScriptCallsBridge : public ExecutionOrderBridge
{
public:
    // Exceptions the native calls left pending, as "kind: message".
    std::vector<std::string> raised;
    // Class bound to each script component, filled by BindScriptComponent.
    std::map<Object*, ScriptingClassPtr> classes;
    // The script argument of each binding in call order, null included.
    std::vector<Object*> boundAssets;
    std::vector<FakeScriptClass*> createdAssets;
    // The assets that can be found by class name; the fixture fills it.
    std::vector<FakeScriptClass*> scripts;
    FakeScriptClass monoBehaviour{"MonoBehaviour", "QuarnEngine", nullptr, false};

    void RaiseNullReferenceException(const char* message) override
    {
        raised.push_back(std::string("NullReferenceException: ") + message);
    }
    void RaiseQuarnException(const char* message) override
    {
        raised.push_back(std::string("QuarnException: ") + message);
    }
    ScriptingObjectPtr GetOrCreateManagedWrapper(Object* object) override
    {
        // The wrapper stands for the object itself.
        return reinterpret_cast<ScriptingObjectPtr>(object);
    }
    ScriptingClassPtr ManagedTypeObjectGetClass(ScriptingObjectPtr typeObject) override
    {
        // Reads through the type object, so callers must have ruled out null before; a null class
        // inside it is passed on as null.
        return AsScriptClass(reinterpret_cast<FakeType*>(typeObject)->klass);
    }
    ScriptingClassPtr GetCoreMonoBehaviourClass() override { return AsScriptClass(&monoBehaviour); }
    Object* FindScriptAssetByClassName(const char* className) override
    {
        for (FakeScriptClass* script : scripts)
        {
            // Compares the bare name exactly and ignores the namespace; the first match in list
            // order wins.
            if (script->hasScript && std::string(script->name) == className)
                return reinterpret_cast<Object*>(script);
        }
        return nullptr;
    }
    ScriptingClassPtr GetScriptAssetClass(Object* scriptAsset) override
    {
        return reinterpret_cast<ScriptingClassPtr>(scriptAsset);
    }
    Object* GetScriptAssetForClass(ScriptingClassPtr klass) override
    {
        // Reads the record, so the class must not be null. A null result tells the caller that an
        // asset has to be created first.
        return AsFakeScriptClass(klass)->hasScript ? reinterpret_cast<Object*>(klass) : nullptr;
    }
    Object* CreateScriptAssetForClass(ScriptingClassPtr klass) override
    {
        // From now on GetScriptAssetForClass finds the asset. The class is not put into scripts,
        // so a lookup by name still misses it.
        AsFakeScriptClass(klass)->hasScript = true;
        createdAssets.push_back(AsFakeScriptClass(klass));
        return reinterpret_cast<Object*>(klass);
    }
    std::string ManagedStringToUTF8(ScriptingStringPtr string) override
    {
        // Dereferences the string, so null has to be handled before the call.
        return reinterpret_cast<FakeString*>(string)->text;
    }

    // The map's index operator adds a null entry for an unknown component, so a component that was
    // never bound yields null.
    ScriptingClassPtr GetScriptComponentClass(Object* component) override { return classes[component]; }
    void BindScriptComponent(Object* component, Object* script, ScriptingClassPtr klass) override
    {
        boundAssets.push_back(script);
        // A given script decides the class, and klass counts only without one. Binding the Mover
        // asset therefore records the Mover class whatever klass holds.
        classes[component] = script != nullptr ? GetScriptAssetClass(script) : klass;
    }
    bool ManagedClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        // Starts at the class itself, so a class counts as its own subclass. For Follower against
        // Mover the first step fails, the second reaches Mover and returns true; the Camera script
        // has no base and ends in false.
        for (FakeScriptClass* c = AsFakeScriptClass(klass); c != nullptr; c = c->base)
        {
            if (c == AsFakeScriptClass(base))
                return true;
        }
        return false;
    }
    const char* ManagedClassGetName(ScriptingClassPtr klass) override { return AsFakeScriptClass(klass)->name; }
    const char* ManagedClassGetNamespace(ScriptingClassPtr klass) override { return AsFakeScriptClass(klass)->nameSpace; }
};

// What the scripting log callback saw: the message (without the trace that
// follows it), its mode and instance ID.
struct LoggedEntry
{
    std::string message;
    int mode;
    int instanceID;
};

// The log callback is a plain function without access to the fixture, so the entries live in a
// static. They survive from test to test and have to be cleared around each one.
std::vector<LoggedEntry>& Logged()
{
    static std::vector<LoggedEntry> entries;
    return entries;
}

void RecordLogged(const char* messageWithTrace, int, const char*, int, int mode, int instanceID, int, int64_t)
{
    std::string message(messageWithTrace);
    // Keeps the text before the first line break. Without a break, find returns npos and substr
    // keeps the whole message.
    message = message.substr(0, message.find('\n'));
    Logged().push_back(LoggedEntry{message, mode, instanceID});
}

// Fixture that adds a Camera class to the registry and swaps in the script bridge and a recording
// log callback for the length of one test.
class Core_ScriptComponentCalls : public GameObjectTest
{
protected:
    void RegisterMoreClasses() override
    {
        ClassRegistry::RegisterClassType(CLASS_Camera, &s_CameraRecord, ClassRegistry::FindClass(CLASS_Component),
                                         "Camera", static_cast<int32_t>(sizeof(PlainComponent<CLASS_Camera>)),
                                         &ProducePlain<CLASS_Camera>, false, false);
    }

    void SetUp() override
    {
        // The base set-up comes first, so that the bridge installed below is the one in force
        // during the test.
        GameObjectTest::SetUp();
        ResetComponentRules();
        // Builds the chain Follower, Mover, MonoBehaviour. The Camera script stays without a base
        // and so does not count as a MonoBehaviour.
        mover.base = &bridge.monoBehaviour;
        follower.base = &mover;
        bridge.scripts = {&mover, &follower, &cameraScript};
        SetScriptingBridge(&bridge);
        m_PreviousLogCallback = GetScriptingLogCallback();
        SetScriptingLogCallback(&RecordLogged);
        Logged().clear();
    }
    void TearDown() override
    {
        SetScriptingLogCallback(m_PreviousLogCallback);
        Logged().clear();
        // The script bridge is a member of this fixture and dies with it, so the base fixture's
        // own bridge goes back in before the base tear-down runs.
        SetScriptingBridge(&m_Bridge);
        GameObjectTest::TearDown();
        ResetComponentRules();
    }

    // Tracks every component of the game object for clean-up.
    void TrackAll(GameObject& go)
    {
        // Walks the whole container instead of taking one returned pointer, so the Transform is
        // covered too and a failed add needs no special case.
        for (const ComponentPair& pair : go.GetComponentContainer())
            Track(pair.component);
    }

    FakeScriptClass mover{"Mover", "", nullptr, true};
    FakeScriptClass follower{"Follower", "", nullptr, true};
    // A script class that happens to share an engine class's name.
    FakeScriptClass cameraScript{"Camera", "", nullptr, true};
    ScriptCallsBridge bridge;

private:
    ScriptingLogCallback m_PreviousLogCallback = nullptr;
};

// Checks the order in which a name is resolved: engine classes first, then script assets, then an
// error text that tells an unknown class from one that is no component.
TEST_F(Core_ScriptComponentCalls, AddingByNameFallsBackToScriptClasses)
{
    GameObject* go = MakeWithTransform("P");
    std::string error;
    // No engine class is called Mover, so the name leads to the script asset and the result is a
    // MonoBehaviour bound to it.
    Component* script = AddComponent(*go, "Mover", &error);
    TrackAll(*go);
    ASSERT_NE(script, nullptr) << error;
    EXPECT_EQ(script->GetClassID(), CLASS_MonoBehaviour);
    EXPECT_EQ(bridge.classes[script], AsScriptClass(&mover));
    // The component is bound to the script asset, not only to its class.
    ASSERT_EQ(bridge.boundAssets.size(), 1u);
    EXPECT_EQ(bridge.boundAssets[0], reinterpret_cast<Object*>(&mover));

    // An engine component class wins over a script of the same name.
    Component* camera = AddComponent(*go, "QuarnEngine.Camera", &error);
    TrackAll(*go);
    ASSERT_NE(camera, nullptr) << error;
    EXPECT_EQ(camera->GetClassID(), CLASS_Camera);

    // Neither the class registry nor the scripts list knows this name.
    EXPECT_EQ(AddComponent(*go, "Nope", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'Nope' doesn't exist!");
    // This class does exist but is not a component, hence the different message.
    EXPECT_EQ(AddComponent(*go, "GameObject", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'GameObject' is not derived from Component.");
}

// Covers both successful paths, a script class and an engine class, and then each refusal with its
// log entry.
TEST_F(Core_ScriptComponentCalls, AddingByManagedTypeReturnsTheWrapper)
{
    LogCapture log;
    GameObject* go = MakeWithTransform("P");
    const InstanceID goID = go->GetInstanceID();

    // A script class without a script asset gets one first.
    FakeScriptClass spawned{"Spawned", "", &bridge.monoBehaviour, false};
    FakeType spawnedType{&spawned};
    ScriptingObjectPtr wrapper = AddComponentForScript(*go, AsTypeObject(&spawnedType));
    TrackAll(*go);
    ASSERT_NE(wrapper, nullptr);
    // Works because the double's wrapper is the component's own address.
    Component* script = reinterpret_cast<Component*>(wrapper);
    EXPECT_EQ(script->GetClassID(), CLASS_MonoBehaviour);
    // Exactly one asset was created, for the class that had hasScript set to false.
    EXPECT_EQ(bridge.createdAssets, (std::vector<FakeScriptClass*>{&spawned}));
    EXPECT_EQ(bridge.classes[script], AsScriptClass(&spawned));

    // The managed class of an engine class is added by the class's name.
    FakeScriptClass cameraClass{"Camera", "QuarnEngine", nullptr, false};
    FakeType cameraType{&cameraClass};
    wrapper = AddComponentForScript(*go, AsTypeObject(&cameraType));
    TrackAll(*go);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(reinterpret_cast<Component*>(wrapper)->GetClassID(), CLASS_Camera);
    // Neither successful add may leave a log entry.
    EXPECT_TRUE(Logged().empty());

    FakeType noClass{nullptr};
    FakeType coreType{&bridge.monoBehaviour};
    FakeScriptClass unknown{"Nothing", "QuarnEngine", nullptr, false};
    FakeType unknownType{&unknown};
    struct Case
    {
        const char* what;
        ScriptingObjectPtr type;
        std::string message;
        int mode;
    };
    // The last case relies on the Camera added above: the same type that worked once is now
    // refused as a duplicate. The modes differ as well: an unusable type warns, MonoBehaviour
    // itself is an error, and a refusal by the rules is a plain log.
    const std::vector<Case> cases = {
        {"null type", nullptr, "AddComponent asking for invalid type", kLogModeWarning},
        {"type without class", AsTypeObject(&noClass), "AddComponent asking for invalid type", kLogModeWarning},
        {"MonoBehaviour itself", AsTypeObject(&coreType),
         "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it "
         "instead.",
         kLogModeError},
        {"not an engine type", AsTypeObject(&unknownType),
         "AddComponent asking for \"Nothing\" which is not a Quarn engine type.", kLogModeWarning},
        {"refused by the rules", AsTypeObject(&cameraType),
         "Can't add component 'Camera' to P because such a component is already added to the game object!",
         kLogModeLog},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Logged().clear();
        // The count is taken anew for each case, to show that a refused add leaves the game object
        // unchanged.
        const size_t before = go->GetComponentCount();
        EXPECT_EQ(AddComponentForScript(*go, c.type), nullptr);
        EXPECT_EQ(go->GetComponentCount(), before);
        // Must be an ASSERT, because the lines below read element 0.
        ASSERT_EQ(Logged().size(), 1u);
        EXPECT_EQ(Logged()[0].message, c.message);
        EXPECT_EQ(Logged()[0].mode, c.mode);
        // The entry carries the game object's instance ID, which ties the message to the object
        // that was to receive the component.
        EXPECT_EQ(Logged()[0].instanceID, goID);
    }
}

TEST_F(Core_ScriptComponentCalls, ScriptComponentsAreFoundByTheirScriptsClass)
{
    GameObject* go = MakeWithTransform("P");
    Component* camera = AddComponent(*go, CLASS_Camera);
    // Follower is added before Mover on purpose: a search for Mover can then tell the first
    // matching component from the exact class match.
    Component* followerScript = AddComponent(*go, CLASS_MonoBehaviour, AsScriptClass(&follower));
    Component* moverScript = AddComponent(*go, CLASS_MonoBehaviour, AsScriptClass(&mover));
    TrackAll(*go);
    ASSERT_NE(followerScript, nullptr);
    ASSERT_NE(moverScript, nullptr);

    EXPECT_EQ(GetComponentForScript(*go, CLASS_Camera, nullptr), camera);
    // The search accepts derived classes, so asking for Component gives the first component, here
    // the Transform.
    EXPECT_EQ(GetComponentForScript(*go, CLASS_Component, nullptr), go->GetTransform());
    // Follower derives from Mover, so it is the first Mover.
    EXPECT_EQ(GetComponentForScript(*go, CLASS_MonoBehaviour, reinterpret_cast<Object*>(&mover)), followerScript);
    // Only the Follower component matches, since Mover is the base and not a subclass.
    EXPECT_EQ(GetComponentForScript(*go, CLASS_MonoBehaviour, reinterpret_cast<Object*>(&follower)), followerScript);
    EXPECT_EQ(GetComponentForScript(*go, CLASS_MonoBehaviour, reinterpret_cast<Object*>(&cameraScript)), nullptr);
    // A MonoBehaviour search without a script finds nothing, although two script components are
    // present.
    EXPECT_EQ(GetComponentForScript(*go, CLASS_MonoBehaviour, nullptr), nullptr);
}

// Both failures return 0, so the raised exceptions are what tells them apart from each other and
// from a valid result.
TEST_F(Core_ScriptComponentCalls, TagNamesResolveOrRaise)
{
    TagManager tags(kMemBaseObject, ObjectCreationMode::CreateDefault);
    tags.Reset();
    Object* previous = GetManagerContext().GetManager(ManagerContext::kTagManager);
    // The manager is a local object put into a global slot, so the previous one must return before
    // the test ends. The checks in between are EXPECTs, which do not leave the function early.
    GetManagerContext().SetManager(ManagerContext::kTagManager, &tags);

    FakeString mainCamera{"MainCamera"};
    FakeString unknown{"Boss"};
    EXPECT_EQ(TagValueForScript(AsString(&mainCamera)), 5);
    EXPECT_TRUE(bridge.raised.empty());

    EXPECT_EQ(TagValueForScript(nullptr), 0);
    EXPECT_EQ(TagValueForScript(AsString(&unknown)), 0);
    // Compares the full list, so the order matters and an additional exception would fail the test
    // too.
    EXPECT_EQ(bridge.raised, (std::vector<std::string>{"NullReferenceException: Tag: tag name is null.",
                                                       "QuarnException: Tag: Boss is not defined."}));

    // Without a tag manager no name is defined.
    GetManagerContext().SetManager(ManagerContext::kTagManager, nullptr);
    // Drops the two earlier entries, so that the comparison below sees only the new one.
    bridge.raised.clear();
    EXPECT_EQ(TagValueForScript(AsString(&mainCamera)), 0);
    EXPECT_EQ(bridge.raised, (std::vector<std::string>{"QuarnException: Tag: MainCamera is not defined."}));

    GetManagerContext().SetManager(ManagerContext::kTagManager, previous);
}

// Uses no fixture, because the state under test is having no bridge at all: each call must return
// null, an empty string or 0 without reaching for one.
TEST(Core_ScriptingBridge, CallsWithoutABridgeDoNothing)
{
    ScriptingBridgeInterface* previous = SetScriptingBridge(nullptr);
    // The free function takes a format and arguments, while the bridge method receives one
    // finished message.
    RaiseNullReferenceException("nothing %d", 1);
    RaiseQuarnException("nothing");
    EXPECT_EQ(ManagedTypeObjectGetClass(nullptr), nullptr);
    EXPECT_EQ(GetCoreMonoBehaviourClass(), nullptr);
    EXPECT_EQ(FindScriptAssetByClassName("Mover"), nullptr);
    EXPECT_EQ(GetOrCreateManagedWrapper(nullptr), nullptr);
    EXPECT_EQ(ManagedStringToUTF8(nullptr), "");
    EXPECT_EQ(TagValueForScript(nullptr), 0);
    // Puts back whatever was installed before, since the bridge is global and later tests would
    // otherwise run without it.
    SetScriptingBridge(previous);
}
}  // namespace
