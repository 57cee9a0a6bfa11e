/*
 * Makes 128-bit identifiers from the kernel's random source and prints them as hexadecimal text.
 * NewGUID tries getrandom first and opens /dev/urandom only when that fails. Both readers report
 * success only once the whole buffer is filled, so a partly filled buffer never reaches a GUID.
 */
#include "Runtime/Core/Process/GUID.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
    bool ReadFromGetRandom(unsigned char* out, size_t size)
    {
        size_t filled = 0;
        while (filled < size)
        {
            // The call may deliver fewer bytes than asked for, so each round continues at out +
            // filled.
            const ssize_t got = getrandom(out + filled, size - filled, 0);
            if (got < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            filled += static_cast<size_t>(got);
        }
        return true;
    }

    // For kernels without getrandom.
    bool ReadFromDevice(unsigned char* out, size_t size)
    {
        const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        size_t filled = 0;
        while (filled < size)
        {
            const ssize_t got = read(fd, out + filled, size - filled);
            if (got < 0 && errno == EINTR)
                continue;
            // Zero means end of file. Stopping here leaves filled short of size, which the final
            // comparison reports as a failure.
            if (got <= 0)
                break;
            filled += static_cast<size_t>(got);
        }
        close(fd);
        return filled == size;
    }
}

GUID NewGUID()
{
    unsigned char bytes[16];
    GUID guid;
    if (!ReadFromGetRandom(bytes, sizeof(bytes)) && !ReadFromDevice(bytes, sizeof(bytes)))
    {
        LogFormat(kLogModeError, 0, "Failed to read random bytes for a new GUID: %s", std::strerror(errno));
        return guid;
    }
    std::memcpy(guid.data, bytes, sizeof(bytes));
    return guid;
}

std::string GUIDToString(const GUID& guid)
{
    // Four words of eight digits plus the terminator make 33. The zero padding keeps each word at
    // eight digits, so 0xe prints as 0000000e.
    char text[33];
    std::snprintf(text, sizeof(text), "%08x%08x%08x%08x", guid.data[0], guid.data[1], guid.data[2], guid.data[3]);
    return std::string(text, 32);
}
