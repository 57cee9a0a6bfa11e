// Checks pixels of a PNG frame the player wrote, for the end-to-end tests.
//
//   FramePixelCheck <png> <width> <height> <tolerance> x,y=r,g,b ...
//
// Decodes the file with libpng as RGBA, rows top-down (image coordinates,
// origin top-left), checks its size and that each listed pixel is within the
// tolerance on every colour channel. Prints every mismatch; exit status 0
// when all hold, 1 when one does not, 2 for bad arguments or a file that is
// not a PNG.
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
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
    {
        std::fprintf(stderr, "usage: FramePixelCheck <png> <width> <height> <tolerance> x,y=r,g,b ...\n");
        return 2;
    }
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const int tolerance = std::atoi(argv[4]);
    std::vector<Probe> probes;
    for (int i = 5; i < argc; ++i)
    {
        Probe probe{};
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
    if (static_cast<int>(image.width) != width || static_cast<int>(image.height) != height)
    {
        std::printf("%s is %ux%u, expected %dx%d\n", argv[1], image.width, image.height, width, height);
        return 1;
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
    return failures == 0 ? 0 : 1;
}
