// libFuzzer target for the game's version file reader (the settings menu's
// version line): any bytes as the document. The reader must give the
// attribute's value only for a found result, a reason for every refusal
// (malformed, document type, over the bound) and nothing for a document
// without the value; an input over the bound is refused whatever it holds.
//
// Seeds: with QUARN_FUZZ_WRITE_SEEDS=<folder> the target writes the sample's
// version document, one without the element and one with a document type.
//
// Built and run by run-fuzz.sh.
#include <cstdint>
#include <string>

#include "Game/Core/VersionFile.h"
#include "Tools/Fuzz/FuzzSupport.h"

using namespace fuzzsupport;

namespace
{
void Prepare() {}

int WriteSeeds(const char* folder)
{
    const std::string seeds[][2] = {
        {"good", "<?xml version=\"1.0\"?>\n<Version><Build duration=\"2026.12 (1)\"/></Version>\n"},
        {"no-element", "<Version><Notes>a &amp; b</Notes></Version>"},
        {"doctype", "<!DOCTYPE Version [<!ENTITY e \"x\">]><Version><Build duration=\"&e;\"/></Version>"},
    };
    int written = 0;
    for (const auto& seed : seeds)
        written += WriteSeedFile(std::string(folder) + "/" + seed[0], reinterpret_cast<const uint8_t*>(seed[1].data()), seed[1].size())
                       ? 1
                       : 0;
    return written;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartTarget(&Prepare, &WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string value = "stale", error;
    const VersionFileResult result = ReadVersionText(reinterpret_cast<const char*>(data), size, value, error);
    switch (result)
    {
    case kVersionFileFound:
        if (!error.empty())
            Fail("a found value came with an error");
        if (value.size() >= size)
            Fail("the value is longer than the document");
        break;
    case kVersionFileNoValue:
        if (!value.empty() || !error.empty())
            Fail("a document without the value gave a value or an error");
        break;
    case kVersionFileMalformed:
    case kVersionFileTooLarge:
        if (error.empty() || !value.empty())
            Fail("a refusal came without its reason or with a value");
        break;
    default:
        Fail("the text reader gave a file result");
    }
    if (size > kVersionFileMaxBytes && result != kVersionFileTooLarge)
        Fail("an input over the bound was read");
    return 0;
}
