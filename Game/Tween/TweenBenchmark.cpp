// Stepping 1,000 running move tweens through one frame of the player loop
// against a plain loop making the same easing and transform calls; building
// and cleaning a ten-pair argument table against a std::unordered_map of the
// same strings; 10,000 points of a 20-point spline path against an inline
// Catmull-Rom evaluation of the same control points; one colour step over a
// renderer's four materials against four direct Material.SetColor calls;
// the screen fade's solid texture of a 2048 x 1536 screen against filling and
// uploading the same pixels through the engine's Texture2D; a colour follow
// over 40 objects against the spring and the colour setter called directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "Game/Tween/Testing/TweenFramesTestDefinitions.h"
#include "Game/Tween/Testing/TweenRendererTestSupport.h"
#include "Game/Tween/TweenSteps.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedRenderer.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "ScriptingAPI/Mathf.h"
#include "Runtime/Player/Services/ScreenManager.h"
#include "Runtime/Core/Testing/BenchmarkWorlds.h"

// The managed face of a game object (the engine's own GameObject is the
// native class).
using TweenTarget = QuarnEngine::GameObject;
using QuarnEngine::Vector3;

namespace
{
const int kBenchTweens = 1000;
// Written in mixed case so that the lower-casing in both table benchmarks has real work to do.
const char* const kBenchKeys[10] = {"Position", "Duration", "Delay", "Easing", "Loop",
                                    "UseLocal", "Name", "StartCallback", "UpdateCallback", "CompleteCallback"};

// The fixture's world, made once and torn down when the program ends.
class TweenBenchWorld : public tweentest::TweenRendererWorld
{
public:
    // The test base class leaves TestBody pure virtual; an empty body lets the fixture be created
    // outside a test.
    void TestBody() override {}
    // SetUp and TearDown are protected in the fixture, so these two public methods open them to
    // the code that makes the world.
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    using tweentest::TweenFramesTest::Frames;
    using tweentest::TweenFramesTest::MakeObject;
    using tweentest::TweenRendererWorld::MakeMaterial;
    using tweentest::TweenRendererWorld::PrepareColorTween;
};

TweenBenchWorld& World()
{
    // A benchmark function may be entered several times while the library looks for a fitting
    // iteration count. The static initialiser makes the world on the first call, and later calls
    // get the same one.
    static TweenBenchWorld* world = [] {
        auto* made = new TweenBenchWorld();
        made->Start();
        // The world is stopped and deleted by this callback and not by a static destructor; the
        // function holds a plain pointer, which has no destructor to run.
        TearDownAtBenchmarkProgramEnd([made] {
            made->Stop();
            delete made;
        });
        return made;
    }();
    return *world;
}

// The objects of the running tweens, kept alive through a managed array.
ManagedArrayOf<TweenTarget*>* BenchObjects()
{
    static ManagedArrayOf<TweenTarget*>* objects = [] {
        // Called for its effect: the managed classes and the heap have to exist before the array
        // is made.
        World();
        auto* made = static_cast<ManagedArrayOf<TweenTarget*>*>(mr::ArrayNew(mr::ClassOf<TweenTarget>(), kBenchTweens));
        // The handle is taken before the loop allocates anything more, so a collection during the
        // loop finds the array reachable, and through it the objects already stored.
        mr::GCHandleNewStrong(made);
        for (int i = 0; i < kBenchTweens; ++i)
        {
            TweenTarget* object = World().MakeObject("Mover");
            made->Set(i, object);
            // A duration of a million seconds keeps the tweens from finishing, and so from
            // removing themselves, while the benchmarks run.
            ManagedArrayOf<ManagedObject*>* pairs = tweentest::Pairs(
                {tweentest::Text("position"), tweentest::Boxed(Vector3(1.0f, 2.0f, 3.0f)), tweentest::Text("duration"),
                 tweentest::Boxed(1.0e6f)});
            TweenEngine::StartMoveTween(object, TweenEngine::MakeArgTable(pairs));
        }
        // The start frames: every tween running.
        World().Frames(2);
        return made;
    }();
    return objects;
}

void BM_Tween_Step1000RunningTweens(benchmark::State& state)
{
    // Builds the objects before the timed loop, so neither their making nor the start frames are
    // counted.
    BenchObjects();
    // The timed unit is a whole frame of the shared world, so other active objects in it add their
    // cost as well.
    for (auto _ : state)
        World().Frames(1);
    // Items are tween steps, not frames: 50 iterations count as 50,000 items, which makes the rate
    // comparable with that of the plain loop.
    state.SetItemsProcessed(state.iterations() * kBenchTweens);
}
BENCHMARK(BM_Tween_Step1000RunningTweens);

void BM_Tween_PlainLoopOfTheSameEasingAndTransformCalls(benchmark::State& state)
{
    // Moves the same objects as the tween benchmark, so both pay for the same transforms. Their
    // tweens stay attached, but no frame runs in this loop to step them.
    ManagedArrayOf<TweenTarget*>* objects = BenchObjects();
    // The curve is looked up once, outside the timing; the loop measures the calls through it and
    // not the lookup.
    TweenCurve curve = TweenCurveFor(static_cast<int32_t>(kEasingDefault));
    float progress = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kBenchTweens; ++i)
        {
            QuarnEngine::Transform* transform = objects->Get(i)->get_transform();
            const Vector3 before = transform->get_position();
            // Three curve calls per object, one for each axis, towards the same end point (1, 2,
            // 3) that the tweens are given.
            const Vector3 eased(curve(0.0f, 1.0f, progress), curve(0.0f, 2.0f, progress), curve(0.0f, 3.0f, progress));
            transform->set_position(eased);
            // The old position is read but otherwise unused, so without this the compiler would be
            // free to drop whatever part of the read has no side effects.
            benchmark::DoNotOptimize(before);
            benchmark::DoNotOptimize(transform->get_position());
        }
        // A small advance per pass keeps the eased position changing, so the setter is not handed
        // the same value each time.
        progress += 1.0e-7f;
    }
    state.SetItemsProcessed(state.iterations() * kBenchTweens);
}
BENCHMARK(BM_Tween_PlainLoopOfTheSameEasingAndTransformCalls);

void BM_Tween_MakeAndNormalizeTenPairs(benchmark::State& state)
{
    World();
    ManagedArrayOf<ManagedObject*>* pairs =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 20));
    // Rooted because one array serves all the iterations, while the tables made from it become
    // garbage as the loop goes on.
    mr::GCHandleNewStrong(pairs);
    for (int i = 0; i < 10; ++i)
    {
        // Keys sit at even places and their values right after them: pair 3 is "Easing" at place 6
        // and the boxed 3.0 at place 7.
        pairs->Set(2 * i, tweentest::Text(kBenchKeys[i]));
        pairs->Set(2 * i + 1, tweentest::Boxed(static_cast<float>(i)));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(TweenEngine::NormalizeArgs(TweenEngine::MakeArgTable(pairs)));
}
BENCHMARK(BM_Tween_MakeAndNormalizeTenPairs);

void BM_Tween_UnorderedMapOfTheSameStrings(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Two maps are built on purpose: the first stands for MakeArgTable and the second, with
        // its lowered keys, for NormalizeArgs. Filling one map with lowered keys directly would
        // compare less work.
        std::unordered_map<std::string, float> table;
        // Room for the ten keys is reserved in both maps, so rehashing is no part of the time.
        table.reserve(10);
        for (int i = 0; i < 10; ++i)
            table.emplace(kBenchKeys[i], static_cast<float>(i));
        std::unordered_map<std::string, float> cleaned;
        cleaned.reserve(10);
        for (const auto& [key, value] : table)
        {
            std::string lowered = key;
            // The parameter is an unsigned char because std::tolower is undefined for negative
            // values other than EOF, which a plain char may hold.
            std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            cleaned.emplace(std::move(lowered), value);
        }
        benchmark::DoNotOptimize(cleaned);
    }
}
BENCHMARK(BM_Tween_UnorderedMapOfTheSameStrings);

const int kBenchSplineCalls = 10000;

// The control points of a 20-point zigzag path, kept.
ManagedArrayOf<Vector3>* BenchControlPoints()
{
    static ManagedArrayOf<Vector3>* points = [] {
        World();
        auto* given = static_cast<ManagedArrayOf<Vector3>*>(mr::ArrayNew(mr::ClassOf<Vector3>(), 20));
        // The points zigzag on y and repeat every three on z, so the curve bends on more than one
        // axis: point 4 is (4, -1, 0.5) and point 5 is (5, 1, 1).
        for (int i = 0; i < 20; ++i)
            given->Data()[i] = Vector3(static_cast<float>(i), (i % 2) != 0 ? 1.0f : -1.0f, 0.5f * static_cast<float>(i % 3));
        // What is kept is the array from BuildControlPoints, not the given points, since both
        // spline benchmarks evaluate control points directly.
        ManagedArrayOf<Vector3>* padded = TweenEngine::BuildControlPoints(given);
        // The static pointer alone need not keep a managed array alive, so a strong handle does;
        // it is held until the program ends.
        mr::GCHandleNewStrong(padded);
        return padded;
    }();
    return points;
}

void BM_Tween_SplinePoint10000On20Points(benchmark::State& state)
{
    ManagedArrayOf<Vector3>* points = BenchControlPoints();
    for (auto _ : state)
    {
        // The path positions run from 0 up to 0.9999; the end point 1 itself is not evaluated.
        for (int k = 0; k < kBenchSplineCalls; ++k)
            benchmark::DoNotOptimize(TweenEngine::SplinePoint(points, static_cast<float>(k) / kBenchSplineCalls));
    }
    state.SetItemsProcessed(state.iterations() * kBenchSplineCalls);
}
BENCHMARK(BM_Tween_SplinePoint10000On20Points);

float BenchCatmullRom(float a, float b, float c, float d, float u)
{
    // Blends the four points so that the curve runs from b to c: at u = 0 only 2b is left, which
    // halves to b, and at u = 1 the terms of a, b and d cancel and leave c. The outer points a and
    // d only shape the tangents.
    return 0.5f * ((-a + 3.0f * b - 3.0f * c + d) * u * u * u + (2.0f * a - 5.0f * b + 4.0f * c - d) * u * u + (-a + c) * u +
                   2.0f * b);
}

void BM_Tween_InlineCatmullRomOfTheSamePoints(benchmark::State& state)
{
    ManagedArrayOf<Vector3>* controlPoints = BenchControlPoints();
    // The raw pointer is read once for the whole run, which works only while the array stays where
    // it is; the loop allocates nothing managed.
    const Vector3* c = controlPoints->Data();
    // One section needs four neighbouring control points, so n points give n - 3 sections; 22
    // points, for example, give 19.
    const int sections = controlPoints->length - 3;
    for (auto _ : state)
    {
        for (int k = 0; k < kBenchSplineCalls; ++k)
        {
            const float s = static_cast<float>(sections) * (static_cast<float>(k) / kBenchSplineCalls);
            // The whole part of s picks the section and the rest is the place within it: with 19
            // sections, k = 5000 gives s = 9.5, so i = 9 and u = 0.5. The minimum keeps c[i + 3]
            // inside the array should s ever reach the number of sections.
            const int i = std::min(static_cast<int>(s), sections - 1);
            const float u = s - static_cast<float>(i);
            benchmark::DoNotOptimize(Vector3(BenchCatmullRom(c[i].x, c[i + 1].x, c[i + 2].x, c[i + 3].x, u),
                                             BenchCatmullRom(c[i].y, c[i + 1].y, c[i + 2].y, c[i + 3].y, u),
                                             BenchCatmullRom(c[i].z, c[i + 1].z, c[i + 2].z, c[i + 3].z, u)));
        }
    }
    state.SetItemsProcessed(state.iterations() * kBenchSplineCalls);
}
BENCHMARK(BM_Tween_InlineCatmullRomOfTheSamePoints);

// A renderer with four materials and a prepared colour tween over them,
// kept out of the player loop.
struct BenchTint
{
    QuarnEngine::MeshRenderer* renderer;
    // Stepped only through ApplyColor with a progress set by hand, as it is disabled in the player
    // loop.
    TweenEngine* tween;
    // Taken from the renderer after the tween was prepared; the direct benchmark writes to these.
    ManagedArrayOf<QuarnEngine::Material*>* materials;
};

BenchTint& BenchTinted()
{
    static BenchTint tint = [] {
        TweenTarget* object = World().MakeObject("Tinted");
        auto* renderer = object->AddComponent<QuarnEngine::MeshRenderer>();
        auto* shared = static_cast<ManagedArrayOf<QuarnEngine::Material*>*>(mr::ArrayNew(mr::ClassOf<QuarnEngine::Material>(), 4));
        // The four start colours differ in red (0, 0.25, 0.5 and 0.75), so the tween has a
        // different start value for each material.
        for (int i = 0; i < 4; ++i)
            shared->Set(i, World().MakeMaterial(QuarnEngine::Color(0.25f * static_cast<float>(i), 0.0f, 1.0f, 1.0f)));
        // The materials have to be on the renderer before the tween is prepared, since preparing
        // is what reads the colours to start from.
        renderer->set_sharedMaterials(shared);
        TweenEngine* tween = World().PrepareColorTween(object, {tweentest::Text("color"), tweentest::Boxed(QuarnEngine::Color(1, 1, 0, 0.5f))});
        // Stepped here alone: a disabled tween never starts nor steps in the
        // frames the other benchmarks run, so it neither finishes and destroys
        // itself under a later repetition nor adds its work to theirs.
        tween->set_enabled(Bool::From(false));
        ManagedArrayOf<QuarnEngine::Material*>* materials = renderer->get_materials();
        // The object and the material array get a handle each, because the struct is a plain
        // static and its pointers alone need not keep managed objects alive.
        mr::GCHandleNewStrong(object);
        mr::GCHandleNewStrong(materials);
        return BenchTint{renderer, tween, materials};
    }();
    return tint;
}

void BM_Tween_ColorStepOverFourMaterials(benchmark::State& state)
{
    BenchTint& tint = BenchTinted();
    float progress = 0.0f;
    for (auto _ : state)
    {
        // Progress is written straight into the tween, so the time measured is that of the step
        // without the clock or the frame around it.
        tint.tween->progress = progress;
        tweensteps::ApplyColor(tint.tween);
        // Climbs in steps of 0.001 and starts again at 0 once it has reached 0.9, so the tween
        // stays short of its end however many iterations run.
        progress = progress < 0.9f ? progress + 1.0e-3f : 0.0f;
    }
    // Items are colour writes, four for each step, as in the direct benchmark.
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_Tween_ColorStepOverFourMaterials);

void BM_Tween_DirectSetColorOnFourMaterials(benchmark::State& state)
{
    BenchTint& tint = BenchTinted();
    ManagedString* property = tweentest::Text("_Color");
    // The property name is made once and rooted, so the loop times SetColor and not the making of
    // a string.
    mr::GCHandleNewStrong(property);
    float progress = 0.0f;
    for (auto _ : state)
    {
        // The colour follows progress, so successive passes do not write one constant value.
        for (int i = 0; i < 4; ++i)
            tint.materials->Get(i)->SetColor(property, QuarnEngine::Color(progress, progress, 1.0f - progress, 1.0f));
        progress = progress < 0.9f ? progress + 1.0e-3f : 0.0f;
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_Tween_DirectSetColorOnFourMaterials);

// --- The screen fade's texture and the colour follow ---

// The screen the solid screen texture is sized by: 2048 x 1536.
class BenchScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 2048; }
    int32_t GetHeight() const override { return 1536; }
};

void UseBenchScreen()
{
    // The static initialiser installs the screen on the first call only, though both the benchmark
    // and the library may come here again. It then stays installed for the rest of the program.
    static BenchScreen* screen = [] {
        auto* made = new BenchScreen();
        ExchangeScreenManager(made);
        return made;
    }();
    (void)screen;
}

void BM_Tween_MakeSolidScreenTexture2048x1536(benchmark::State& state)
{
    World();
    // Needed before the first texture is made, because its size comes from the screen manager.
    UseBenchScreen();
    for (auto _ : state)
    {
        QuarnEngine::Texture2D* texture = TweenEngine::MakeSolidScreenTexture(QuarnEngine::Color(0.0f, 0.0f, 0.0f, 1.0f));
        benchmark::DoNotOptimize(texture);
        state.PauseTiming();
        // Deletes the native texture behind the managed one in each iteration; at about 3.1
        // million pixels apiece, textures left to pile up would soon exhaust memory. The clock is
        // stopped so that only the making is measured.
        DeleteObject(static_cast<Object*>(texture->m_CachedPtr));
        state.ResumeTiming();
    }
    // Items are pixels: 2048 x 1536 = 3,145,728 for each texture.
    state.SetItemsProcessed(state.iterations() * 2048 * 1536);
}
BENCHMARK(BM_Tween_MakeSolidScreenTexture2048x1536)->Unit(benchmark::kMillisecond);

void BM_Tween_FillAndUploadTexture2DDirectly(benchmark::State& state)
{
    World();
    const int width = 2048, height = 1536;
    for (auto _ : state)
    {
        auto* texture = static_cast<Texture2D*>(
            ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        texture->Reset();
        texture->InitTexture(width, height, kTexFormatARGB32, 0, 1, 1, nullptr);
        // The pixel buffer is allocated and filled inside the timing on purpose, since filling is
        // part of the work compared. At four floats a pixel it takes about 50 MB.
        std::vector<ColorRGBAf> pixels(static_cast<size_t>(width) * height, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        texture->SetPixels(0, 0, width, height, width * height, pixels.data(), 0, 0);
        texture->Apply(true, false);
        benchmark::DoNotOptimize(texture);
        state.PauseTiming();
        DeleteObject(texture);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_Tween_FillAndUploadTexture2DDirectly)->Unit(benchmark::kMillisecond);

// A GUI texture stand-in on a root and on 39 children of it, and the
// follow's table.
struct BenchFollowers
{
    TweenTarget* root;
    // Place 0 belongs to the root and places 1 to 39 to its children, so the direct benchmark
    // reaches the same 40 colours without walking the hierarchy.
    ManagedArrayOf<tweentest::TweenTestGuiTexture*>* textures;
    System::Collections::Hashtable* table;
};

BenchFollowers& Followers()
{
    static BenchFollowers followers = [] {
        World();
        tweentest::UseColorHolderStandIns(true);
        auto* textures = static_cast<ManagedArrayOf<tweentest::TweenTestGuiTexture*>*>(
            mr::ArrayNew(mr::ClassOf<tweentest::TweenTestGuiTexture>(), 40));
        mr::GCHandleNewStrong(textures);
        TweenTarget* root = World().MakeObject("Followed");
        mr::GCHandleNewStrong(root);
        for (int i = 0; i < 40; ++i)
        {
            // The first round takes the root itself and the others make children of it, so one
            // FollowColor call on the root has 40 objects to cover.
            TweenTarget* object = i == 0 ? root : World().MakeObject("FollowedChild", root);
            auto* texture = object->AddComponent<tweentest::TweenTestGuiTexture>();
            // The colours start blue and the goal is red, so the red and blue channels have a way
            // to go, while green and alpha are at their goal from the start.
            texture->color = QuarnEngine::Color(0.0f, 0.0f, 1.0f, 1.0f);
            textures->Set(i, texture);
        }
        System::Collections::Hashtable* table = TweenEngine::MakeArgTable(tweentest::Pairs(
            {tweentest::Text("color"), tweentest::Boxed(QuarnEngine::Color(1.0f, 0.0f, 0.0f, 1.0f)), tweentest::Text("duration"),
             tweentest::Boxed(1.0f)}));
        // The same table is passed to FollowColor in every iteration, so it must outlive this
        // function.
        mr::GCHandleNewStrong(table);
        // A frame for the delta time the springs use.
        World().Frames(1);
        return BenchFollowers{root, textures, table};
    }();
    return followers;
}

void BM_Tween_FollowColorOver40Objects(benchmark::State& state)
{
    BenchFollowers& followers = Followers();
    // No frame runs between the calls, so the springs see the same delta time throughout. Each
    // call starts from the colours the one before it left.
    for (auto _ : state)
        TweenEngine::FollowColor(followers.root, followers.table);
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_Tween_FollowColorOver40Objects);

float BenchSpring(float current, float target)
{
    // The velocity starts at zero on each call and is dropped afterwards, so no state is carried
    // from one call to the next; only the colour itself moves on.
    float velocity = 0.0f;
    return QuarnEngine::Mathf::DampTowards(current, target, velocity, 0.05f);
}

void BM_Tween_DirectSpringAndSetterOn40Objects(benchmark::State& state)
{
    BenchFollowers& followers = Followers();
    const QuarnEngine::Color goal(1.0f, 0.0f, 0.0f, 1.0f);
    for (auto _ : state)
    {
        // Works on the same 40 components as the follow benchmark, with one spring for each of the
        // four channels and one write per object: 160 springs in a pass.
        for (int i = 0; i < 40; ++i)
        {
            tweentest::TweenTestGuiTexture* texture = followers.textures->Get(i);
            // Copied before the write, so all four springs start from the same old colour.
            const QuarnEngine::Color c = texture->color;
            texture->color = QuarnEngine::Color(BenchSpring(c.r, goal.r), BenchSpring(c.g, goal.g), BenchSpring(c.b, goal.b),
                                                BenchSpring(c.a, goal.a));
        }
    }
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_Tween_DirectSpringAndSetterOn40Objects);
}  // namespace
