/*
 * Checks the internal-call table against two sources: the runtime's registry, which tells what
 * function a name resolves to, and the metadata of QuarnEngine.dll, where
 * InternalCallMarkerAttribute marks the wrapper methods. The first test walks the table and looks
 * each name up; the second walks the wrappers, rebuilds each signature and compares registry with
 * table; the third checks the signatures alone. Each test first brings up the test runtime. The
 * first two then register the table again, so that built entries hold the table's functions even
 * if something replaced one. The printed listings decide no result.
 */
#include "Runtime/ScriptingAPI/InternalCallTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"

namespace
{
// "Namespace.Class::Method(Type,Type)" of a managed method, as its wrapper
// resolves it: the instance of an instance method is not listed.
std::string SignatureOf(const ManagedMethod* method)
{
    // The full class name, namespace included, has to fit this buffer for the signature to be
    // right.
    char className[512];
    mr::ClassGetFullName(method->klass, className, sizeof(className));
    std::string signature = std::string(className) + "::" + method->name + "(";
    for (int i = 0; i < method->parameterCount; ++i)
    {
        // The name is the caller's to free, which is done once its text has been appended.
        // Parameters of type int and string give "(System.Int32,System.String)"; a method without
        // parameters gives "()".
        char* typeName = mr::TypeGetName(mr::MethodGetParameterType(method, i));
        if (i > 0)
            signature += ",";
        signature += typeName != nullptr ? typeName : "?";
        mr::MetadataFree(typeName);
    }
    return signature + ")";
}

// Cuts a signature down to its registration name:
// "QuarnEngine.Transform::INTERNAL_get_position(QuarnEngine.Vector3&)" becomes
// "QuarnEngine.Transform::INTERNAL_get_position". Overloads therefore share one name and one table
// entry. Text without "(" comes back whole.
std::string CutName(const std::string& signature)
{
    return signature.substr(0, signature.find('('));
}
}  // namespace

TEST(ScriptingAPI_InternalCallTable, HoldsEveryRegistrationNameOnceAndRegistersTheBuiltOnes)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    // The start registered the table before the runtime (and its root
    // domain) was up.
    EXPECT_FALSE(apitest::RuntimeStartedAtRegistration());

    size_t count = 0;
    const InternalCallEntry* entries = GetInternalCallTable(count);
    ASSERT_EQ(897u, count);

    std::set<std::string> names;
    std::map<std::string, std::vector<std::string>> notBuilt;
    size_t built = 0;
    RegisterAllInternalCalls();
    for (size_t i = 0; i < count; ++i)
    {
        const std::string name = entries[i].name;
        EXPECT_TRUE(names.insert(name).second) << "registered twice: " << name;
        const size_t separator = name.find("::");
        // This has to stop the test, because the split below relies on the separator: with npos,
        // separator + 2 wraps round to 1 and would cut the name in the wrong place.
        ASSERT_NE(std::string::npos, separator) << name;
        EXPECT_EQ(std::string::npos, name.find('(')) << "a registration name carries no parameter list: " << name;
        // A search from the back limited to position 0 matches only at the start, so this is a
        // prefix test.
        EXPECT_EQ(0u, name.rfind("QuarnEngine.", 0)) << name;
        if (entries[i].native != kNotBuiltYet)
        {
            ++built;
            EXPECT_EQ(entries[i].native, mr::LookupInternalCall(name.c_str())) << name;
        }
        else
        {
            // Registration skips null entries, so the lookup must find nothing. A native
            // registered under this name from elsewhere would fail here too.
            EXPECT_EQ(nullptr, mr::LookupInternalCall(name.c_str())) << "not built yet, yet registered: " << name;
            // For "QuarnEngine.Transform::INTERNAL_get_position" the separator is at 21, so the
            // key is "QuarnEngine.Transform" and the method starts at 23.
            notBuilt[name.substr(0, separator)].push_back(name.substr(separator + 2));
        }
    }

    // The list of what later binding issues still have to build.
    std::string listing;
    // The map sorts the classes by name while the methods keep their table order, so the same
    // table prints the same listing on each run.
    for (const auto& [klass, methods] : notBuilt)
    {
        listing += "  " + klass + ":";
        for (const std::string& method : methods)
            listing += " " + method;
        listing += "\n";
    }
    std::printf("Internal calls built: %zu of %zu; not built yet: %zu\n%s", built, count, count - built, listing.c_str());
}

TEST(ScriptingAPI_InternalCallTable, EveryWrapperSignatureOfTheEngineAssemblyResolvesThroughTheTable)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    RegisterAllInternalCalls();
    size_t count = 0;
    const InternalCallEntry* entries = GetInternalCallTable(count);
    // Unbuilt entries are stored as well, with a null function, so that a wrapper missing from the
    // table can be told from one whose native is still to come.
    std::map<std::string, const void*> table;
    for (size_t i = 0; i < count; ++i)
        table[entries[i].name] = entries[i].native;

    ManagedImage* image = mr::ImageFind("QuarnEngine.dll");
    ASSERT_NE(nullptr, image);
    ManagedClass* marker = mr::ClassOf<QuarnEngine::InternalCallMarkerAttribute>();
    ASSERT_NE(nullptr, marker);
    std::vector<std::string> resolved;
    std::vector<std::string> unresolved;
    for (int c = 0; c < mr::ImageGetClassCount(image); ++c)
    {
        ManagedClass* klass = mr::ImageGetClass(image, c);
        for (int m = 0; m < mr::ClassGetMethodCount(klass); ++m)
        {
            const ManagedMethod* method = mr::ClassGetMethodAt(klass, m);
            if (!mr::MethodHasAttribute(method, marker))
                continue;
            const std::string signature = SignatureOf(method);
            const auto entry = table.find(CutName(signature));
            EXPECT_NE(table.end(), entry) << "a wrapper without a table entry: " << signature;
            // The failure above lets the test go on, so one run reports each wrapper that has no
            // entry. This skip is still needed, as entry->second must not be read through the end
            // iterator.
            if (entry == table.end())
                continue;
            // The lookup gets the full signature, parameter list included, although the table
            // registers bare names. This is the form a wrapper resolves by, so the test covers the
            // matching of the two as well.
            const void* function = mr::LookupInternalCall(signature.c_str());
            if (function == nullptr)
            {
                unresolved.push_back(signature);
                // A failed lookup is accepted only where the table itself holds null; for a built
                // entry it is an error.
                EXPECT_EQ(kNotBuiltYet, entry->second) << "built but not resolving: " << signature;
            }
            else
            {
                resolved.push_back(signature);
                EXPECT_EQ(entry->second, function) << signature;
            }
        }
    }
    // QuarnEngine.Object's wrappers, at least, are all there and resolve.
    EXPECT_GE(resolved.size(), 19u);
    EXPECT_NE(resolved.end(), std::find(resolved.begin(), resolved.end(),
                                        "QuarnEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle(QuarnEngine.Object,"
                                        "QuarnEngine.Vector3&,QuarnEngine.Quaternion&)"));
    std::string listing;
    for (const std::string& signature : unresolved)
        listing += "  " + signature + "\n";
    std::printf("Wrapper signatures resolving: %zu; not resolving (not built yet): %zu\n%s", resolved.size(), unresolved.size(),
                listing.c_str());
}

TEST(ScriptingAPI_InternalCallTable, EveryWrapperSignatureIsUniqueAndWrittenByTheNamingRules)
{
    ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
    ManagedImage* image = mr::ImageFind("QuarnEngine.dll");
    ASSERT_NE(nullptr, image);
    ManagedClass* marker = mr::ClassOf<QuarnEngine::InternalCallMarkerAttribute>();
    // Counts instead of failing at the second sighting, so a shared signature is reported once
    // with its total. Overloads with different parameter types are different keys and do not
    // clash.
    std::map<std::string, int> seen;
    for (int c = 0; c < mr::ImageGetClassCount(image); ++c)
    {
        ManagedClass* klass = mr::ImageGetClass(image, c);
        for (int m = 0; m < mr::ClassGetMethodCount(klass); ++m)
        {
            const ManagedMethod* method = mr::ClassGetMethodAt(klass, m);
            if (!mr::MethodHasAttribute(method, marker))
                continue;
            const std::string signature = SignatureOf(method);
            ++seen[signature];
            EXPECT_EQ(std::string::npos, signature.find(' ')) << signature;
            EXPECT_EQ(')', signature.back()) << signature;
            const std::string name = method->name;
            // INTERNAL_CALL_ methods are static; the value forms of accessors
            // are instance calls whose last parameter is by reference.
            if (name.rfind("INTERNAL_CALL_", 0) == 0)
                EXPECT_FALSE(mr::MethodIsInstance(method)) << signature;
            // The by-reference mark must stand right before the closing bracket, which ties it to
            // the last parameter: "(QuarnEngine.Vector3&)" matches, while a by-reference parameter
            // followed by another gives "&," and does not.
            if (name.rfind("INTERNAL_get_", 0) == 0 || name.rfind("INTERNAL_set_", 0) == 0)
                EXPECT_NE(std::string::npos, signature.find("&)")) << signature;
        }
    }
    for (const auto& [signature, count] : seen)
        EXPECT_EQ(1, count) << "two wrappers share " << signature;
    // These spell out whole signatures by hand, among them by-reference parameters, a deeper
    // namespace and System types, so a change in how type names are written shows up even if the
    // signatures stay unique.
    for (const char* expected : {"QuarnEngine.Transform::INTERNAL_get_position(QuarnEngine.Vector3&)",
                                 "QuarnEngine.DebugLogHandler::Internal_Log(QuarnEngine.LogType,System.String,QuarnEngine.Object)",
                                 "QuarnEngine.DebugLogHandler::Internal_LogException(System.Exception,QuarnEngine.Object)",
                                 "QuarnEngine.Experimental.Director.Playable::INTERNAL_CALL_IsValidInternal("
                                 "QuarnEngine.Experimental.Director.Playable&)",
                                 "QuarnEngine.Experimental.Director.Playables::INTERNAL_CALL_ConnectInternal("
                                 "QuarnEngine.Experimental.Director.Playable&,QuarnEngine.Experimental.Director.Playable&,"
                                 "System.Int32,System.Int32)",
                                 "QuarnEngine.Experimental.Director.Playables::CastToInternal(System.Type,System.IntPtr,System.Int32)"})
        EXPECT_EQ(1u, seen.count(expected)) << expected;
    // A floor on the number of distinct wrappers, so that the checks inside the loop cannot pass
    // merely because few methods carried the marker.
    EXPECT_GE(seen.size(), 100u);
}
