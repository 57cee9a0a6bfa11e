// The on-screen keyboard's emoji filter: the text fields refuse a typed or
// pasted string that holds an emoji. The string is walked by composed
// character sequences (a base character with the combining marks, variation
// selectors and joiners after it); a sequence is an emoji when its first
// character is a supplementary one in U+1D000 to U+1F9FF, when one of the
// units after its first is the keycap U+20E3, or when its first character is
// one of the basic-plane emoji (U+00A9, U+203C, U+2600 and the like).
#pragma once

#include <cstddef>

bool ShellContainsEmoji(const char16_t* text, size_t length);
// The same over UTF-8. Text that is not valid UTF-8 counts as refused too.
bool ShellContainsEmojiUTF8(const char* text, size_t length);
