#include <gtest/gtest.h>

#include "Runtime/Animation/Clips/MuscleClip.h"
#include "Runtime/Core/BaseClasses/BaseClassesTestSupport.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/BehaviourManager.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Player/RegisterAllClasses.h"

using namespace basetest;

namespace
{

// The player's classes, registered and numbered as at engine start, in a
// registry of their own.
class PlayerClasses : public ScopedRegistry
{
public:
    PlayerClasses()
    {
        RegisterAllClasses();
        ClassRegistry::RunRegistrationCallbacks();
    }
};

size_t CountListed(const GameObjectListNode* head)
{
    size_t count = 0;
    for (const GameObjectListNode* node = head->next; node != head; node = node->next)
        ++count;
    return count;
}

class Player_RegisterAllClasses : public ObjectCoreTest
{
};
}  // namespace

TEST_F(Player_RegisterAllClasses, RegistrationsAgreeWithTheClassDescriptions)
{
    PlayerClasses player;
    // Guards the classes whose own registration replaces the description:
    // they must register the same name, base and flags.
    size_t count = 0;
    const PlayerClassInfo* table = GetPlayerClassTable(count);
    for (size_t i = 0; i < count; ++i)
    {
        const PlayerClassInfo& info = table[i];
        SCOPED_TRACE(info.name);
        const ClassRecord* record = ClassRegistry::FindClass(info.classID);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, info.name);
        EXPECT_EQ(record->base != nullptr ? record->base->classID : -1, info.baseClassID);
        EXPECT_EQ(record->isAbstract, info.isAbstract);
        EXPECT_EQ(record->registrationFlag, info.registrationFlag);
        if (record->isAbstract)
        {
            EXPECT_EQ(record->factory, nullptr);
        }
    }
    // Classes registered through their own functions can be made.
    for (int32_t classID : {CLASS_TextAsset, CLASS_MonoManager, CLASS_Mesh, CLASS_MonoBehaviour, CLASS_MonoScript,
                            CLASS_LightmapSettings, CLASS_LightProbes, CLASS_Light, CLASS_GUILayer, CLASS_GUITexture,
                            CLASS_Font, CLASS_RenderSettings, CLASS_Sprite, CLASS_SpriteRenderer, CLASS_AnimationClip,
                            CLASS_Animator, CLASS_CanvasGroup, CLASS_Canvas, CLASS_CanvasRenderer, CLASS_ReflectionProbe})
        EXPECT_NE(ClassRegistry::FindClass(classID)->factory, nullptr) << classID;
}


TEST_F(Player_RegisterAllClasses, RegistrationOrderDoesNotMatter)
{
    ScopedRegistry registry;
    // RectTransform first pulls in its whole base chain.
    ASSERT_NE(RegisterClassFromPlayerTable(CLASS_RectTransform), nullptr);
    for (int32_t id : {CLASS_RectTransform, CLASS_Transform, CLASS_Component, CLASS_EditorExtension, CLASS_Object})
        EXPECT_NE(ClassRegistry::FindClass(id), nullptr) << id;
    EXPECT_EQ(ClassRegistry::GetRegisteredClassCount(), 5u);

    RegisterAllClasses();
    ClassRegistry::RunRegistrationCallbacks();
    EXPECT_EQ(ClassRegistry::GetRegisteredClassCount(), 101u);
    EXPECT_TRUE(ClassRegistry::IsDerivedFrom(CLASS_RectTransform, CLASS_Component));
    EXPECT_TRUE(ClassRegistry::IsDerivedFrom(CLASS_MeshRenderer, CLASS_Renderer));
    EXPECT_EQ(ClassRegistry::GetDerivedRange(CLASS_Object).count, 101);
    // A bundle's stored record can be made by a load: the class is there.
    EXPECT_TRUE(ClassRegistry::IsDerivedFrom(CLASS_AssetBundle, CLASS_NamedObject));
    Object* bundle = ClassRegistry::CreateObject(CLASS_AssetBundle, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetClassID(), CLASS_AssetBundle);
    DeleteObject(bundle);
}


// The class callbacks as the engine start and shutdown run them.
TEST(Player_RegisterAllClasses_Callbacks, EngineStartAndShutdownBringListsManagersAndHandlerUpAndDown)
{
    basetest::EnsureObjectCore();
    ClassRegistryTables* tables = ClassRegistry::CreateTables();
    ClassRegistryTables* previous = ClassRegistry::ExchangeTables(tables);

    RegisterAllClasses();
    ClassRegistry::RunRegistrationCallbacks();
    MessageHandler::Create();
    ClassRegistry::RunPostRegistrationCallbacks();
    EXPECT_NE(GameObject::GetActiveTaggedList(), nullptr);
    EXPECT_NE(GameObject::GetActiveUntaggedList(), nullptr);
    EXPECT_NE(GetBehaviourManagerPtr(), nullptr);
    // The animator class's start-up builds the human muscle and bone names.
    size_t muscleCount = 0;
    EXPECT_NE(motari::animation::GetMuscleNames(muscleCount), nullptr);
    EXPECT_EQ(muscleCount, 92u);
    ClassRegistry::RunAfterGraphicsCallbacks();
    GetMessageHandler().ResolveAll();
    EXPECT_EQ(GetMessageHandler().GetMessageCount(), 71);
    EXPECT_GE(GetMessageHandler().GetClassCount(), CLASS_DirectorPlayer + 1);

    // The real classes are creatable and wired.
    GameObject* go = static_cast<GameObject*>(
        ClassRegistry::CreateObject(CLASS_GameObject, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    Component* component = static_cast<Component*>(
        ClassRegistry::CreateObject(CLASS_Component, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
    ASSERT_NE(go, nullptr);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(ClassRegistry::CreateObject(CLASS_Behaviour, kInstanceIDNone, kMemBaseObject,
                                          ObjectCreationMode::CreateDefault),
              nullptr)
        << "abstract";
    go->AddComponentInternal(component);
    go->SetActive(true);
    EXPECT_EQ(CountListed(GameObject::GetActiveUntaggedList()), 1u);
    DeleteObject(component);
    DeleteObject(go);

    ClassRegistry::RunCleanupCallbacks();
    EXPECT_EQ(GameObject::GetActiveTaggedList(), nullptr);
    EXPECT_EQ(GetBehaviourManagerPtr(), nullptr);
    EXPECT_EQ(GetMessageHandlerPtr(), nullptr);
    EXPECT_EQ(motari::animation::GetMuscleNames(muscleCount), nullptr);

    ClassRegistry::ExchangeTables(previous);
    ClassRegistry::DestroyTables(tables);
}
