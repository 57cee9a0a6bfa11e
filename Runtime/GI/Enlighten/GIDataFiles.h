#pragma once

// The precomputed GI data files of the systems and probe sets: their names
// ("xx/<32 hex digits>.<kind>", the folder being the first two digits; the
// solver-specific kinds iws, rsc and rpc carry a solver suffix such as
// ".neo"), how they are found (a folder inside an archive also tries the
// "Lightmaps" folder beside the scene) and the eight file readers, which read
// through QuarnGeoStream.
//
// Readers take (out, folder, hash, solver type, quiet) and return true with
// the object stored through out. A file that cannot be opened logs
// "Failed opening GI file: '%s'." (unless quiet); a file its reader refuses
// logs the warning "Failed reading from: '%s'." (unless quiet); both return
// false with null stored. Main thread.

#include <string>

#include "Runtime/Core/Utilities/Hash128.h"

class FileAccessor;
struct GITexelBlock;
class ProbeSetPositions;
namespace Enlighten
{
struct InputWorkspace;
struct VisibilityData;
struct RadSystemCore;
struct ClusterAlbedoWorkspaceMaterialData;
struct RadProbeSetCore;
}  // namespace Enlighten
namespace Geo
{
class GeoRGBXTexture;
class IGeoStream;
}  // namespace Geo

// -1 and 5 "neo", 0 "ref", 1 "sse", every other value "nil".
const char* GetGISolverSuffix(int solverType);
// The suffix of an object's first block's solver ("ref" for no object).
const char* GetGISolverSuffix(const Enlighten::InputWorkspace* object);
const char* GetGISolverSuffix(const Enlighten::RadSystemCore* object);
const char* GetGISolverSuffix(const Enlighten::RadProbeSetCore* object);

// "xx/<32 hex>.<kind>"; the kind as given (already suffixed when it needs it).
std::string BuildGIDataFileName(const Hash128& hash, const char* kind);
// The kind with its solver suffix for iws, rsc and rpc.
std::string GetGIDataKind(const char* kind, int solverType);
// The folder joined with the name, made absolute unless the folder already is.
std::string ResolveGIDataPath(const std::string& folder, const std::string& fileName);
bool OpenGIDataFile(FileAccessor& accessor, const std::string& folder, const std::string& fileName, bool quiet);

// The readers of the kinds, with the selection masks the engine loads with.
Enlighten::InputWorkspace* ReadGIInputWorkspace(Geo::IGeoStream& stream, unsigned mask);
Enlighten::RadSystemCore* ReadGIRadSystemCore(Geo::IGeoStream& stream, unsigned mask);
Enlighten::RadProbeSetCore* ReadGIRadProbeSetCore(Geo::IGeoStream& stream, unsigned mask);
Enlighten::ClusterAlbedoWorkspaceMaterialData* ReadGIClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream);
Enlighten::VisibilityData* ReadGIVisibilityData(Geo::IGeoStream& stream);
const unsigned kGIInputWorkspaceMask = 0xFFFFFFFFu;
const unsigned kGIRadSystemCoreMask = 1u << 2;
const unsigned kGIRadProbeSetCoreMask = 0xFFFFFFFFu;

bool ReadGIInputWorkspaceFile(Enlighten::InputWorkspace** out, const std::string& folder, const Hash128& hash,
                              int solverType, bool quiet);
bool ReadGIVisibilityFile(Enlighten::VisibilityData** out, const std::string& folder, const Hash128& hash,
                          int solverType, bool quiet);
bool ReadGIClusterAlbedoFile(Enlighten::ClusterAlbedoWorkspaceMaterialData** out, const std::string& folder,
                             const Hash128& hash, int solverType, bool quiet);
bool ReadGIRadSystemCoreFile(Enlighten::RadSystemCore** out, const std::string& folder, const Hash128& hash,
                             int solverType, bool quiet);
bool ReadGIRGBXTextureFile(Geo::GeoRGBXTexture** out, const std::string& folder, const Hash128& hash, int solverType,
                           bool quiet);
bool ReadGITexelBlockFile(GITexelBlock** out, const std::string& folder, const Hash128& hash, int solverType,
                          bool quiet);
bool ReadGIRadProbeSetCoreFile(Enlighten::RadProbeSetCore** out, const std::string& folder, const Hash128& hash,
                               int solverType, bool quiet);
bool ReadGIProbePositionsFile(ProbeSetPositions** out, const std::string& folder, const Hash128& hash, int solverType,
                              bool quiet);
