/*
 * Hands out one identifier text per user and keeps the answer, success or failure, for later
 * calls. The first call after start or after a forget looks in the configuration folder, takes the
 * stored text if it passes the format check, and otherwise makes, stores and returns a new one. A
 * new identifier is returned only once it is on disk, so a launch does not report a value that the
 * next could not read back. One mutex covers the whole lookup, file work included, so threads in a
 * process cannot create two.
 */
#include "Kits/Shell/ShellVendorIdentifier.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>

#include "Kits/Shell/ShellAtomicFile.h"
#include "Kits/Shell/ShellPaths.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Process/GUID.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"

namespace
{
    const char kFileName[] = "vendor-identifier";
    const size_t kIdentifierLength = 36;

    struct VendorState
    {
        bool known = false;
        const char* identifier = nullptr;
    };

    std::mutex& VendorMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    VendorState& State()
    {
        static VendorState state;
        return state;
    }

    // Gives text a lasting address. A deque does not move its elements on push_back, so pointers
    // given out earlier stay valid, also after a forget. The list has no lock of its own; the
    // caller holds the vendor mutex.
    const char* KeepText(const std::string& text)
    {
        static std::deque<std::string> kept;
        kept.push_back(text);
        return kept.back().c_str();
    }

    bool IsDashPosition(size_t i)
    {
        return i == 8 || i == 13 || i == 18 || i == 23;
    }

    // A version-4 UUID from the system's random source; "" when it cannot
    // be read (NewGUID logs why).
    std::string NewIdentifierText()
    {
        const GUID guid = NewGUID();
        if (!guid.IsValid())
            return std::string();
        uint8_t bytes[16];
        std::memcpy(bytes, guid.data, sizeof(bytes));
        // The masks keep the random low bits and fix the high ones: 0xAB in byte 6 becomes 0x4B,
        // and 0xFF in byte 8 becomes 0xBF. In the text these are the digits at positions 14 and
        // 19.
        bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
        bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

        static const char kDigits[] = "0123456789ABCDEF";
        std::string text;
        // Counts hex digits written, not bytes: an even count takes the high half of bytes[byte /
        // 2], an odd one the low half. Dashes do not advance it, so at i = 14 it is 12 and picks
        // the high half of byte 6.
        size_t byte = 0;
        for (size_t i = 0; i < kIdentifierLength; ++i)
        {
            if (IsDashPosition(i))
            {
                text.push_back('-');
                continue;
            }
            const uint8_t value = bytes[byte / 2];
            text.push_back(kDigits[(byte % 2 == 0) ? (value >> 4) : (value & 0x0F)]);
            ++byte;
        }
        return text;
    }

    // The stored identifier, without the line end a hand edit may add.
    bool ReadStored(const std::string& path, std::string& identifier)
    {
        if (!ShellReadWholeFile(path, 256, identifier))
            return false;
        while (!identifier.empty() && (identifier.back() == '\n' || identifier.back() == '\r'))
            identifier.pop_back();
        return true;
    }

    std::string LoadOrCreate(const std::string& path)
    {
        std::string stored;
        const bool existed = ReadStored(path, stored);
        if (existed && IsVendorIdentifierText(stored))
            return stored;
        // Only a missing file leads on to creation. After any other error an identifier may still
        // be there, so the file is left alone.
        if (!existed && errno != ENOENT)
        {
            LogFormat(kLogModeError, 0, "Cannot read the vendor identifier '%s': %s; the device has no identifier",
                      path.c_str(), errno == EINVAL ? "it is not a regular file" : std::strerror(errno));
            return std::string();
        }

        const std::string fresh = NewIdentifierText();
        if (fresh.empty())
            return std::string();
        const std::string line = fresh + "\n";
        ShellRemoveStaleTemporaries(path);
        if (existed)
        {
            LogFormat(kLogModeWarning, 0, "The vendor identifier '%s' was not valid; a new one replaces it", path.c_str());
            if (!ShellWriteFileAtomically(path, line.data(), line.size(), kShellAtomicWriteReplace))
            {
                LogFormat(kLogModeError, 0, "Cannot store the vendor identifier '%s': %s; the device has no identifier",
                          path.c_str(), std::strerror(errno));
                return std::string();
            }
            return fresh;
        }
        // Create-only makes the first writer win when two processes start together; the loser gets
        // EEXIST and adopts the stored text below.
        if (ShellWriteFileAtomically(path, line.data(), line.size(), kShellAtomicWriteCreateOnly))
            return fresh;
        if (errno == EEXIST && ReadStored(path, stored) && IsVendorIdentifierText(stored))
            return stored; // another process made it first
        LogFormat(kLogModeError, 0, "Cannot store the vendor identifier '%s': %s; the device has no identifier",
                  path.c_str(), std::strerror(errno));
        return std::string();
    }
}

// The length check comes first, since the dash positions only make sense for 36 characters.
// Lower-case digits are refused.
bool IsVendorIdentifierText(const std::string& text)
{
    if (text.size() != kIdentifierLength)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (IsDashPosition(i) ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

const char* ShellGetVendorIdentifier()
{
    std::lock_guard<std::mutex> lock(VendorMutex());
    VendorState& state = State();
    if (!state.known)
    {
        const char* folder = ShellGetUserConfigPath();
        if (folder == nullptr)
            LogFormat(kLogModeError, 0, "There is no user configuration folder for the vendor identifier; the device has no identifier");
        const std::string identifier = folder != nullptr ? LoadOrCreate(JoinPath(folder, kFileName)) : std::string();
        state.identifier = identifier.empty() ? nullptr : KeepText(identifier);
        // Set on failure too: later calls return null at once, without logging or touching the
        // file again, until ShellForgetVendorIdentifier.
        state.known = true;
    }
    return state.identifier;
}

void ShellForgetVendorIdentifier()
{
    std::lock_guard<std::mutex> lock(VendorMutex());
    State() = VendorState();
}
