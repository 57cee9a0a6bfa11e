/*
 * Checks URL texts, records the web ones and passes them to an opener if one is set. ShellOpenURL
 * drops text that is no URL, logs an error for other schemes and goes on only with http and https.
 * One mutex covers both the recorded list and the opener.
 */
#include "Kits/Shell/ShellOpenURL.h"

#include <cstring>
#include <mutex>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
struct OpenedURLs
{
    std::mutex mutex;
    std::vector<std::string> urls;
    ShellURLOpener opener = nullptr;
};

OpenedURLs& State()
{
    static OpenedURLs state;
    return state;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Unreserved and reserved characters of a URL; '%' is checked apart.
bool IsURLCharacter(char c)
{
    // strchr also finds the terminating zero of its string, so '\0' has to be excluded first.
    return IsAsciiLetter(c) || IsAsciiDigit(c) || (c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr);
}
}  // namespace

bool ShellIsOpenableURL(const char* text)
{
    if (text == nullptr || !IsAsciiLetter(text[0]))
        return false;
    size_t at = 1;
    while (IsAsciiLetter(text[at]) || IsAsciiDigit(text[at]) || text[at] == '+' || text[at] == '-' || text[at] == '.')
        ++at;
    if (text[at] != ':')
        return false;
    for (++at; text[at] != '\0'; ++at)
    {
        if (text[at] == '%')
        {
            // For a '%' at the very end the first test meets the terminator and the second is not
            // made, so nothing past the end is read. A text ending in "%4" fails at the second
            // test.
            if (!IsHexDigit(text[at + 1]) || !IsHexDigit(text[at + 2]))
                return false;
            at += 2;
        }
        else if (!IsURLCharacter(text[at]))
            return false;
    }
    return true;
}

bool ShellIsWebURL(const char* text)
{
    if (!ShellIsOpenableURL(text))
        return false;
    const char* colon = std::strchr(text, ':');
    // The check above guarantees a colon. The scheme is lowered before it is compared, so "HTTPS"
    // counts as a web scheme too.
    std::string scheme(text, static_cast<size_t>(colon - text));
    for (char& c : scheme)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return scheme == "http" || scheme == "https";
}

void ShellOpenURL(const char* text)
{
    if (!ShellIsOpenableURL(text))
        return;
    if (!ShellIsWebURL(text))
    {
        const char* colon = std::strchr(text, ':');
        const std::string scheme(text, static_cast<size_t>(colon - text));
        LogFormat(kLogModeError, 0, "Shell: a URL of the scheme '%s' is not opened; only http and https are", scheme.c_str());
        return;
    }
    ShellURLOpener opener = nullptr;
    {
        OpenedURLs& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        // Recorded even when no opener is set.
        state.urls.emplace_back(text);
        opener = state.opener;
    }
    // Called after the lock is released, so that an opener may itself call ShellGetOpenedURLs or
    // ShellSetURLOpener without a deadlock.
    if (opener != nullptr)
        opener(text);
}

std::vector<std::string> ShellGetOpenedURLs()
{
    OpenedURLs& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.urls;
}

void ShellClearOpenedURLs()
{
    OpenedURLs& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.urls.clear();
}

ShellURLOpener ShellSetURLOpener(ShellURLOpener opener)
{
    OpenedURLs& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Handed back so that a caller can install it again later; null means that none was set.
    const ShellURLOpener previous = state.opener;
    state.opener = opener;
    return previous;
}
