/*
 * Checks the text lookups against the test assemblies: which assembly wins, how nested names are
 * cut up, what a failed lookup logs and where an inherited method is found. The later tests
 * register callbacks that write to one shared journal, then run the class setup and read back the
 * order and the handles. The callback lists outlive a test, so counts are taken relative to what
 * was there before, and whatever a test registers it must also unregister.
 */
#include "Runtime/Mono/ManagedClassLookup.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Mono/ManagedMethodLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"

using namespace monotest;

// Outside the anonymous namespace: the tests derive from it.
class Mono_ManagedClassLookup : public MonoFixture {};

namespace
{

// Holds the names of the callbacks that ran, in order. The callbacks take no argument to carry a
// target, so they share this static, and a test that reads it has to clear it first.
std::vector<std::string>& CallbackJournal()
{
    static std::vector<std::string> journal;
    return journal;
}
void FirstSetupCallback()
{
    CallbackJournal().push_back("first");
}
// A separate function from the first, so that the journal can show the order and Contains can tell
// the two entries apart.
void SecondSetupCallback()
{
    CallbackJournal().push_back("second");
}
// Registered beside the setup callbacks; a "cleanup" entry in the journal would mean that setup
// had run the wrong list.
void CleanupCallback()
{
    CallbackJournal().push_back("cleanup");
}
}

TEST_F(Mono_ManagedClassLookup, ClassesAreFoundInTheirAssemblyElseByNamespaceAndName)
{
    // An assembly name that matches nothing is no failure: the search goes on to the core library
    // and then to the loaded assemblies.
    EXPECT_EQ(mr::ClassOf<EngineCamera>(), FindManagedClass("Wrong.dll", "QuarnEngine", "Camera"));
    EXPECT_EQ(mr::ClassOf<System::Exception>(), FindManagedClass("Wrong.dll", "System", "Exception"));
    // System.Exception exists twice here. Naming the test assembly gives its own class, while the
    // unknown assembly name above ends at the core library, which is searched before the list.
    EXPECT_EQ(mr::ClassOf<ShadowException>(), FindManagedClass("MonoTestEngine.dll", "System", "Exception"));
    // The engine's API assembly is the list's first entry (the stand-in here).
    EXPECT_EQ(mr::ClassOf<EngineCamera>(), FindManagedClass("QuarnEngine.dll", "QuarnEngine", "Camera"));
    EXPECT_EQ(mr::ClassOf<Recorder>(), FindManagedClass("MonoTestGame.dll", "", "Recorder"));
    // The fallback still compares the namespace, so the right class name under the wrong namespace
    // is found in no assembly.
    EXPECT_EQ(nullptr, FindManagedClass("MonoTestGame.dll", "QuarnEngine", "Recorder"));
    EXPECT_EQ(nullptr, FindManagedClass("MonoTestGame.dll", "", nullptr));

    // Nested names resolve component by component.
    EXPECT_EQ(mr::ClassOf<Inner>(), FindManagedClass("MonoTestGame.dll", "", "Outer/Inner"));
    EXPECT_EQ(mr::ClassOf<Deep>(), FindManagedClass("MonoTestGame.dll", "", "Outer/Inner/Deep"));
    // Deep is nested in Inner, not directly in Outer; a trailing or doubled '/' makes an empty
    // component; "inner" differs in case; and the last name goes one level deeper than the classes
    // do. One failing component makes the whole name fail.
    const char* const unresolved[] = {"Outer/Deep", "Outer/Missing", "Outer/", "Outer//Inner", "Missing/Inner", "Outer/inner",
                                      "Outer/Inner/Deep/Deeper"};
    for (const char* name : unresolved)
        EXPECT_EQ(nullptr, FindManagedClass("MonoTestGame.dll", "", name)) << name;
    // A nested class is not found by its simple name alone.
    EXPECT_EQ(nullptr, FindManagedClass("MonoTestGame.dll", "", "Inner"));

    // A writable array, because the cursor puts terminators into the text it is given; a string
    // literal must not be passed.
    char name[] = "A/bc//d";
    NestedNameCursor cursor(name);
    EXPECT_STREQ("A", cursor.Next());
    EXPECT_STREQ("bc", cursor.Next());
    // The empty text between the two slashes is handed out as a component and not skipped, which
    // is why "Outer//Inner" cannot resolve to Outer/Inner.
    EXPECT_STREQ("", cursor.Next());
    EXPECT_STREQ("d", cursor.Next());
    EXPECT_EQ(nullptr, cursor.Next());
    // The end is lasting: once null has been returned, a further call returns null again and does
    // not read past the text.
    EXPECT_EQ(nullptr, cursor.Next());
}

TEST_F(Mono_ManagedClassLookup, TheLoggedFormsSayWhatWasMissing)
{
    // Recording starts before the successful lookups, so the empty check below shows that they log
    // nothing at all.
    ScriptingLogRecorder log;
    EXPECT_EQ(mr::ClassOf<Inner>(), FindManagedClassLogged("MonoTestGame.dll", "", "Outer/Inner"));
    EXPECT_NE(nullptr, FindManagedMethodLogged("MonoTestGame.dll", "", "Recorder", "Answer"));
    EXPECT_TRUE(log.Entries().empty());

    EXPECT_EQ(nullptr, FindManagedClassLogged("MonoTestGame.dll", "", "Outer/Missing"));
    EXPECT_EQ(nullptr, FindManagedClassLogged("QuarnEngine.dll", "QuarnEngine", "Gone"));
    // A missing class gives the method message, not the type message.
    EXPECT_EQ(nullptr, FindManagedMethodLogged("QuarnEngine.dll", "QuarnEngine", "Gone", "Run"));
    EXPECT_EQ(nullptr, FindManagedMethodLogged("MonoTestGame.dll", "", "Recorder", "Run"));

    // With an empty namespace the dot of the format stays, so "[%s]%s.%s" gives
    // "[MonoTestGame.dll].Outer/Missing". The reported line numbers, 120 for a type and 137 for a
    // method, are compared exactly, so changing them in the lookup fails this test.
    const ScriptingLogRecorder::Entry expected[] = {
        {"Unable to find type [MonoTestGame.dll].Outer/Missing", "", 120, 1, 0, ""},
        {"Unable to find type [QuarnEngine.dll]QuarnEngine.Gone", "", 120, 1, 0, ""},
        {"Unable to find method Run in [QuarnEngine.dll]QuarnEngine.Gone", "", 137, 1, 0, ""},
        {"Unable to find method Run in [MonoTestGame.dll].Recorder", "", 137, 1, 0, ""},
    };
    // Stops the test on a wrong count, because the loop below indexes four entries.
    ASSERT_EQ(4u, log.Entries().size());
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i].message, log.Entries()[i].message);
        EXPECT_EQ(expected[i].file, log.Entries()[i].file);
        EXPECT_EQ(expected[i].line, log.Entries()[i].line);
        EXPECT_EQ(expected[i].mode, log.Entries()[i].mode);
        EXPECT_EQ(0, log.Entries()[i].instanceID);
    }
}

TEST_F(Mono_ManagedClassLookup, MethodsAreFoundInTheClassOrItsBases)
{
    // The search starts in DerivedRecorder and climbs to Recorder. The handle belongs to the class
    // that declares the method, not to the one that was asked.
    ManagedMethod* inherited = FindManagedMethod("MonoTestGame.dll", "", "DerivedRecorder", "OnlyInBase");
    ASSERT_NE(nullptr, inherited);
    EXPECT_EQ(mr::ClassOf<Recorder>(), ManagedMethodGetClass(inherited));
    // A null assembly name is accepted and goes straight to the general search. Shared is present
    // in both classes, and the derived one wins because it is looked at first.
    EXPECT_EQ(mr::ClassOf<DerivedRecorder>(), ManagedMethodGetClass(FindManagedMethod(nullptr, "", "DerivedRecorder", "Shared")));
    EXPECT_EQ(nullptr, FindManagedMethod("MonoTestGame.dll", "", "Missing", "Shared"));
    EXPECT_EQ(mr::ClassOf<Deep>(), FindManagedClass(nullptr, "", "Outer/Inner/Deep"));

    // The lookups the bridge uses for messages and call-backs.
    ManagedClass* base = mr::ClassOf<Recorder>();
    ManagedClass* derived = mr::ClassOf<DerivedRecorder>();
    EXPECT_EQ(nullptr, ManagedClassFindMethodAnyCount(nullptr, "Answer"));
    // A count of -1 accepts any number of parameters, so the search from the derived class must
    // end at the very handle the base class gives.
    EXPECT_EQ(ManagedClassFindMethod(base, "Answer", -1), ManagedClassFindMethodAnyCount(derived, "Answer"));
    EXPECT_EQ(ManagedClassFindMethod(base, "Answer", 0), FindManagedMethodByName("Any.dll", "", "DerivedRecorder", "Answer"));
    EXPECT_EQ(nullptr, FindManagedMethodByName("Any.dll", "", "Nobody", "Answer"));

    // This walk takes a stop class: null lets it climb through all bases, while a given class is
    // itself left out of the search.
    EXPECT_EQ(derived, ManagedMethodGetClass(FindManagedMethodInHierarchy("Shared", derived, nullptr)));
    EXPECT_EQ(base, ManagedMethodGetClass(FindManagedMethodInHierarchy("OnlyInBase", derived, nullptr)));
    EXPECT_EQ(nullptr, FindManagedMethodInHierarchy("OnlyInBase", derived, base)); // stops before the stop class
    EXPECT_EQ(nullptr, FindManagedMethodInHierarchy("OnlyInBase", nullptr, nullptr));

    // The same method passes or fails by flag alone: rejecting statics still lets the search climb
    // to the base, whereas the this-class-only flag ends it at DerivedRecorder, which does not
    // declare OnlyInBase.
    EXPECT_EQ(base, ManagedMethodGetClass(FindManagedMethodFilteredInHierarchy(derived, "OnlyInBase", kManagedMethodRejectStatic)));
    EXPECT_EQ(nullptr, FindManagedMethodFilteredInHierarchy(derived, "OnlyInBase", kManagedMethodThisClassOnly));
    EXPECT_EQ(nullptr, FindManagedMethodFilteredInHierarchy(derived, "StaticSum", kManagedMethodRejectStatic));
    EXPECT_EQ(nullptr, FindManagedMethodFilteredInHierarchy(nullptr, "Answer", 0));

    // Open generic classes are walked past, up to the stop class.
    ManagedClass* listDefinition = ManagedImageFindClass(ManagedCoreLibraryImage(), "System.Collections.Generic", "List`1");
    ASSERT_NE(nullptr, listDefinition);
    // The open definition List`1 is stepped over to its parent. When it is also the stop class,
    // the walk ends there and returns it, and a class that is not generic is returned unchanged.
    EXPECT_EQ(ManagedClassGetParent(listDefinition), FirstNonGenericAncestor(listDefinition, nullptr));
    EXPECT_EQ(listDefinition, FirstNonGenericAncestor(listDefinition, listDefinition));
    EXPECT_EQ(derived, FirstNonGenericAncestor(derived, nullptr));
}

TEST_F(Mono_ManagedClassLookup, SetupRunsTheCallbacksAndFillsTheCommonClasses)
{
    CallbackJournal().clear();
    ManagedClassesCallbackList& setup = GetManagedClassesSetupCallbacks();
    ManagedClassesCallbackList& cleanup = GetManagedClassesCleanupCallbacks();
    // Other modules may have registered already, so the checks compare with this count and not
    // with zero.
    const uint32_t setupBefore = setup.GetCount();
    AddManagedClassesCallbacks(&FirstSetupCallback, &CleanupCallback);
    // The cleanup callback goes in a second time. The list keeps duplicates as separate entries,
    // so it has to be unregistered twice at the end.
    AddManagedClassesCallbacks(&SecondSetupCallback, &CleanupCallback);
    EXPECT_EQ(setupBefore + 2, setup.GetCount());
    EXPECT_TRUE(cleanup.Contains(&CleanupCallback));

    CommonManagedClasses classes;
    // Clears the handles first, so that a field the setup does not fill shows up as null and not
    // as a stray pointer.
    memset(&classes, 0, sizeof(classes));
    ScriptingLogRecorder log;
    SetupCommonManagedClasses(classes);
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), CallbackJournal()); // the cleanup list is not run
    EXPECT_TRUE(log.Entries().empty());

    EXPECT_EQ(EngineTestImage(), classes.engineImage);
    ManagedImage* core = ManagedCoreLibraryImage();
    // Pairs each handle with the name it must carry. Reading the names back from the classes
    // catches two fields that were swapped, which a null check alone would miss. The float array
    // is checked separately, through its element class.
    const struct
    {
        ManagedClass* klass;
        const char* nameSpace;
        const char* name;
    } expected[] = {
        {classes.systemEnum, "System", "Enum"},
        {classes.iEnumerator, "System.Collections", "IEnumerator"},
        {classes.systemObject, "System", "Object"},
        {classes.intPtr, "System", "IntPtr"},
        {classes.uInt16, "System", "UInt16"},
        {classes.uInt32, "System", "UInt32"},
        {classes.int16, "System", "Int16"},
        {classes.int64, "System", "Int64"},
        {classes.boolean, "System", "Boolean"},
        {classes.multicastDelegate, "System", "MulticastDelegate"},
        {classes.hashtable, "System.Collections", "Hashtable"},
        {classes.arrayList, "System.Collections", "ArrayList"},
        {classes.dateTime, "System", "DateTime"},
        {classes.iDictionary, "System.Collections", "IDictionary"},
        {classes.iList, "System.Collections", "IList"},
        {classes.byteClass, "System", "Byte"},
        {classes.charClass, "System", "Char"},
        {classes.int32, "System", "Int32"},
        {classes.string, "System", "String"},
        {classes.single, "System", "Single"},
        {classes.doubleClass, "System", "Double"},
    };
    for (const auto& entry : expected)
    {
        // Ends the test at a null handle, since the calls below need a class; the streamed name
        // tells which field it was.
        ASSERT_NE(nullptr, entry.klass) << entry.name;
        EXPECT_EQ(core, ManagedClassGetImage(entry.klass)) << entry.name;
        EXPECT_STREQ(entry.nameSpace, ManagedClassGetNamespace(entry.klass));
        EXPECT_STREQ(entry.name, ManagedClassGetName(entry.klass));
    }
    ASSERT_NE(nullptr, classes.floatArray);
    EXPECT_EQ(classes.single, ManagedClassGetElementClass(classes.floatArray));
    ASSERT_NE(nullptr, classes.iEnumeratorMoveNext);
    EXPECT_STREQ("MoveNext", ManagedMethodGetName(classes.iEnumeratorMoveNext));
    EXPECT_EQ(classes.iEnumerator, ManagedMethodGetClass(classes.iEnumeratorMoveNext));
    ASSERT_NE(nullptr, classes.iEnumeratorGetCurrent);
    EXPECT_STREQ("get_Current", ManagedMethodGetName(classes.iEnumeratorGetCurrent));
    ASSERT_NE(nullptr, classes.iDisposableDispose);
    // The record has no field for the IDisposable class, so the declaring class is checked by name
    // and not by handle.
    EXPECT_STREQ("IDisposable", ManagedClassGetName(ManagedMethodGetClass(classes.iDisposableDispose)));

    // Without the engine's assembly the engine image stays empty.
    SetManagedAssemblyImages(nullptr, 0);
    // The same record is filled again. Its engine image was set by the first run, so null here
    // proves that the setup overwrites the field and does not just leave it.
    SetupCommonManagedClasses(classes);
    EXPECT_EQ(nullptr, classes.engineImage);

    setup.Unregister(&FirstSetupCallback);
    setup.Unregister(&SecondSetupCallback);
    cleanup.Unregister(&CleanupCallback);
    cleanup.Unregister(&CleanupCallback);
    EXPECT_EQ(setupBefore, setup.GetCount());
}

TEST_F(Mono_ManagedClassLookup, AFullCallbackListRefusesWithItsMessage)
{
    ManagedClassesCallbackList& setup = GetManagedClassesSetupCallbacks();
    const uint32_t before = setup.GetCount();
    LogCapture log;
    // Registers only as many pairs as the setup list still has room for: with 3 entries present,
    // 61 more reach the limit of 64. Each pair also takes a place in the cleanup list, so the
    // empty log below needs that list to start no fuller than this one.
    for (uint32_t i = before; i < ManagedClassesCallbackList::kMaxCallback; ++i)
        AddManagedClassesCallbacks(&FirstSetupCallback, &CleanupCallback);
    EXPECT_EQ(0u, log.Size());
    AddManagedClassesCallbacks(&SecondSetupCallback, &CleanupCallback);
    EXPECT_EQ(static_cast<uint32_t>(ManagedClassesCallbackList::kMaxCallback), setup.GetCount());
    // The entry that did not fit is dropped; it does not push out an older one.
    EXPECT_FALSE(setup.Contains(&SecondSetupCallback));
    EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));

    // Unregister takes out one entry per call, so the loops run until no copy is left, however
    // many were accepted. Left behind, they would fill the lists for later tests.
    while (setup.Contains(&FirstSetupCallback))
        setup.Unregister(&FirstSetupCallback);
    while (GetManagedClassesCleanupCallbacks().Contains(&CleanupCallback))
        GetManagedClassesCleanupCallbacks().Unregister(&CleanupCallback);
    EXPECT_EQ(before, setup.GetCount());
}
