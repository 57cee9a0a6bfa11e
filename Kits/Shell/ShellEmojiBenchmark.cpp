// The keyboard's emoji filter over 1 MB of mixed text without an emoji (so it
// walks all of it) against a plain walk of the same UTF-16 units.
#include <benchmark/benchmark.h>

#include <string>

#include "Kits/Shell/ShellEmoji.h"

namespace
{
// Latin with accents and combining marks, Cyrillic, CJK, a supplementary
// ideograph and punctuation: about 1 MB of units.
const std::u16string& MixedText()
{
    static const std::u16string text = [] {
        const std::u16string piece = u"Hello, caf\u00E9 e\u0301t\u00E9 \u041F\u0440\u0438\u0432\u0435\u0442 "
                                     u"\u4F60\u597D\u4E16\u754C \U00020000 12345 \u2014 ok?\n";
        std::u16string all;
        while (all.size() * sizeof(char16_t) < 1024 * 1024)
            all += piece;
        return all;
    }();
    return text;
}

void BM_EmojiFilter1MB(benchmark::State& state)
{
    const std::u16string& text = MixedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(ShellContainsEmoji(text.data(), text.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_EmojiFilter1MB);

// Counts the high surrogates: one look at every unit.
void BM_PlainUtf16Walk1MB(benchmark::State& state)
{
    const std::u16string& text = MixedText();
    for (auto _ : state)
    {
        size_t count = 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            benchmark::DoNotOptimize(count);
            count += text[i] >= 0xD800 && text[i] <= 0xDBFF;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_PlainUtf16Walk1MB);
}  // namespace
