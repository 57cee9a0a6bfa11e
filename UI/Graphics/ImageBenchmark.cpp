// An image's mesh build into the shared vertex builder: sliced (nine
// quads), tiled (a 100 x 100 sprite over 250 x 100: three tiles) and filled
// radially to 0.6 (three quarters, one cut), each against the simple build
// (one quad) of the same sprite and rect. The ratio is the cost of the
// shape over the plain quad.
#include <benchmark/benchmark.h>

#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedSprite.h"
#include "ScriptingAPI/ManagedTexture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/VertexHelper.h"
#include "UI/Testing/GraphicDoubles.h"

namespace
{
namespace qe = QuarnEngine;

// The comma expression adds the test double classes during static initialisation and yields true.
// ImageBenchWorld reads the flag before it starts the player, so the classes are added by then.
const bool s_ImageBenchDoublesAdded = (uitest::AddUITestClasses(&uitest::AddGraphicDoubleClasses), true);

// One image of each shape, alive for the process.
struct ImageBench
{
    // Slots follow the types array in ImageBenchWorld: simple, sliced, tiled, filled. The BM
    // functions pass these indices as plain numbers, so a reordering has to be made in both
    // places.
    qe::UI::Image* images[4] = {};
};

ImageBench* ImageBenchWorld()
{
    // The static initialiser runs the lambda once, on the first call, so setup stays outside the
    // timed loops. A failed start is kept too: the pointer stays null and each benchmark then
    // skips.
    static ImageBench* bench = []() -> ImageBench* {
        if (!s_ImageBenchDoublesAdded || !uitest::StartUIPlayer().empty())
            return nullptr;
        static uitest::UIWorld* world = new uitest::UIWorld();
        qe::Canvas* canvas = uitest::MakeGraphicCanvas(*world, "ImageBenchCanvas");
        qe::Texture2D* texture = quarnapi::NewTexture2D(100, 100, 4, ::Bool::From(false));
        qe::Sprite* sprite = qe::Sprite::Create(texture, qe::Rect(0, 0, 100, 100), qe::Vector2(0.5f, 0.5f), 100.0f, 0,
                                                0, qe::Vector4(20, 20, 20, 20));
        qe::Sprite* borderless = qe::Sprite::Create(texture, qe::Rect(0, 0, 100, 100), qe::Vector2(0.5f, 0.5f));
        auto* made = new ImageBench();
        const int32_t types[4] = {qe::UI::kImageSimple, qe::UI::kImageSliced, qe::UI::kImageTiled, qe::UI::kImageFilled};
        // ImageBench comes from plain new, so the images and the two sprites are also stored in
        // this managed array, which a registered root keeps reachable. Its six slots are images 0
        // to 3, then the sprites at 4 and 5.
        static ManagedArrayOf<ManagedObject*>* roots =
            static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 6));
        // RegisterStaticRoot takes the address of this variable, so it needs static storage: a
        // local would be gone once the lambda returns.
        static ManagedObject* root = roots;
        mr::RegisterStaticRoot(&root);
        for (int32_t i = 0; i < 4; ++i)
        {
            qe::GameObject* object = world->MakeObject("ImageBench", canvas->get_gameObject());
            object->AddComponent<qe::RectTransform>()->set_sizeDelta(qe::Vector2(250.0f, 100.0f));
            object->AddComponent<qe::CanvasRenderer>();
            qe::UI::Image* image = object->AddComponent<qe::UI::Image>();
            // The tiled image takes the sprite without borders, so its mesh is centre tiles alone,
            // 100, 100 and 50 wide over 250. Borders would add edge strips and corners to the
            // count.
            image->SetSprite(types[i] == qe::UI::kImageTiled ? borderless : sprite);
            image->SetImageType(types[i]);
            // Every image gets the amount, but only the filled shape uses it: 0.6 of four quarters
            // is 2.4, so two are whole and the third is cut at 0.4.
            image->SetFillAmount(0.6f);
            made->images[i] = image;
            roots->Set(i, image);
        }
        roots->Set(4, sprite);
        roots->Set(5, borderless);
        world->Frames(1);
        return made;
    }();
    return bench;
}

void BuildImage(benchmark::State& state, int32_t which)
{
    ImageBench* bench = ImageBenchWorld();
    if (bench == nullptr)
    {
        state.SkipWithError("the UI harness did not start");
        return;
    }
    qe::UI::Image* image = bench->images[which];
    qe::UI::VertexHelper* builder = qe::UI::CanvasGraphic::GetSharedVertexHelper();
    for (auto _ : state)
    {
        image->OnPopulateMesh(builder);
        benchmark::DoNotOptimize(builder->VertexCount());
    }
    // Read after the loop, so the report shows the size of the mesh beside its time. At four
    // vertices a quad, one simple build makes 4 and one sliced build 36.
    state.counters["vertices"] = builder->VertexCount();
}

void BM_Image_SimpleBuild(benchmark::State& state) { BuildImage(state, 0); }
void BM_Image_SlicedBuild(benchmark::State& state) { BuildImage(state, 1); }
void BM_Image_TiledBuild(benchmark::State& state) { BuildImage(state, 2); }
void BM_Image_RadialFullBuild(benchmark::State& state) { BuildImage(state, 3); }
BENCHMARK(BM_Image_SimpleBuild);
BENCHMARK(BM_Image_SlicedBuild);
BENCHMARK(BM_Image_TiledBuild);
BENCHMARK(BM_Image_RadialFullBuild);
}  // namespace
