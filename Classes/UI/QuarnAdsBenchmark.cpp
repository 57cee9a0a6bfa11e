// Banners through a rotation: 1,000 banners of both types over one parent,
// hidden by the will-rotate notification and laid out again at the new
// size by the did-rotate one, against computing the same centres for the
// same sizes in a plain loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "Classes/UI/QuarnAds.h"

namespace
{
const int kBanners = 1000;

struct BenchParent : ShellAdParentView
{
    double width = 320;
    double height = 480;
    double GetBoundsWidth() const override { return width; }
    double GetBoundsHeight() const override { return height; }
};

void BM_AdBanners_LaidOutThroughARotation(benchmark::State& state)
{
    ShellAdKitSetPresent(true);
    BenchParent parent;
    std::vector<QuarnADBanner*> banners;
    for (int i = 0; i < kBanners; ++i)
    {
        QuarnADBanner* banner = QuarnADBanner::Create(&parent, i % 16, i % 2);
        banner->ShowBanner(true);
        banners.push_back(banner);
    }
    double sum = 0;
    for (auto _ : state)
    {
        PostViewNotification(kQuarnInterfaceWillChangeOrientation);
        std::swap(parent.width, parent.height);
        PostViewNotification(kQuarnInterfaceDidChangeOrientation);
        sum += banners.back()->GetView()->centerY;
    }
    benchmark::DoNotOptimize(sum);
    for (QuarnADBanner* banner : banners)
        banner->Release();
    ShellAdKitSetPresent(false);
    state.SetItemsProcessed(state.iterations() * kBanners);
}
BENCHMARK(BM_AdBanners_LaidOutThroughARotation);

// The same centres: each banner's fitted size, then its x and y by its code.
void BM_AdBanners_CentresInAPlainLoop(benchmark::State& state)
{
    struct Plain
    {
        int type;
        int layout;
        double x, y;
    };
    std::vector<Plain> banners;
    for (int i = 0; i < kBanners; ++i)
        banners.push_back({i % 2, i % 16, 0, 0});
    double width = 320;
    double height = 480;
    double sum = 0;
    for (auto _ : state)
    {
        std::swap(width, height);
        for (Plain& b : banners)
        {
            const double bw = b.type == 1 ? 300 : width;
            const double bh = b.type == 1 ? 250 : (width > height ? 32 : (width >= 768 ? 66 : 50));
            const int column = (b.layout >> 2) & 3;
            b.x = b.type == 0 ? width / 2 : column == 0 ? bw / 2 : column == 1 ? width - bw / 2 : width / 2;
            const int row = b.layout & (b.type == 1 ? 3 : 1);
            b.y = row == 0 ? bh / 2 : row == 1 ? height - bh / 2 : height / 2;
            benchmark::DoNotOptimize(b.x);
        }
        sum += banners.back().y;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kBanners);
}
BENCHMARK(BM_AdBanners_CentresInAPlainLoop);
}  // namespace
