// Classes of the engine's API assembly whose constructors add nothing to
// their base's.
#include "ScriptingAPI/CoreClasses.h"

#include <gtest/gtest.h>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "ScriptingAPI/Testing/ManagedAPITestSupport.h"

// Each class goes through the same two constructions: once by ObjectNewConstructed, then again by
// invoking .ctor on the finished object. An ASSERT ends the whole test at the first failing class,
// while an EXPECT lets the remaining classes run.
TEST(ManagedAPI_CoreClasses, BitStreamAssemblyIsEditorAssemblyAndCoroutineConstructorsRunOnlyTheirBase)
{
    ASSERT_NE(nullptr, LoadQuarnEngineForTests());
    for (ManagedClass* klass : {mr::ClassOf<QuarnEngine::BitStream>(), mr::ClassOf<QuarnEngine::AssemblyIsEditorAssembly>(),
                                mr::ClassOf<QuarnEngine::Coroutine>()})
    {
        ASSERT_NE(nullptr, klass);
        // The parameterless constructor, listed as the class's own.
        ManagedMethod* constructor = mr::ClassFindMethodFiltered(klass, ".ctor", 0, kMethodFilterThisClassOnly | kMethodFilterRejectStatic);
        ASSERT_NE(nullptr, constructor) << klass->name;
        // The lookup above searches the method list; this checks the pointer cached on the class
        // itself.
        EXPECT_NE(nullptr, klass->constructor) << klass->name;

        // Made with new, and constructed again by name: the fields stay as
        // the allocation left them.
        ManagedObject* object = mr::ObjectNewConstructed(klass);
        ASSERT_NE(nullptr, object);
        ManagedObject* exception = nullptr;
        mr::RuntimeInvoke(constructor, object, nullptr, 0, &exception);
        EXPECT_EQ(nullptr, exception) << klass->name;
        const unsigned char* fields = reinterpret_cast<const unsigned char*>(object) + kManagedObjectHeaderSize;
        // instanceSize counts the object header too, so it is subtracted: a class with no fields
        // of its own or its bases gives zero iterations and passes.
        for (uint32_t i = 0; i < klass->instanceSize - kManagedObjectHeaderSize; ++i)
            EXPECT_EQ(0, fields[i]) << klass->name << " byte " << i;
    }
}

TEST(ManagedAPI_CoreClasses, BehaviourAndComponentConstructorsInitialiseTheObjectClassAndLeaveTheWrapperUnbound)
{
    ASSERT_NE(nullptr, LoadQuarnEngineForTests());
    for (ManagedClass* klass : {mr::ClassOf<QuarnEngine::Component>(), mr::ClassOf<QuarnEngine::Behaviour>()})
    {
        ManagedMethod* constructor = mr::ClassFindMethodFiltered(klass, ".ctor", 0, kMethodFilterThisClassOnly | kMethodFilterRejectStatic);
        ASSERT_NE(nullptr, constructor) << klass->name;
        // ObjectNew is used here, not ObjectNewConstructed, so the explicit invoke below is the
        // constructor run under test.
        ManagedObject* object = mr::ObjectNew(klass);
        ManagedObject* exception = nullptr;
        mr::RuntimeInvoke(constructor, object, nullptr, 0, &exception);
        EXPECT_EQ(nullptr, exception) << klass->name;
        // The state read is that of QuarnEngine::Object, the base, not of klass.
        EXPECT_EQ(kClassInitDone, mr::ClassOf<QuarnEngine::Object>()->initState) << klass->name;
        // A null m_CachedPtr means no native object is attached, which the engine's null rule
        // treats as destroyed.
        EXPECT_EQ(nullptr, static_cast<QuarnEngine::Object*>(object)->m_CachedPtr) << klass->name;
    }
}
