// The internal-call frame's rules, one case per rule: resolution by the
// signature name, the missing-method refusal, and how native bodies take
// their arguments and give their results.
#include "Runtime/ScriptingAPI/BindingSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingHandleCalls.h"
#include "Runtime/ScriptingAPI/ObjectBindings.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "ScriptingAPI/InternalCall.h"

namespace
{
// The bodies here are told apart by their results alone: 21 gives 42 from this one, and the
// functions below return 1, 2 and 7.
int32_t Twice(int32_t value)
{
    return value * 2;
}
int32_t First()
{
    return 1;
}
int32_t Second()
{
    return 2;
}
int32_t Late()
{
    return 7;
}

// The call type shared by the cases without parameters; the wrapper takes it as a template
// argument beside the signature text.
typedef int32_t IntCall();

class ScriptingAPI_Frame : public apitest::ScriptingAPITest
{
protected:
    // Scans the live objects anew on each call, so two calls around a refused operation show
    // whether it left a game object behind.
    static size_t GameObjectCount()
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfClass(CLASS_GameObject, objects, false);
        return objects.size();
    }
};
}  // namespace

TEST_F(ScriptingAPI_Frame, EdgeCasesOfTheFrame)
{
    // Hero's position differs from Parent's on each axis, so a copy's place shows which of the two
    // it was computed from.
    Transform* heroTransform = MakeNode("Hero");
    heroTransform->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    GameObject* hero = &heroTransform->GetGameObject();
    Transform* parent = MakeNode("Parent");
    parent->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Transform* doomed = MakeNode("Doomed");
    // The wrappers of Doomed's game object and transform are taken while both still live.
    // Destroying the game object afterwards leaves managed objects without a native side, which is
    // the input the "destroyed" cases need.
    ManagedObject* heroWrapper = WrapperOf(hero);
    ManagedObject* destroyed = WrapperOf(&doomed->GetGameObject());
    ManagedObject* destroyedParent = WrapperOf(doomed);
    DestroyObjectWithChecks(&doomed->GetGameObject());
    // Made on the managed side with no native operation given to it, so it serves as the object
    // whose handle is missing.
    ManagedObject* handle = apitest::KeepForProcess(mr::New<QuarnEngine::AsyncOperation>());

    // One row of the table. The message is looked at only when exceptionClass is set, so the rows
    // that raise nothing leave both null.
    struct Case
    {
        const char* rule;
        std::function<void()> call;
        // Null: the call raises nothing.
        const char* exceptionClass;
        const char* message;
    };
    // The rows run in this order and share the hero, the wrappers and the call registry. A row
    // that renames the hero or makes copies therefore undoes that itself, and each registration
    // uses a name of its own.
    const std::vector<Case> cases = {
        {"a signature that differs from the registration only in its parameter list resolves through the cut name",
         [] {
             mr::RegisterInternalCall("Tests.Frame::Twice", reinterpret_cast<const void*>(&Twice));
             typedef int32_t TwiceCall(int32_t);
             // The registration ends at "Twice" while the wrapper asks with "(System.Int32)"
             // appended; 21 doubled to 42 shows that the right body was reached.
             EXPECT_EQ(42, (quarnapi::InternalCall<"Tests.Frame::Twice(System.Int32)", TwiceCall>()(21)));
             // The slot follows the registry: a function registered over the
             // name for a while reaches the wrapper, and the earlier one after.
             {
                 // The wrapper has already resolved to Twice by now. 4 + 1 = 5 inside the block
                 // and 4 * 2 = 8 after it show that an earlier resolution does not pin the
                 // function.
                 mr::ScopedInternalCall standIn("Tests.Frame::Twice", +[](int32_t value) -> int32_t { return value + 1; });
                 EXPECT_EQ(5, (quarnapi::InternalCall<"Tests.Frame::Twice(System.Int32)", TwiceCall>()(4)));
             }
             EXPECT_EQ(8, (quarnapi::InternalCall<"Tests.Frame::Twice(System.Int32)", TwiceCall>()(4)));
         },
         nullptr, nullptr},
        {"registering the same name twice leaves the second function in force",
         [] {
             mr::RegisterInternalCall("Tests.Frame::Which", reinterpret_cast<const void*>(&First));
             // First would give 1 and Second gives 2, so the result names the registration that
             // holds.
             mr::RegisterInternalCall("Tests.Frame::Which", reinterpret_cast<const void*>(&Second));
             EXPECT_EQ(2, (quarnapi::InternalCall<"Tests.Frame::Which()", IntCall>()()));
         },
         nullptr, nullptr},
        {"a name never registered raises MissingMethodException whose message is the signature",
         [] { quarnapi::InternalCall<"Tests.Frame::NeverRegistered()", IntCall>()(); }, "MissingMethodException",
         "Tests.Frame::NeverRegistered()"},
        {"... and raises it again on the next call",
         [] { quarnapi::InternalCall<"Tests.Frame::NeverRegistered()", IntCall>()(); }, "MissingMethodException",
         "Tests.Frame::NeverRegistered()"},
        {"a failed resolution leaves the slot empty: a function registered later is found",
         [] {
             // The inner RaisedBy takes the expected exception, so the row itself ends without
             // one. The call has to come before the registration, or there would be no failed
             // resolution to recover from.
             EXPECT_NE(nullptr, apitest::RaisedBy([] { quarnapi::InternalCall<"Tests.Frame::Late()", IntCall>()(); }));
             mr::RegisterInternalCall("Tests.Frame::Late", reinterpret_cast<const void*>(&Late));
             EXPECT_EQ(7, (quarnapi::InternalCall<"Tests.Frame::Late()", IntCall>()()));
         },
         nullptr, nullptr},
        {"a null required object raises NullReferenceException with an empty message",
         [] { ObjectSetName(nullptr, mr::StringFromUtf8("x")); }, "NullReferenceException", ""},
        {"a destroyed required object raises the same", [&] { ObjectSetName(destroyed, mr::StringFromUtf8("x")); },
         "NullReferenceException", ""},
        {"a destroyed required argument changes nothing",
         [&] {
             // Counted before the refused clone, because a copy made before the parent is checked
             // would otherwise stay unnoticed.
             const size_t before = GameObjectCount();
             // The exception is caught here so that the count and the name can be compared after
             // it.
             EXPECT_NE(nullptr, apitest::RaisedBy([&] { ObjectInternalCloneSingleWithParent(heroWrapper, destroyedParent, Bool::From(true)); }));
             EXPECT_EQ(before, GameObjectCount());
             EXPECT_STREQ("Hero", hero->GetName());
             // The same call again, this time uncaught, so that the loop below can check its class
             // and message.
             ObjectInternalCloneSingleWithParent(heroWrapper, destroyedParent, Bool::From(true));
         },
         "NullReferenceException", ""},
        {"a missing handle raises NullReferenceException \"GetRef\"", [&] { AsyncOperationInternalDestroy(handle); },
         "NullReferenceException", "GetRef"},
        {"a required null Type raises NullReferenceException \"(null)\"", [] { RequireTypeClass(nullptr); }, "NullReferenceException",
         "(null)"},
        {"a null string reaches the body as the empty string",
         [&] {
             EXPECT_TRUE(IsNullManagedString(nullptr));
             EXPECT_EQ("", StringArgument(nullptr));
             ObjectSetName(heroWrapper, nullptr);
             EXPECT_STREQ("", hero->GetName());
             // Puts the name back, so that the row leaves the shared hero as it found it.
             ObjectSetName(heroWrapper, mr::StringFromUtf8("Hero"));
         },
         nullptr, nullptr},
        {"a bool argument counts as true for any non-zero byte; bool results are 0 or 1",
         [&] {
             // A byte of 2 tells a test for non-zero from a comparison with 1, which would take it
             // for false.
             EXPECT_TRUE(BoolArgument(Bool{2}));
             EXPECT_FALSE(BoolArgument(Bool{0}));
             EXPECT_EQ(1, BoolResult(true).value);
             EXPECT_EQ(1, ObjectDoesObjectWithInstanceIDExist(hero->GetInstanceID()).value);
             // keepWorldPose given as 2 keeps the world pose.
             ManagedObject* child = ObjectInternalCloneSingleWithParent(heroWrapper, WrapperOf(parent), Bool{2});
             // The call returns the managed object; the native copy behind it is what the position
             // is read from and what is destroyed at the end of the row.
             GameObject* copy = static_cast<GameObject*>(ManagedObjectGetNative(child));
             // A copy that took the hero's position as local to the parent at (5, 0, 0) would
             // stand at (6, 2, 3) instead.
             EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), static_cast<Transform*>(copy->GetTransform())->GetPosition());
             DestroyObjectWithChecks(copy);
         },
         nullptr, nullptr},
        {"value types cross by pointer",
         [&] {
             // The position differs from the hero's own (1, 2, 3), so finding it on the copy shows
             // that the pointed-to value was used and not the original's pose.
             const Vector3f position(7.0f, 8.0f, 9.0f);
             const Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
             GameObject* copy = static_cast<GameObject*>(ManagedObjectGetNative(ObjectInternalInstantiateSingle(heroWrapper, &position, &rotation)));
             EXPECT_EQ(position, static_cast<Transform*>(copy->GetTransform())->GetPosition());
             DestroyObjectWithChecks(copy);
         },
         nullptr, nullptr},
        {"an object with a bound wrapper gives that same managed object on every call",
         [&] {
             // These compare managed addresses, not contents: a second wrapper for the same native
             // object would fail. A null native object gives a null reference and raises nothing.
             EXPECT_EQ(heroWrapper, ObjectResult(hero));
             EXPECT_EQ(ObjectResult(heroTransform), ObjectResult(heroTransform));
             EXPECT_EQ(nullptr, ObjectResult(nullptr));
         },
         nullptr, nullptr},
        {"a script component without a bound wrapper gives null",
         [&] {
             // Made on the native side only, so it has no managed instance. ObjectResult gives
             // null for it instead of making one, while the component from AddScript shows that
             // scripts with an instance are still returned.
             MonoBehaviour* unbound = Make<MonoBehaviour>();
             hero->AddComponentInternal(unbound);
             EXPECT_EQ(nullptr, unbound->GetInstance());
             EXPECT_EQ(nullptr, ObjectResult(unbound));
             EXPECT_NE(nullptr, ObjectResult(AddScript(*hero)));
         },
         nullptr, nullptr},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.rule);
        // Gives the exception object the call raised, or null when it raised none, so one row's
        // exception does not stop the rows after it.
        ManagedObject* raised = apitest::RaisedBy(entry.call);
        if (entry.exceptionClass == nullptr)
        {
            // The streamed text is evaluated only when the expectation fails, so the exception's
            // name and message are not asked for while raised is null.
            EXPECT_EQ(nullptr, raised) << apitest::ClassNameOf(raised) << ": " << apitest::MessageOf(raised);
            continue;
        }
        EXPECT_EQ(entry.exceptionClass, apitest::ClassNameOf(raised));
        EXPECT_EQ(entry.message, apitest::MessageOf(raised));
    }
}
