// The spectrum of a group's last frames: a window, then an iterative
// radix-2 FFT in double precision. Window values and twiddle factors come
// from the portable sine and cosine, so the figures are the same bits on
// every processor.

#include <cmath>

#include "Kits/Audio/AudioKitPrivate.h"
#include "Runtime/Core/Math/PortableMath.h"

namespace audiokit
{
namespace
{
const double kSpectrumPi = 3.14159265358979323846;

// Value of the window at sample n. Dividing by count, not count - 1, makes the window periodic:
// the triangle is 0 at n = 0 and 1 at n = count / 2, and for count 64 n = 16 gives x = -0.5 and so
// 0.5.
double WindowValue(FMOD_DSP_FFT_WINDOW window, int n, int count)
{
    const double phase = 2.0 * kSpectrumPi * n / count;
    switch (window)
    {
    case FMOD_DSP_FFT_WINDOW_TRIANGLE:
    {
        const double x = 2.0 * n / count - 1.0;
        return 1.0 - (x < 0.0 ? -x : x);
    }
    case FMOD_DSP_FFT_WINDOW_HAMMING: return 0.54 - 0.46 * PortableCos(phase);
    case FMOD_DSP_FFT_WINDOW_HANNING: return 0.5 - 0.5 * PortableCos(phase);
    case FMOD_DSP_FFT_WINDOW_BLACKMAN: return 0.42 - 0.5 * PortableCos(phase) + 0.08 * PortableCos(2.0 * phase);
    case FMOD_DSP_FFT_WINDOW_BLACKMANHARRIS:
        return 0.35875 - 0.48829 * PortableCos(phase) + 0.14128 * PortableCos(2.0 * phase) -
               0.01168 * PortableCos(3.0 * phase);
    // The rectangular window, and also any value not listed.
    default: return 1.0;
    }
}
}  // namespace

// Fills all count entries of spectrum. count must be a power of two, since both the bit reversal
// and the doubling stages depend on it.
void ComputeSpectrum(const float* samples, int count, FMOD_DSP_FFT_WINDOW window, float* spectrum)
{
    const size_t bytes = sizeof(double) * static_cast<size_t>(count);
    double* re = static_cast<double*>(Allocate(bytes, FMOD_MEMORY_NORMAL, __FILE__));
    double* im = static_cast<double*>(Allocate(bytes, FMOD_MEMORY_NORMAL, __FILE__));
    if (re == nullptr || im == nullptr)
    {
        Free(re, FMOD_MEMORY_NORMAL, __FILE__);
        Free(im, FMOD_MEMORY_NORMAL, __FILE__);
        // Without working memory the caller gets a spectrum of zeros, not an untouched array.
        for (int i = 0; i < count; ++i)
            spectrum[i] = 0.0f;
        return;
    }
    double windowSum = 0.0;
    int bits = 0;
    while ((1 << bits) < count)
        ++bits;
    for (int n = 0; n < count; ++n)
    {
        const double w = WindowValue(window, n, count);
        windowSum += w;
        // Bit-reversed order for the in-place transform.
        int reversed = 0;
        // Mirrors the low bits of n: with count 8, sample 1 (001) lands in slot 4 (100).
        for (int b = 0; b < bits; ++b)
            reversed |= ((n >> b) & 1) << (bits - 1 - b);
        re[reversed] = samples[n] * w;
        im[reversed] = 0.0;
    }
    for (int size = 2; size <= count; size <<= 1)
    {
        const int half = size / 2;
        for (int k = 0; k < half; ++k)
        {
            double s, c;
            // One twiddle serves every butterfly with this k in the stage, so it is computed
            // outside the inner loop.
            PortableSinCos(-2.0 * kSpectrumPi * k / size, s, c);
            for (int start = 0; start < count; start += size)
            {
                const int a = start + k;
                const int b = a + half;
                const double tr = re[b] * c - im[b] * s;
                const double ti = re[b] * s + im[b] * c;
                // Slot b is written first because it needs the old value of slot a.
                re[b] = re[a] - tr;
                im[b] = im[a] - ti;
                re[a] += tr;
                im[a] += ti;
            }
        }
    }
    // A full-scale sine on a bin gives 1: one-sided amplitude over the
    // window's sum.
    const double scale = windowSum > 0.0 ? 2.0 / windowSum : 0.0;
    for (int k = 0; k < count; ++k)
    {
        // For real input the upper half mirrors the lower, so it is cleared.
        if (k > count / 2)
        {
            spectrum[k] = 0.0f;
            continue;
        }
        const double magnitude = std::sqrt(re[k] * re[k] + im[k] * im[k]);
        // Bin 0 and the bin at half the rate have no mirror image, so the factor 2 in scale is
        // undone for them. With count 64 and no window the scale is 1/32: a constant 1 sums to 64
        // in bin 0 and gives 64 / 32 * 0.5 = 1.
        const double edge = (k == 0 || k == count / 2) ? 0.5 : 1.0;
        spectrum[k] = static_cast<float>(magnitude * scale * edge);
    }
    Free(re, FMOD_MEMORY_NORMAL, __FILE__);
    Free(im, FMOD_MEMORY_NORMAL, __FILE__);
}
}  // namespace audiokit
