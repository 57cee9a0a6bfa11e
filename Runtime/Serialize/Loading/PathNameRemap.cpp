/*
 * Set and Find both search through LowerBound, so entries are inserted in the same order they are
 * later looked up by, and a path counts as present only if the entry found there also compares
 * equal.
 */
#include "Runtime/Serialize/Loading/PathNameRemap.h"

#include <algorithm>

#include "Runtime/Serialize/SerializedFileFormat.h"

std::vector<std::pair<std::string, std::string>>::const_iterator PathRemapTable::LowerBound(const char* path) const
{
    return std::lower_bound(m_Entries.begin(), m_Entries.end(), path,
                            [](const std::pair<std::string, std::string>& entry, const char* key) {
                                return CompareCaseInsensitiveASCII(entry.first.c_str(), key) < 0;
                            });
}

void PathRemapTable::Set(const char* path, const char* diskPath)
{
    if (path == nullptr)
        return;
    auto found = LowerBound(path);
    // LowerBound may return end() or the next larger path, so both tests are needed, in this
    // order.
    const bool exists = found != m_Entries.end() && CompareCaseInsensitiveASCII(found->first.c_str(), path) == 0;
    if (diskPath == nullptr || diskPath[0] == '\0')
    {
        if (exists)
            m_Entries.erase(found);
        return;
    }
    // The search position doubles as the insertion point that keeps the vector sorted.
    if (!exists)
        m_Entries.insert(found, std::make_pair(std::string(path), std::string(diskPath)));
}

bool PathRemapTable::Find(const char* path, std::string& outDiskPath) const
{
    if (path == nullptr)
        return false;
    auto found = LowerBound(path);
    if (found == m_Entries.end() || CompareCaseInsensitiveASCII(found->first.c_str(), path) != 0)
        return false;
    // Written only on a hit; a miss leaves the caller's string as it was.
    outDiskPath = found->second;
    return true;
}
