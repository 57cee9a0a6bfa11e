// Checks pixels of a PNG frame the player wrote, for the end-to-end tests.
//
//   FramePixelCheck <png> <width> <height> <tolerance> [scale:N] x,y=r,g,b ...
//
// Decodes the file with libpng as RGBA, rows top-down (image coordinates,
// origin top-left), checks its size and that each listed pixel is within the
// tolerance on every colour channel. Prints every mismatch; exit status 0
// when all hold, 1 when one does not, 2 for bad arguments or a file that is
// not a PNG.
//
// A probe may also look for a shape in a region instead of one pixel:
//
//   find:x0,y0,x1,y1=r,g,b~t@w0-w1,h0-h1
//
// collects the pixels of the inclusive rectangle (x0,y0)-(x1,y1) within t of
// the colour on every channel; it holds when there is one and the bounding
// box of all of them is w0 to w1 pixels wide and h0 to h1 high (so a stray
// pixel of the colour elsewhere in the region breaks it). The box found is
// printed.
//
// A probe may also compare how far two regions lean towards one colour
// channel:
//
//   lean:x0,y0,x1,y1>x2,y2,x3,y3@c~m
//
// holds when the mean colour of the first inclusive rectangle leans towards
// channel c (r, g or b) by at least m more than the second's, a colour's lean
// being that channel minus the mean of the other two (so that a grey region
// leans nowhere). Both means and leans are printed.
//
// "scale:N" among the probes reads an enlarged frame (docs/run-frame.png):
// the file must be N times the size given, made of N x N blocks of one
// colour each, and the probes look at the frame those blocks stand for.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
struct Probe
{
    int x, y, r, g, b;
};

bool ParseProbe(const char* text, Probe& out)
{
    char tail = 0;
    return std::sscanf(text, "%d,%d=%d,%d,%d%c", &out.x, &out.y, &out.r, &out.g, &out.b, &tail) == 5;
}

struct RegionProbe
{
    int x0, y0, x1, y1, r, g, b, tolerance, minWidth, maxWidth, minHeight, maxHeight;
};

bool ParseRegionProbe(const char* text, RegionProbe& out)
{
    char tail = 0;
    return std::sscanf(text, "find:%d,%d,%d,%d=%d,%d,%d~%d@%d-%d,%d-%d%c", &out.x0, &out.y0, &out.x1, &out.y1, &out.r,
                       &out.g, &out.b, &out.tolerance, &out.minWidth, &out.maxWidth, &out.minHeight, &out.maxHeight,
                       &tail) == 12;
}

struct LeanProbe
{
    int a[4], b[4];
    int channel;
    int margin;
};

bool ParseLeanProbe(const char* text, LeanProbe& out)
{
    char channel = 0, tail = 0;
    if (std::sscanf(text, "lean:%d,%d,%d,%d>%d,%d,%d,%d@%c~%d%c", &out.a[0], &out.a[1], &out.a[2], &out.a[3],
                    &out.b[0], &out.b[1], &out.b[2], &out.b[3], &channel, &out.margin, &tail) != 10)
        return false;
    const char* channels = "rgb";
    const char* found = std::strchr(channels, channel);
    if (channel == 0 || found == nullptr)
        return false;
    out.channel = static_cast<int>(found - channels);
    return true;
}

// The mean colour of an inclusive rectangle; false when it leaves the frame.
bool MeanColour(const int* box, const std::vector<unsigned char>& pixels, int width, int height, double* mean)
{
    if (box[0] < 0 || box[1] < 0 || box[2] >= width || box[3] >= height || box[0] > box[2] || box[1] > box[3])
        return false;
    double sum[3] = {0, 0, 0};
    int count = 0;
    for (int y = box[1]; y <= box[3]; ++y)
    {
        for (int x = box[0]; x <= box[2]; ++x)
        {
            const unsigned char* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++count;
        }
    }
    for (int c = 0; c < 3; ++c)
        mean[c] = sum[c] / count;
    return true;
}

// 0 when the lean probe holds; prints both regions.
int CheckLean(const LeanProbe& probe, const std::vector<unsigned char>& pixels, int width, int height)
{
    double a[3], b[3];
    if (!MeanColour(probe.a, pixels, width, height, a) || !MeanColour(probe.b, pixels, width, height, b))
    {
        std::printf("lean regions (%d,%d)-(%d,%d) and (%d,%d)-(%d,%d): one lies outside the frame\n", probe.a[0],
                    probe.a[1], probe.a[2], probe.a[3], probe.b[0], probe.b[1], probe.b[2], probe.b[3]);
        return 1;
    }
    const int c = probe.channel;
    const double leanA = a[c] - (a[(c + 1) % 3] + a[(c + 2) % 3]) / 2.0;
    const double leanB = b[c] - (b[(c + 1) % 3] + b[(c + 2) % 3]) / 2.0;
    const char name = "rgb"[c];
    std::printf("lean to %c: (%d,%d)-(%d,%d) mean (%.1f,%.1f,%.1f) leans %.1f, (%d,%d)-(%d,%d) mean (%.1f,%.1f,%.1f) "
                "leans %.1f\n",
                name, probe.a[0], probe.a[1], probe.a[2], probe.a[3], a[0], a[1], a[2], leanA, probe.b[0], probe.b[1],
                probe.b[2], probe.b[3], b[0], b[1], b[2], leanB);
    if (leanA - leanB < probe.margin)
    {
        std::printf("expected the first to lean at least %d more\n", probe.margin);
        return 1;
    }
    return 0;
}

// 0 when the region probe holds; prints what it found.
int CheckRegion(const RegionProbe& probe, const std::vector<unsigned char>& pixels, int width, int height)
{
    if (probe.x0 < 0 || probe.y0 < 0 || probe.x1 >= width || probe.y1 >= height || probe.x0 > probe.x1 ||
        probe.y0 > probe.y1)
    {
        std::printf("region (%d,%d)-(%d,%d) lies outside the frame\n", probe.x0, probe.y0, probe.x1, probe.y1);
        return 1;
    }
    int left = width, top = height, right = -1, bottom = -1, count = 0;
    const int expected[3] = {probe.r, probe.g, probe.b};
    for (int y = probe.y0; y <= probe.y1; ++y)
    {
        for (int x = probe.x0; x <= probe.x1; ++x)
        {
            const unsigned char* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
            bool match = true;
            for (int c = 0; c < 3; ++c)
                match = match && std::abs(p[c] - expected[c]) <= probe.tolerance;
            if (!match)
                continue;
            ++count;
            left = x < left ? x : left;
            right = x > right ? x : right;
            top = y < top ? y : top;
            bottom = y > bottom ? y : bottom;
        }
    }
    if (count == 0)
    {
        std::printf("region (%d,%d)-(%d,%d) has no pixel of (%d,%d,%d) +-%d\n", probe.x0, probe.y0, probe.x1, probe.y1,
                    probe.r, probe.g, probe.b, probe.tolerance);
        return 1;
    }
    const int boxWidth = right - left + 1;
    const int boxHeight = bottom - top + 1;
    std::printf("region (%d,%d)-(%d,%d): %d pixels of (%d,%d,%d) in (%d,%d)-(%d,%d), %dx%d\n", probe.x0, probe.y0,
                probe.x1, probe.y1, count, probe.r, probe.g, probe.b, left, top, right, bottom, boxWidth, boxHeight);
    if (boxWidth < probe.minWidth || boxWidth > probe.maxWidth || boxHeight < probe.minHeight ||
        boxHeight > probe.maxHeight)
    {
        std::printf("expected %d-%d x %d-%d\n", probe.minWidth, probe.maxWidth, probe.minHeight, probe.maxHeight);
        return 1;
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
    {
        std::fprintf(stderr, "usage: FramePixelCheck <png> <width> <height> <tolerance> x,y=r,g,b|find:... ...\n");
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const int tolerance = std::atoi(argv[4]);
    std::vector<Probe> probes;
    std::vector<RegionProbe> regions;
    std::vector<LeanProbe> leans;
    int scale = 1;
    for (int i = 5; i < argc; ++i)
    {
        Probe probe{};
        RegionProbe region{};
        char tail = 0;
        if (std::strncmp(argv[i], "scale:", 6) == 0)
        {
            if (std::sscanf(argv[i], "scale:%d%c", &scale, &tail) != 1 || scale < 1 || scale > 16)
            {
                std::fprintf(stderr, "FramePixelCheck: '%s' is not scale:N (1 to 16)\n", argv[i]);
                return 2;
            }
            continue;
        }
        if (std::strncmp(argv[i], "lean:", 5) == 0)
        {
            LeanProbe lean{};
            if (!ParseLeanProbe(argv[i], lean))
            {
                std::fprintf(stderr, "FramePixelCheck: '%s' is not lean:x0,y0,x1,y1>x2,y2,x3,y3@c~m\n", argv[i]);
                return 2;
            }
            leans.push_back(lean);
            continue;
        }
        if (std::strncmp(argv[i], "find:", 5) == 0)
        {
            if (!ParseRegionProbe(argv[i], region))
            {
                std::fprintf(stderr, "FramePixelCheck: '%s' is not find:x0,y0,x1,y1=r,g,b~t@w0-w1,h0-h1\n", argv[i]);
                return 2;
            }
            regions.push_back(region);
            continue;
        }
        if (!ParseProbe(argv[i], probe))
        {
            std::fprintf(stderr, "FramePixelCheck: '%s' is not x,y=r,g,b\n", argv[i]);
            return 2;
        }
        probes.push_back(probe);
    }

    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, argv[1]) == 0)
    {
        std::fprintf(stderr, "FramePixelCheck: cannot read %s (%s)\n", argv[1], image.message);
        return 2;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        std::fprintf(stderr, "FramePixelCheck: cannot decode %s (%s)\n", argv[1], image.message);
        png_image_free(&image);
        return 2;
    }
    if (static_cast<int>(image.width) != width * scale || static_cast<int>(image.height) != height * scale)
    {
        std::printf("%s is %ux%u, expected %dx%d\n", argv[1], image.width, image.height, width * scale,
                    height * scale);
        return 1;
    }
    if (scale > 1)
    {
        // Every block one colour; the frame is the blocks' top-left pixels.
        const size_t bigWidth = image.width;
        std::vector<unsigned char> frame(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height * scale; ++y)
        {
            for (int x = 0; x < width * scale; ++x)
            {
                const unsigned char* p = pixels.data() + (static_cast<size_t>(y) * bigWidth + x) * 4;
                const unsigned char* corner =
                    pixels.data() + (static_cast<size_t>(y - y % scale) * bigWidth + (x - x % scale)) * 4;
                if (std::memcmp(p, corner, 4) != 0)
                {
                    std::printf("%s is not a frame enlarged %d times: (%d,%d) differs from its block\n", argv[1],
                                scale, x, y);
                    return 1;
                }
                if (x % scale == 0 && y % scale == 0)
                    std::memcpy(frame.data() + (static_cast<size_t>(y / scale) * width + x / scale) * 4, p, 4);
            }
        }
        pixels.swap(frame);
    }

    int failures = 0;
    for (const Probe& probe : probes)
    {
        if (probe.x < 0 || probe.y < 0 || probe.x >= width || probe.y >= height)
        {
            std::printf("(%d,%d) lies outside the frame\n", probe.x, probe.y);
            ++failures;
            continue;
        }
        const unsigned char* p = pixels.data() + (static_cast<size_t>(probe.y) * width + probe.x) * 4;
        const int expected[3] = {probe.r, probe.g, probe.b};
        bool ok = true;
        for (int c = 0; c < 3; ++c)
            ok = ok && std::abs(p[c] - expected[c]) <= tolerance;
        if (!ok)
        {
            std::printf("(%d,%d) is (%d,%d,%d), expected (%d,%d,%d) +-%d\n", probe.x, probe.y, p[0], p[1], p[2],
                        probe.r, probe.g, probe.b, tolerance);
            ++failures;
        }
    }
    for (const RegionProbe& region : regions)
        failures += CheckRegion(region, pixels, width, height);
    for (const LeanProbe& lean : leans)
        failures += CheckLean(lean, pixels, width, height);
    return failures == 0 ? 0 : 1;
}
