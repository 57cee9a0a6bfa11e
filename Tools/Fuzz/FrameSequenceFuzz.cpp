// libFuzzer target for the media stand-in's frame-sequence files: random
// bytes through the header check, then written to a file and opened as a
// file asset, loaded, and read through an asset reader to the end.
//
// A refused header leaves an asset that is not playable and a reader that
// cannot be made; an accepted one gives an asset whose size, duration and
// frames are the header's, and a reader that hands out exactly its frames,
// in order, with rising times and the file's bytes. A sequence without a
// video track (0 x 0) is only loaded: it has no frames to read.
//
// Built and run by run-fuzz.sh.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Kits/Shell/ShellMedia.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
// Set once in Prepare and rewritten for each input; the process id in the name keeps fuzzing
// processes that run side by side off each other's file.
std::string g_Path;

// Encodes count frames of four bytes a pixel, then appends extra bytes of 0xEE after the last
// frame. Sequence(4, 2, 30, 3, 0) holds three frames of 4 * 2 * 4 = 32 bytes.
std::vector<uint8_t> Sequence(uint32_t width, uint32_t height, uint32_t rate, uint32_t count, size_t extra)
{
    ShellFrameSequenceHeader header;
    header.width = width;
    header.height = height;
    header.frameRate = rate;
    header.frameCount = count;
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t f = 0; f < count; ++f)
    {
        std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4);
        // The frame number shifts the pattern, so frames differ: their first bytes are 0, 31, 62
        // and so on, wrapping at 256.
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<uint8_t>(i * 7 + f * 31);
        frames.push_back(frame);
    }
    std::vector<uint8_t> bytes = ShellEncodeFrameSequence(header, frames);
    bytes.resize(bytes.size() + extra, 0xEE);
    return bytes;
}

int WriteSeeds(const char* folder)
{
    const std::string base(folder);
    int written = WriteSeedFile(base + "/seed-4x2x3", Sequence(4, 2, 30, 3, 0)) ? 1 : 0;
    written += WriteSeedFile(base + "/seed-trailing", Sequence(2, 2, 1000, 2, 5)) ? 1 : 0;
    written += WriteSeedFile(base + "/seed-no-video", Sequence(0, 0, 25, 9, 0)) ? 1 : 0;
    std::vector<uint8_t> cut = Sequence(8, 8, 24, 2, 0);
    // The header still promises two frames of 8 * 8 * 4 = 256 bytes, but only 511 of the 512 are
    // left, so this seed exercises the refusal path.
    cut.resize(cut.size() - 1);
    written += WriteSeedFile(base + "/seed-cut", cut) ? 1 : 0;
    return written;
}

void Prepare()
{
    const char* tmp = std::getenv("TMPDIR");
    g_Path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quarn-frame-sequence-fuzz-" +
             std::to_string(static_cast<long>(getpid())) + ".qfsq";
    ShellMediaReset();
    ShellMediaSetPresent(true);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartTarget(&Prepare, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShellFrameSequenceHeader header;
    std::string error;
    const bool accepted = ShellParseFrameSequenceHeader(data, size, header, error);
    if (accepted != error.empty())
        Fail("the header check's answer and its message disagree");
    // Widened before multiplying, since two 32-bit sides can overflow 32 bits. For a refused
    // header the value means nothing and is not used.
    const uint64_t frameBytes = static_cast<uint64_t>(header.width) * header.height * 4;
    // The file may be longer than its frames, hence a test for too few bytes rather than for an
    // exact size: five bytes after the last frame are fine.
    if (accepted && (header.frameRate == 0 || header.width > kShellFrameSequenceMaxSize ||
                     header.height > kShellFrameSequenceMaxSize ||
                     kShellFrameSequenceHeaderSize + frameBytes * header.frameCount > size))
        Fail("an accepted header breaks the format's limits");

    {
        // The inner scope closes the stream, so buffered bytes reach the file before the asset
        // opens it; truncation removes the tail of a longer earlier input.
        std::ofstream out(g_Path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            Fail("the input could not be written", g_Path.c_str());
    }
    ShellAVURLAssetRef asset = ShellAVURLAsset::Create("file://" + g_Path);
    if (asset == nullptr)
        Fail("no asset for a file URL while the stand-in is present");
    asset->LoadValuesAsynchronously({"tracks", "playable"}, [] {});
    // Runs the queued load here, so that the key's status can be read straight after.
    ShellMediaRunPending();
    ShellMediaErrorRef keyError;
    // Loading must succeed even for a refused header; the refusal shows in the value of the key,
    // not in its status.
    if (asset->StatusOfValue("playable", keyError) != kAVKeyValueStatusLoaded)
        Fail("the keys of an existing file did not load");
    if (asset->IsPlayable() != accepted)
        Fail("the asset is playable exactly when its header is accepted");

    ShellMediaErrorRef readerError;
    ShellAVAssetReaderRef reader = ShellAVAssetReader::Create(asset, readerError);
    if (!accepted)
    {
        if (reader != nullptr || readerError == nullptr)
            Fail("a reader was made over a refused file");
        return 0;
    }
    if (asset->HasVideoTrack() != (header.width != 0) ||
        asset->NaturalSize().width != header.width || asset->NaturalSize().height != header.height)
        Fail("the asset's size is not the header's");
    // Compared as times, not field by field: 3 frames at rate 30 last 3/30, a tenth of a second.
    if (CMTimeCompare(asset->Duration(), CMTimeMake(header.frameCount, static_cast<int32_t>(header.frameRate))) != 0)
        Fail("the asset's duration is not its frames at its rate");
    if (reader == nullptr)
        Fail("no reader over an accepted file", readerError != nullptr ? readerError->localizedFailureReason.c_str() : "");
    if (header.width == 0)
        return 0;

    auto output = std::make_shared<ShellAVAssetReaderTrackOutput>(asset, kCVPixelFormatType_32BGRA);
    if (!reader->CanAddOutput(*output))
        Fail("the reader refuses a BGRA output");
    reader->AddOutput(output);
    if (!reader->StartReading())
        Fail("the reader did not start");
    uint32_t read = 0;
    // Starts invalid so that the first sample has no predecessor to be compared with.
    CMTime last = CMTimeInvalid();
    while (ShellCMSampleBufferRef sample = output->CopyNextSampleBuffer())
    {
        // Must come before the memcmp below: with read under frameCount, the header check's size
        // limit keeps the compared range inside the input.
        if (read >= header.frameCount)
            Fail("the reader handed out more frames than the file holds");
        if (sample->width != static_cast<int>(header.width) || sample->height != static_cast<int>(header.height) ||
            sample->bgra.size() != frameBytes)
            Fail("a sample's size is not the header's");
        if (std::memcmp(sample->bgra.data(), data + kShellFrameSequenceHeaderSize + read * frameBytes, frameBytes) != 0)
            Fail("a sample's bytes are not the file's frame");
        // Equal times fail too, not just falling ones.
        if (CMTimeIsValid(last) && CMTimeCompare(sample->presentationTime, last) <= 0)
            Fail("the samples' times do not rise");
        last = sample->presentationTime;
        ++read;
    }
    // A null sample ends the loop whether the reader finished or gave up, so both the count and
    // the status are needed to tell a complete read.
    if (read != header.frameCount || reader->Status() != kAVAssetReaderStatusCompleted)
        Fail("the reader stopped before the last frame");
    return 0;
}
