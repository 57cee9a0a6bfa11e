/*
 * Finds, opens and reads the precomputed GI data files, which are named by the hash of their
 * content key and a kind. The typed functions at the end all go through ReadGIFile: it builds the
 * name, opens the file with OpenGIDataFile, wraps it in a stream and hands that to a small reader
 * for the kind. Success means a non-null object in the out parameter, which the caller then owns;
 * a failure leaves null there and is logged unless the caller asks for quiet.
 */
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include <cstring>

#include "Kits/GI/EnlightenData.h"
#include "Kits/GI/GeoRGBXTexture.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileOperations.h"
#include "Runtime/GI/Enlighten/GITexelBlock.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/QuarnGeoStream.h"

// Turns a solver type into the last part of a file name, so a changed string here makes existing
// files impossible to find. Types -1 and 5 share one suffix, and unlisted types get "nil" instead
// of failing.
const char* GetGISolverSuffix(int solverType)
{
    switch (solverType)
    {
        case -1:
        case 5:
            return "neo";
        case 0:
            return "ref";
        case 1:
            return "sse";
        default:
            return "nil";
    }
}

// This and the next two overloads ask the loaded object for its solver type and use the same
// table, so they agree with the names used for loading.
const char* GetGISolverSuffix(const Enlighten::InputWorkspace* object)
{
    return GetGISolverSuffix(Enlighten::GetSolverType(object));
}

const char* GetGISolverSuffix(const Enlighten::RadSystemCore* object)
{
    return GetGISolverSuffix(Enlighten::GetSolverType(object));
}

const char* GetGISolverSuffix(const Enlighten::RadProbeSetCore* object)
{
    return GetGISolverSuffix(Enlighten::GetSolverType(object));
}

std::string BuildGIDataFileName(const Hash128& hash, const char* kind)
{
    const std::string digits = Hash128ToHexString(hash);
    // The first two hex digits name a subfolder and are repeated in the file name. A hash starting
    // with ab12 and the kind "iws.neo" give "ab/ab12….iws.neo".
    return digits.substr(0, 2) + "/" + digits + "." + kind;
}

std::string GetGIDataKind(const char* kind, int solverType)
{
    std::string result = kind;
    // Only these three kinds have a file for each solver: "iws" with type 1 becomes "iws.sse",
    // while "vis" stays "vis" for every type.
    if (std::strcmp(kind, "iws") == 0 || std::strcmp(kind, "rsc") == 0 || std::strcmp(kind, "rpc") == 0)
        result = result + "." + GetGISolverSuffix(solverType);
    return result;
}

std::string ResolveGIDataPath(const std::string& folder, const std::string& fileName)
{
    const std::string joined = JoinPath(folder, fileName);
    // The folder decides, not the joined path: an absolute folder is used as it stands, a relative
    // one is made absolute after joining.
    if (IsAbsolutePath(folder.c_str()))
        return joined;
    return ToAbsolutePath(joined.c_str());
}

bool OpenGIDataFile(FileAccessor& accessor, const std::string& folder, const std::string& fileName, bool quiet)
{
    FileEntry entry(ResolveGIDataPath(folder, fileName).c_str());
    bool opened = accessor.Open(entry, kReadPermission, 3);
    // Second attempt for folders inside an archive: go two levels up and look in "Lightmaps"
    // there, so "archive:/a/b/c" leads to "archive:/a/Lightmaps". A folder string shorter than the
    // prefix just compares unequal.
    if (!opened && folder.compare(0, 9, "archive:/") == 0)
    {
        const std::string beside = JoinPath(DeleteLastPathComponent(DeleteLastPathComponent(folder)), "Lightmaps");
        entry.SetPath(ResolveGIDataPath(beside, fileName).c_str());
        opened = accessor.Open(entry, kReadPermission, 3);
    }
    // Reported once, after both attempts, and with the relative file name instead of the paths
    // tried.
    if (!opened && !quiet)
        LogFormat(kLogModeError, 0, "Failed opening GI file: '%s'.\n", fileName.c_str());
    return opened;
}

// The mask is passed on to the kit's reader unchanged. The file functions below supply a fixed
// mask for each kind that needs one.
Enlighten::InputWorkspace* ReadGIInputWorkspace(Geo::IGeoStream& stream, unsigned mask)
{
    return Enlighten::ReadInputWorkspace(stream, mask);
}

Enlighten::RadSystemCore* ReadGIRadSystemCore(Geo::IGeoStream& stream, unsigned mask)
{
    return Enlighten::ReadRadSystemCore(stream, mask);
}

Enlighten::RadProbeSetCore* ReadGIRadProbeSetCore(Geo::IGeoStream& stream, unsigned mask)
{
    return Enlighten::ReadRadProbeSetCore(stream, mask);
}

Enlighten::ClusterAlbedoWorkspaceMaterialData* ReadGIClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream)
{
    return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(stream);
}

Enlighten::VisibilityData* ReadGIVisibilityData(Geo::IGeoStream& stream)
{
    return Enlighten::ReadVisibilityData(stream);
}

namespace
{
// Opens the kind's file and runs its reader; the reader returns the object
// or null. A null object is a failure (the file's name is reported unless
// quiet).
template<class T, class ReadFunction>
bool ReadGIFile(T** out, const std::string& folder, const Hash128& hash, const char* kind, int solverType, bool quiet,
                ReadFunction read)
{
    *out = nullptr;
    // The out pointer is already null here, so a file that can't be opened leaves null behind. An
    // object it held before is overwritten without being released, so the caller must let go of it
    // first.
    const std::string fileName = BuildGIDataFileName(hash, GetGIDataKind(kind, solverType).c_str());
    FileAccessor accessor;
    if (!OpenGIDataFile(accessor, folder, fileName, quiet))
        return false;
    // The stream and the accessor end with this function, so the reader must finish its reading
    // before it returns.
    QuarnGeoStream stream(accessor);
    *out = read(stream);
    if (*out != nullptr)
        return true;
    // Only a warning, whereas a file that can't be opened is logged as an error.
    if (!quiet)
        LogFormat(kLogModeWarning, 0, "Failed reading from: '%s'.\n", fileName.c_str());
    return false;
}
}  // namespace

bool ReadGIInputWorkspaceFile(Enlighten::InputWorkspace** out, const std::string& folder, const Hash128& hash,
                              int solverType, bool quiet)
{
    return ReadGIFile(out, folder, hash, "iws", solverType, quiet,
                      [](Geo::IGeoStream& s) { return ReadGIInputWorkspace(s, kGIInputWorkspaceMask); });
}

// The solver type is accepted to keep the signatures alike, but the "vis" kind has no solver
// suffix, so it doesn't affect which file is read.
bool ReadGIVisibilityFile(Enlighten::VisibilityData** out, const std::string& folder, const Hash128& hash,
                          int solverType, bool quiet)
{
    return ReadGIFile(out, folder, hash, "vis", solverType, quiet,
                      [](Geo::IGeoStream& s) { return ReadGIVisibilityData(s); });
}

bool ReadGIClusterAlbedoFile(Enlighten::ClusterAlbedoWorkspaceMaterialData** out, const std::string& folder,
                             const Hash128& hash, int solverType, bool quiet)
{
    return ReadGIFile(out, folder, hash, "caw", solverType, quiet,
                      [](Geo::IGeoStream& s) { return ReadGIClusterAlbedoWorkspaceMaterialData(s); });
}

bool ReadGIRadSystemCoreFile(Enlighten::RadSystemCore** out, const std::string& folder, const Hash128& hash,
                             int solverType, bool quiet)
{
    return ReadGIFile(out, folder, hash, "rsc", solverType, quiet,
                      [](Geo::IGeoStream& s) { return ReadGIRadSystemCore(s, kGIRadSystemCoreMask); });
}

bool ReadGIRGBXTextureFile(Geo::GeoRGBXTexture** out, const std::string& folder, const Hash128& hash, int solverType,
                           bool quiet)
{
    return ReadGIFile(out, folder, hash, "rgb", solverType, quiet, [](Geo::IGeoStream& s) -> Geo::GeoRGBXTexture* {
        // Created empty and then filled from the stream. A partly read texture is released and
        // turned into null, because null is how ReadGIFile recognises a failure; returning it as
        // it is would count as success.
        Geo::GeoRGBXTexture* texture = Geo::GeoRGBXTexture::Create();
        if (texture != nullptr && !texture->ReadFromStream(s))
        {
            texture->Release();
            texture = nullptr;
        }
        return texture;
    });
}

bool ReadGITexelBlockFile(GITexelBlock** out, const std::string& folder, const Hash128& hash, int solverType,
                          bool quiet)
{
    return ReadGIFile(out, folder, hash, "ecm", solverType, quiet, [](Geo::IGeoStream& s) -> GITexelBlock* {
        // Starts as a 0 by 0 block that Read fills. The failure path is the same as for the
        // texture, but this type is released through its static function.
        GITexelBlock* block = GITexelBlock::Create(0, 0);
        if (block != nullptr && !block->Read(s))
        {
            GITexelBlock::Release(block);
            block = nullptr;
        }
        return block;
    });
}

// Like the input workspace and the system core, this kind depends on the solver: type 0 reads
// "rpc.ref", type 5 "rpc.neo".
bool ReadGIRadProbeSetCoreFile(Enlighten::RadProbeSetCore** out, const std::string& folder, const Hash128& hash,
                               int solverType, bool quiet)
{
    return ReadGIFile(out, folder, hash, "rpc", solverType, quiet,
                      [](Geo::IGeoStream& s) { return ReadGIRadProbeSetCore(s, kGIRadProbeSetCoreMask); });
}

bool ReadGIProbePositionsFile(ProbeSetPositions** out, const std::string& folder, const Hash128& hash, int solverType,
                              bool quiet)
{
    return ReadGIFile(out, folder, hash, "pos", solverType, quiet, [](Geo::IGeoStream& s) -> ProbeSetPositions* {
        // Same create, read and discard pattern. Destroy is the counterpart of Create for this
        // type, so the failure path must use it instead of a plain delete.
        ProbeSetPositions* positions = ProbeSetPositions::Create();
        if (positions != nullptr && !positions->Read(s))
        {
            ProbeSetPositions::Destroy(positions);
            positions = nullptr;
        }
        return positions;
    });
}
