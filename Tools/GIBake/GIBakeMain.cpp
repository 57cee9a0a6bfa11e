// GIBake <folder> [-sample-room]: bakes the sample room (the only scene the
// program knows so far) and writes its GI data files under the folder. Prints
// the system's radiosity and input hashes and each probe set's hash.
#include <cstdio>
#include <cstring>
#include <string>

#include "Tools/GIBake/GIBake.h"

int main(int argc, char** argv)
{
    if (argc < 2 || (argc > 2 && std::strcmp(argv[2], "-sample-room") != 0))
    {
        std::fprintf(stderr, "usage: GIBake <folder> [-sample-room]\n");
        return 2;
    }
    GIBakeResult result;
    std::string error;
    if (!BakeGIScene(MakeGISampleRoom(), result, error))
    {
        std::fprintf(stderr, "GIBake: %s\n", error.c_str());
        return 1;
    }
    if (!WriteGIBakeFiles(result, argv[1]))
    {
        std::fprintf(stderr, "GIBake: cannot write the files under %s\n", argv[1]);
        return 1;
    }
    std::printf("system %s (input %s), output %d x %d\n", Hash128ToHexString(result.radiositySystemHash).c_str(),
                Hash128ToHexString(result.inputSystemHash).c_str(), result.outputWidth, result.outputHeight);
    for (const GIBakeProbeSetResult& set : result.probeSets)
        std::printf("probe set %s\n", Hash128ToHexString(set.hash).c_str());
    return 0;
}
