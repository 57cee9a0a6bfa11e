// Test support for the GI data side: a fixture over the file-system fixture
// that installs the engine's kit host, the sample room baked once per
// process, and helpers to write files and damaged copies of them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Files/Testing/FilesTestSupport.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIKitHost.h"
#include "Tools/GIBake/GIBake.h"

namespace GITest
{
// The sample room, baked on first use.
inline const GIBakeResult& SampleRoom()
{
    static const GIBakeResult result = [] {
        GIBakeResult baked;
        std::string error;
        const bool ok = BakeGIScene(MakeGISampleRoom(), baked, error);
        EXPECT_TRUE(ok) << error;
        return baked;
    }();
    return result;
}

inline std::string AsText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class GIFixture : public FilesTest::FileSystemFixture
{
protected:
    void SetUp() override
    {
        FilesTest::FileSystemFixture::SetUp();
        // Kept for the whole process: kit objects live across tests only
        // inside one test, and the hook never changes back.
        InstallGIKitHost();
    }

    // Writes bytes as the GI file of (hash, kind) under the folder.
    void WriteGIFile(const std::string& folder, const Hash128& hash, const char* kind, const std::string& bytes)
    {
        const std::string path = folder + "/" + BuildGIDataFileName(hash, GetGIDataKind(kind, -1).c_str());
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FilesTest::WriteText(path, bytes);
    }

    // The room's files under Path(name).
    std::string WriteSampleRoom(const std::string& name)
    {
        const std::string folder = Path(name);
        EXPECT_TRUE(WriteGIBakeFiles(SampleRoom(), folder));
        return folder;
    }
};
}  // namespace GITest
