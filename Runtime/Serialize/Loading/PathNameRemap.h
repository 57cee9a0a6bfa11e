// The path remap table: on which disk path the bytes of a named serialized
// file are found ("library/quarn default resources" lives in the
// application bundle, for instance). Paths compare ASCII case-insensitively;
// entries are kept sorted so that a look-up is a binary search. The first
// entry set for a path stays in force until it is removed.
//
// Not locked: the persistent manager guards its table with its own mutex.
#pragma once

#include <string>
#include <utility>
#include <vector>

class PathRemapTable
{
public:
    // An empty disk path removes the entry of path; otherwise the entry is
    // added unless path already has one.
    void Set(const char* path, const char* diskPath);
    // The disk path of path's entry; false when it has none.
    bool Find(const char* path, std::string& outDiskPath) const;

    size_t Size() const { return m_Entries.size(); }
    const std::pair<std::string, std::string>& GetEntry(size_t index) const { return m_Entries[index]; }

private:
    std::vector<std::pair<std::string, std::string>>::const_iterator LowerBound(const char* path) const;

    // (path, disk path), sorted by path under the case-insensitive order.
    std::vector<std::pair<std::string, std::string>> m_Entries;
};
