/*
 * Writes a small asset bundle holding one text asset, by building two engine objects, serialising
 * them into memory and wrapping the bytes in an LZ4 archive at the given path. The objects exist
 * just for the serialising and are deleted before the archive is opened.
 */
#include "Tools/SampleData/SampleStreamedBundle.h"

#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveFormat.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/Archive/Compression.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

const char* const kSampleStreamedBundleFileName = "sample-stream.bundle";

bool WriteSampleStreamedBundle(const std::string& path)
{
    SerializedFileBuilder builder;
    builder.SetWriteTypeTrees(true);
    TextAsset* text = QUARN_NEW(TextAsset, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
    Object::RegisterNewInstance(text);
    text->SetName("greeting");
    static const char kGreeting[] = "Hello from the streamed bundle.";
    // The size leaves out the terminating zero, so the text is 31 characters long.
    text->SetScriptText(kGreeting, sizeof(kGreeting) - 1);
    builder.AddObject(1, *text);
    // The bundle's own record, naming the text as "assets/greeting.txt" (found
    // by "greeting") with itself as its preload.
    AssetBundle* bundle = QUARN_NEW(AssetBundle, kMemBaseObject)(kMemBaseObject, ObjectCreationMode::CreateDefault);
    Object::RegisterNewInstance(bundle);
    bundle->SetName("sample-stream");
    bundle->m_AssetBundleName.Assign("sample-stream", kMemString);
    bundle->m_PreloadTable.push_back(PPtr<Object>(text));
    AssetInfo greeting;
    // The asset's range in m_PreloadTable: one entry from index 0, the text pushed above. Entries
    // added before it would shift this index.
    greeting.preloadIndex = 0;
    greeting.preloadSize = 1;
    greeting.asset = PPtr<Object>(text);
    bundle->m_Container.emplace("assets/greeting.txt", greeting);
    builder.AddObject(2, *bundle);
    std::vector<uint8_t> file;
    bool ok = builder.Write(file);
    // Deleted after Write and whether or not it succeeded, so a failure leaves neither object
    // behind.
    DeleteObject(bundle);
    DeleteObject(text);

    ArchiveWriter writer;
    uint32_t crc = 0;
    // The chain stops at the first failure, so if serialising failed the output path is not opened
    // at all. The node spans all the data, from 0 to the file's size; the CRC from Finish is not
    // passed on.
    ok = ok && writer.Open(path.c_str(), true) && writer.BeginChunkedBlock(kCompressionLz4, 1, 131072) &&
         writer.AddData(file.data(), file.size()) &&
         writer.AddNode("CAB-samplestream", kArchiveNodeSerializedFile, 0, file.size()) && writer.Finish(crc);
    return ok;
}
