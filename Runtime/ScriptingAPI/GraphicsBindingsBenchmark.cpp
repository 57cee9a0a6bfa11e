// What scripts pay for two conveniences: Material.SetColor by property name
// (the name converted and looked up on every call) against the same call by
// a cached property ID; and Mesh.SetVertices from a list of 10,000 vertices
// against the vertices setter from an array of the same values (the list's
// backing array handed over without a copy).
#include <benchmark/benchmark.h>

#include <memory>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedRuntime.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/ScriptingAPI/InternalCallTable.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ManagedMesh.h"
#include "ScriptingAPI/QuarnEngineAssembly.h"

namespace qe = QuarnEngine;

namespace
{
// Both counts serve twice, as the work of one timed iteration and as the factor in
// SetItemsProcessed, so the reported rate is per call or per vertex whatever their values.
const int kColorCalls = 1000;
const int kVertexCount = 10000;

bool EnsureGraphicsBindingsRuntime()
{
    // The lambda runs once per process and its answer is kept, a failure included: if the first
    // benchmark cannot start the runtime, the later ones skip too instead of trying again.
    static const bool ready = [] {
        quarnapi::RegisterQuarnEngineAssembly();
        // A runtime that is already running is used as it is; only a start that was attempted and
        // failed ends the setup here, before any internal call is registered.
        if (!mr::RuntimeIsStarted() && !mr::RuntimeStart("/tmp", "/tmp", 0, nullptr))
            return false;
        RegisterAllInternalCalls();
        return ManagedDomainAssemblyOpen("QuarnEngine.dll") != nullptr;
    }();
    return ready;
}

// The shader runtime, a recording device and a material of a shader with a
// colour property, created from a script's side.
class ColorWorld
{
public:
    // Members are built in declaration order, so m_Environment is up before m_Shader creates its
    // shader, although only m_Shader is named here.
    ColorWorld()
        : m_Shader(materialtest::PlainShaderText("Bench/Tint", "_Color (\"Color\", Color) = (1, 1, 1, 1)"))
    {
        qe::Shader* shader = mr::New<qe::Shader>();
        // The managed shader is only a wrapper, so it is tied to the native shader before
        // NewMaterial is given it.
        BindManagedWrapper(shader, m_Shader.shader);
        material = quarnapi::NewMaterial(shader);
        // The root is registered by the address of the static s_Root, which is the same for every
        // ColorWorld, so once per process is enough; later objects only change what it points to.
        static const bool registered = [] {
            mr::RegisterStaticRoot(&s_Root);
            return true;
        }();
        (void)registered;
        s_Root = material;
    }
    ~ColorWorld()
    {
        // The destructor body runs before the members are destroyed, so the native material is
        // deleted while its shader and the environment still exist. A null m_CachedPtr means there
        // is no native object left to delete.
        if (material->m_CachedPtr != nullptr)
            DeleteObject(static_cast<Object*>(material->m_CachedPtr));
        s_Root = nullptr;
    }

    qe::Material* material = nullptr;

private:
    // One slot is shared by all instances, so only one ColorWorld may live at a time: a second
    // would replace the first one's root, and clear it on destruction.
    static inline ManagedObject* s_Root = nullptr;
    materialtest::MaterialEnvironment m_Environment;
    materialtest::TextShader m_Shader;
};

void BM_Material_SetColorByName(benchmark::State& state)
{
    if (!EnsureGraphicsBindingsRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    ColorWorld world;
    // The managed string is made once, outside the timed loop, so its allocation is not part of
    // the measured cost.
    ManagedString* name = mr::StringFromUtf8("_Color");
    const qe::Color colour(0.25f, 0.5f, 0.75f, 1.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < kColorCalls; ++i)
            world.material->SetColor(name, colour);
    }
    state.SetItemsProcessed(state.iterations() * kColorCalls);
}
BENCHMARK(BM_Material_SetColorByName);

void BM_Material_SetColorByID(benchmark::State& state)
{
    if (!EnsureGraphicsBindingsRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    ColorWorld world;
    // The name is resolved to its ID before timing starts; the loop then differs from the by-name
    // benchmark only in the argument it passes.
    const int32_t id = qe::Shader::PropertyToID(mr::StringFromUtf8("_Color"));
    const qe::Color colour(0.25f, 0.5f, 0.75f, 1.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < kColorCalls; ++i)
            world.material->SetColor(id, colour);
    }
    state.SetItemsProcessed(state.iterations() * kColorCalls);
}
BENCHMARK(BM_Material_SetColorByID);

// A mesh made by a script, and 10,000 vertices as an array and as a list
// over an array of the same values.
class VertexWorld
{
public:
    VertexWorld()
    {
        // The mesh class is registered once per process, and the derived ranges are built after it
        // so that they include it; both come before the first mesh is made.
        static const bool meshClass = [] {
            Mesh::RegisterClass();
            ClassRegistry::BuildDerivedRanges();
            return true;
        }();
        (void)meshClass;
        mesh = quarnapi::NewMesh();
        array = static_cast<ManagedArrayOf<qe::Vector3>*>(mr::ArrayNew(mr::ClassOf<qe::Vector3>(), kVertexCount));
        // The vertices form a grid of 100 by 100 points, so no two are equal: i = 1234 gives x =
        // 34, y = 12.
        for (int32_t i = 0; i < kVertexCount; ++i)
            (*array)[i] = qe::Vector3(static_cast<float>(i % 100), static_cast<float>(i / 100), 0.0f);
        list = mr::New<System::Collections::Generic::List<qe::Vector3>>();
        // The list gets a backing array of its own, so the two benchmarks never read the same
        // storage.
        list->items = static_cast<ManagedArrayOf<qe::Vector3>*>(mr::ArrayNew(mr::ClassOf<qe::Vector3>(), kVertexCount));
        for (int32_t i = 0; i < kVertexCount; ++i)
            (*list->items)[i] = (*array)[i];
        // The elements were written straight into the backing array, past the list's own methods,
        // so the size has to be set by hand. It equals the array's length, which leaves no spare
        // capacity.
        list->size = kVertexCount;
        static const bool registered = [] {
            // The loop variable is a reference because the address of each slot is registered, not
            // the pointer it holds at the moment.
            for (ManagedObject*& root : s_Roots)
                mr::RegisterStaticRoot(&root);
            return true;
        }();
        (void)registered;
        s_Roots[0] = mesh;
        s_Roots[1] = array;
        s_Roots[2] = list;
    }
    ~VertexWorld()
    {
        // As in ColorWorld, the native object goes first, while m_Environment is still alive, and
        // the shared roots are cleared after it.
        if (mesh->m_CachedPtr != nullptr)
            DeleteObject(static_cast<Object*>(mesh->m_CachedPtr));
        for (ManagedObject*& root : s_Roots)
            root = nullptr;
    }

    qe::Mesh* mesh = nullptr;
    ManagedArrayOf<qe::Vector3>* array = nullptr;
    System::Collections::Generic::List<qe::Vector3>* list = nullptr;

private:
    static inline ManagedObject* s_Roots[3] = {};
    materialtest::MaterialEnvironment m_Environment;
};

void BM_Mesh_SetVerticesFromList10000(benchmark::State& state)
{
    if (!EnsureGraphicsBindingsRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    VertexWorld world;
    // Each iteration gives the same mesh the same values, so after the first one the vertex count
    // no longer changes.
    for (auto _ : state)
        world.mesh->SetVertices(world.list);
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_Mesh_SetVerticesFromList10000);

void BM_Mesh_SetVerticesFromArray10000(benchmark::State& state)
{
    if (!EnsureGraphicsBindingsRuntime())
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    VertexWorld world;
    for (auto _ : state)
        world.mesh->set_vertices(world.array);
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_Mesh_SetVerticesFromArray10000);
}  // namespace
