// The level builder: a build of a level file of 200 elements (towers,
// gates, footboards and items over four prefabs, the world's calls answered
// by the recording stand-ins with recording off), against a plain loop that
// instantiates the same prefabs 200 times, sets their positions, angles and
// scales and parents them under a fresh group.
#include <benchmark/benchmark.h>

#include "Game/Behaviours/Testing/BehaviourFramesTestDefinitions.h"

#include "Game/Level/Testing/LevelBuildTestSupport.h"
#include "Kits/ManagedRuntime/ManagedGCHandle.h"

namespace
{
// Both benchmarks use this count, so their times cover the same number of objects. As a multiple
// of four it gives 50 of each prefab.
const int kBenchElements = 200;

// Lets the test fixture be created outside a test run: the empty TestBody makes it concrete, and
// the using lines open its helpers to Level().
class LevelBenchWorld : public leveltest::LevelBuildTest
{
public:
    void TestBody() override {}
    // No test runner calls SetUp here, so this must run before the Make helpers are used.
    void Start() { SetUp(); }
    using leveltest::LevelBuildTest::MakeLevelFile;
    using leveltest::LevelBuildTest::MakePrefab;
};

struct BenchLevel
{
    LevelBenchWorld* world;
    QuarnEngine::GameObject* prefabs[4];
};

// Built on the first call and then shared by both benchmarks; the world is never deleted.
BenchLevel& Level()
{
    static BenchLevel level = [] {
        BenchLevel made{};
        made.world = new LevelBenchWorld();
        made.world->Start();
        leveltest::World().recordValues = false;
        made.world->MakePrefab("Level7");
        const char* names[4] = {"Tower", "Gate", "Board", "Rock"};
        for (int i = 0; i < 4; ++i)
        {
            made.prefabs[i] = made.world->MakePrefab(names[i]);
            // The returned handle is not kept, so the prefab stays alive until the program ends.
            mr::GCHandleNewStrong(made.prefabs[i]);
        }
        std::vector<LevelElementDesc> elements;
        const char* kinds[4] = {"Tower", "MapGate", "Footboard", "Item"};
        for (int i = 0; i < kBenchElements; ++i)
        {
            // Element 5 gets the text "5.25", the same x that the plain loop computes as 5 + 0.25.
            const std::string x = std::to_string(i) + ".25";
            // One index picks kind and prefab together: element 6 is a Footboard using "Board".
            // There is no y scale here; the plain loop sets 1.
            elements.push_back({kinds[i % 4], {{"prefab", names[i % 4]}, {"x", x}, {"y", "-1.5"}, {"rot", "15"}, {"scale_x", "-1"}}});
        }
        made.world->MakeLevelFile(7, elements);
        return made;
    }();
    return level;
}

void BM_LevelBuilder_Build200Elements(benchmark::State& state)
{
    BenchLevel& level = Level();
    // A new builder starts with an empty prefab cache, so each iteration also pays for filling it.
    for (auto _ : state)
        LevelBuilder::New()->Build(7);
}
BENCHMARK(BM_LevelBuilder_Build200Elements);

void BM_LevelBuilder_PlainInstantiate200(benchmark::State& state)
{
    BenchLevel& level = Level();
    ManagedString* groupName = mr::StringFromUtf8(kLevelObjectsGroupName);
    for (auto _ : state)
    {
        QuarnEngine::GameObject* group = mr::New<QuarnEngine::GameObject>();
        group->Construct(groupName);
        QuarnEngine::Transform* parent = group->get_transform();
        for (int i = 0; i < kBenchElements; ++i)
        {
            auto* object = static_cast<QuarnEngine::GameObject*>(QuarnEngine::Object::Instantiate(level.prefabs[i % 4]));
            QuarnEngine::Transform* transform = object->get_transform();
            transform->set_position(QuarnEngine::Vector3(static_cast<float>(i) + 0.25f, -1.5f, 0.0f));
            transform->SetLocalEulerAngles(QuarnEngine::Vector3(0.0f, 0.0f, 15.0f));
            transform->set_localScale(QuarnEngine::Vector3(-1.0f, 1.0f, 1.0f));
            transform->SetParent(parent, Bool::From(true));
        }
        // Timed too, as Build also removes the previous level; without it groups would pile up
        // across iterations.
        QuarnEngine::Object::DestroyImmediate(group, Bool::From(false));
    }
}
BENCHMARK(BM_LevelBuilder_PlainInstantiate200);
}  // namespace
