// Test support for the media stand-ins: a fixture that makes them present
// over a temporary folder and writes frame sequences whose frame i is one
// colour (blue i * 10, green 100, red 200 - i, alpha 255) with a white
// first pixel. Included by tests and benchmarks only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "Kits/Shell/ShellMedia.h"

namespace mediatest
{
inline std::vector<uint8_t> FrameBytes(uint32_t width, uint32_t height, uint32_t index)
{
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
    for (size_t p = 0; p < static_cast<size_t>(width) * height; ++p)
    {
        frame[p * 4 + 0] = static_cast<uint8_t>(index * 10);
        frame[p * 4 + 1] = 100;
        frame[p * 4 + 2] = static_cast<uint8_t>(200 - index);
        frame[p * 4 + 3] = 255;
    }
    if (!frame.empty())
        frame[0] = frame[1] = frame[2] = 255;
    return frame;
}

inline std::vector<std::vector<uint8_t>> Frames(uint32_t width, uint32_t height, uint32_t count)
{
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t i = 0; i < count; ++i)
        frames.push_back(FrameBytes(width, height, i));
    return frames;
}

inline std::string MakeTemporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/quarn-media-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        return std::string();
    return buffer.data();
}

class MediaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShellMediaReset();
        ShellMediaSetPresent(true);
        m_Folder = MakeTemporaryFolder();
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override
    {
        ShellMediaReset();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    // Writes the sequence and gives its file URL.
    std::string WriteSequence(const char* name, uint32_t width, uint32_t height, uint32_t rate, uint32_t count)
    {
        ShellFrameSequenceHeader header;
        header.width = width;
        header.height = height;
        header.frameRate = rate;
        header.frameCount = count;
        const std::string path = m_Folder + "/" + name;
        EXPECT_TRUE(ShellWriteFrameSequence(path, header, Frames(width, height, count)));
        return "file://" + path;
    }
    std::string m_Folder;
};
}
