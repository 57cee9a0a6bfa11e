// The processing thread's work on procedural material data copies: linking
// a batch of materials into shared linked data (PackSubstances), the output
// cache of behaviours 4 and 5 (SubstanceOutputCache.h), and computation
// requests (StartComputation). What they ask of the processing system goes
// through SubstanceProcessingHost, which the system implements.
//
// Processing thread only, one call at a time (the linker's collision
// callback reads a process-wide current material).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Kits/Substance/Substance.h"
#include "Runtime/Textures/Substance/ProceduralMaterialData.h"
#include "Runtime/Textures/Substance/ProceduralTexture.h"

class SubstanceCacheStore;

// Outputs by texture instance ID, in ascending order.
typedef std::map<int32_t, SubstanceOutputRecord> SubstanceOutputMap;

class SubstanceProcessingHost
{
public:
    virtual ~SubstanceProcessingHost() {}
    virtual substance::EngineContext* GetEngineContext() = 0;
    // Gives the handle of the linked data the active budget (and drops the
    // previous one's to its default).
    virtual void SetActiveLinkedData(SubstanceLinkedData* linked) = 0;
    // Posted to the main thread, logged there.
    virtual void ReportError(const char* message, int32_t materialID, uint32_t code) = 0;
    // The generated-outputs map becomes a copy of the given one.
    virtual void TakeCachedOutputs(const SubstanceOutputMap& outputs) = 0;
    // Linked output UID -> the output's description, rebuilt by every push
    // of outputs; the engine's output callback finds textures through it.
    virtual std::map<uint32_t, SubstanceOutputInfo>& OutputInfoMap() = 0;
    // Pixel blocks of outputs (label Substance): null on failure.
    virtual void* AllocateOutputPixels(size_t size, size_t alignment) = 0;
    virtual void FreeOutputPixels(void* block) = 0;
    // Where behaviours 4 and 5 keep their outputs (null: nowhere).
    virtual SubstanceCacheStore* GetCacheStore() = 0;
};

// Links the listed materials' data (Algorithms of the linking): broken
// ones, BakeAndDiscard ones and those that fail are marked broken; the
// others get linked data with one reference and one user, bit 0x8000, their
// inputs' indices and the outputs' linked UIDs.
void PackSubstances(const std::vector<ProceduralMaterialData*>& list, substance::EngineContext* engineContext);

// One derived output per output info (the channel layout by usage kind and
// alpha source); 0 or the first nonzero linker code.
int ShuffleOutputs(substance::LinkerHandle* handle, std::vector<SubstanceOutputInfo>& outputs,
                   std::vector<SubstanceInput>& inputs);
// Output format code the linker is given for a texture format: 10 -> 1,
// 12 -> 17, 32 and 33 -> 7, 34 -> 11, any other -> 0.
uint32_t SubstanceLinkerFormatCode(int32_t textureFormat);
// The channel layout ShuffleOutputs hands the linker for an output.
substance::ChannelAssignment SubstanceChannelAssignmentFor(const SubstanceOutputInfo& output);

// The material's computation: the cache first, then changed inputs, the
// outputs to regenerate, hints, the start and the cache store. True when a
// computation ran, or when none is needed because the material is broken or
// fully served from the cache; false when nothing changed.
bool StartComputation(ProceduralMaterialData& data, SubstanceOutputMap& generated, SubstanceProcessingHost& host);
