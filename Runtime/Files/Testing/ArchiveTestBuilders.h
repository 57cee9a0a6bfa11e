// Test support for archive tests above the reader: archives of named files
// written by the archive writer in any block layout, and the legacy "QuarnRaw"
// and "QuarnWeb" layouts built by hand (the web layout's LZMA stream comes
// from liblzma's "lzma alone" encoder: 5 property bytes, the 8-byte length,
// the coded data).
#pragma once

#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/Archive/Compression.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace archivebuild
{
    typedef std::vector<std::pair<std::string, std::string>> Files;  // path, contents

    // How the writer cuts the data stream.
    struct Layout
    {
        const char* name;
        bool blocksInfoAfterHeader;
        bool streamed;         // one streamed block (kind 0 only)
        CompressionKind kind;  // of a chunked block
        uint32_t chunkSize;
    };

    inline std::string Concatenate(const Files& files)
    {
        std::string stream;
        for (const auto& file : files)
            stream += file.second;
        return stream;
    }

    // Nodes follow each other in the stream in the order given; a path ending
    // in "/" is a folder node of size 0 (its "/" dropped).
    inline bool WriteArchive(const std::string& path, const Layout& layout, const Files& files)
    {
        ArchiveWriter writer;
        if (!writer.Open(path.c_str(), layout.blocksInfoAfterHeader))
            return false;
        if (!(layout.streamed ? writer.BeginStreamedBlock(kCompressionNone, 1) : writer.BeginChunkedBlock(layout.kind, 1, layout.chunkSize)))
            return false;
        uint64_t offset = 0;
        for (const auto& file : files)
        {
            if (!file.second.empty() && !writer.AddData(file.second.data(), file.second.size()))
                return false;
            std::string name = file.first;
            uint32_t flags = kArchiveNodeSerializedFile;
            if (!name.empty() && name.back() == '/')
            {
                name.pop_back();
                flags = kArchiveNodeDirectory;
            }
            if (!writer.AddNode(name.c_str(), flags, offset, file.second.size()))
                return false;
            offset += file.second.size();
        }
        uint32_t crc = 0;
        return writer.Finish(crc);
    }

    inline void AppendBigEndian(std::string& out, uint64_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            out.push_back(char((value >> (8 * i)) & 0xFF));
    }

    inline std::string LzmaAlone(const std::string& data)
    {
        lzma_options_lzma options;
        lzma_lzma_preset(&options, 1);
        options.dict_size = 1 << 16;
        lzma_stream stream = LZMA_STREAM_INIT;
        EXPECT_EQ(LZMA_OK, lzma_alone_encoder(&stream, &options));
        std::string out(data.size() + data.size() / 2 + 1024, '\0');
        stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
        stream.avail_in = data.size();
        stream.next_out = reinterpret_cast<uint8_t*>(&out[0]);
        stream.avail_out = out.size();
        EXPECT_EQ(LZMA_STREAM_END, lzma_code(&stream, LZMA_FINISH));
        out.resize(out.size() - stream.avail_out);
        lzma_end(&stream);
        return out;
    }

    // A legacy "QuarnRaw" (stored) or "QuarnWeb" (one LZMA stream) archive at
    // format version 3: the data stream starts with the legacy directory.
    inline std::string LegacyArchive(bool web, const Files& files)
    {
        uint32_t directorySize = 4;
        for (const auto& file : files)
            directorySize += uint32_t(file.first.size()) + 1 + 8;
        std::string stream;
        AppendBigEndian(stream, files.size(), 4);
        uint32_t offset = directorySize;
        for (const auto& file : files)
        {
            stream += file.first;
            stream.push_back('\0');
            AppendBigEndian(stream, offset, 4);
            AppendBigEndian(stream, file.second.size(), 4);
            offset += uint32_t(file.second.size());
        }
        stream += Concatenate(files);
        const std::string stored = web ? LzmaAlone(stream) : stream;

        std::string header = web ? "QuarnWeb" : "QuarnRaw";
        header.push_back('\0');
        AppendBigEndian(header, 3, 4);
        header += std::string("2.x.x") + '\0' + "3.4.0" + '\0';
        // minimum streamed, header size (below), levels before streaming,
        // one level (compressed end, uncompressed end), complete size, data
        // header size.
        const uint32_t headerSize = uint32_t(header.size()) + 4 * 8;
        AppendBigEndian(header, 0, 4);
        AppendBigEndian(header, headerSize, 4);
        AppendBigEndian(header, 1, 4);
        AppendBigEndian(header, 1, 4);
        AppendBigEndian(header, stored.size(), 4);
        AppendBigEndian(header, stream.size(), 4);
        AppendBigEndian(header, headerSize + stored.size(), 4);
        AppendBigEndian(header, 0, 4);
        return header + stored;
    }

    inline std::string TextOfSize(size_t size, uint32_t seed)
    {
        static const char* const kWords[] = { "level ", "scene ", "gate ", "tower ", "water ", "story " };
        std::string text;
        uint32_t state = seed * 2654435761u + 1;
        while (text.size() < size)
        {
            state = state * 1664525u + 1013904223u;
            text += kWords[(state >> 16) % 6];
            if ((state >> 8) % 7 == 0)
                text.push_back(char('0' + (state >> 20) % 10));
        }
        text.resize(size);
        return text;
    }
}  // namespace archivebuild
