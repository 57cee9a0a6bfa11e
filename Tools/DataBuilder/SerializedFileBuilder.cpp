/*
 * Lays out a serialized file in memory from live objects or raw bytes, in either byte order. Write
 * drives the work: it installs a reference mapper, has ProduceObjectData serialize the objects and
 * CollectTypes reduce them to type records, assigns data positions, and calls WriteMetadata before
 * copying the parts together. These steps walk m_Objects in the same order, so their parallel
 * arrays match by index. For big-endian files a live object is first written in native order, then
 * reversed field by field with its type tree as the guide. WriteToFile puts the result and the
 * resource images on disk.
 */
#include "Tools/DataBuilder/SerializedFileBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Appends values in the file's byte order. Align counts from the start of
// the block (the metadata block, which is where the reader counts from).
class ByteWriter
{
public:
    // The block starts where the vector ends now, so a writer built on a vector that already holds
    // data aligns relative to its own first byte.
    ByteWriter(std::vector<uint8_t>& out, bool swap) : m_Out(out), m_Swap(swap), m_BlockStart(out.size()) {}

    // The width on file is sizeof(T), which is why callers spell out T; left to deduction, a
    // change of a field's type would change the layout unnoticed.
    template<class T>
    void Write(T value)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        const size_t at = m_Out.size();
        m_Out.resize(at + sizeof(T));
        std::memcpy(m_Out.data() + at, &value, sizeof(T));
    }

    void WriteString(const char* text)
    {
        // The terminating zero is stored too; no length is written, so it is what ends the string.
        m_Out.insert(m_Out.end(), text, text + std::strlen(text) + 1);
    }

    void WriteBytes(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Out.insert(m_Out.end(), bytes, bytes + size);
    }

    void Align()
    {
        // With 9 bytes in the block, three zeros bring it to 12; at a multiple of 4 nothing is
        // added.
        while ((m_Out.size() - m_BlockStart) % 4 != 0)
            m_Out.push_back(0);
    }

private:
    std::vector<uint8_t>& m_Out;
    bool m_Swap;
    size_t m_BlockStart;
};

// Converts references while the builder writes objects: its own objects and
// the mapped instance IDs become (file ID, path ID); anything else is
// written as no object. Nothing can be loaded through it.
class BuilderReferenceMapper : public PersistentManagerInterface
{
public:
    Object* LoadObjectAndIntegrate(InstanceID) override { return nullptr; }
    Object* LoadObject(InstanceID) override { return nullptr; }
    Object* FindLoadedObject(InstanceID) override { return nullptr; }
    void DetachObjectFromFile(InstanceID, bool) override {}
    int32_t GetSerializedClassID(InstanceID) override { return -1; }
    void InstanceIDToFileID(InstanceID id, FileAndPathID& outPair) override
    {
        // Reset before the lookup, so a miss cannot leave the caller's old values in the pair.
        outPair = FileAndPathID();
        auto found = references.find(id);
        if (found == references.end())
            return;
        outPair.fileID = found->second.first;
        outPair.pathID = found->second.second;
    }
    void FileIDToInstanceID(const FileAndPathID&, InstanceID& outID) override { outID = kInstanceIDNone; }

    // Filled by Write before any object is produced. File ID 0 stands for the file being written;
    // the numbers AddExternalReference returns stand for other files.
    std::map<InstanceID, std::pair<int32_t, int64_t>> references;
};

// Rounds up to a multiple: AlignUp(13, 4) is 16 and AlignUp(16, 4) stays 16. The alignment is a
// divisor, so it must not be 0.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Declared early because SwapNode and SwapVertexDataNode call each other.
bool SwapNode(const TypeTreeIterator& it, std::vector<uint8_t>& data, size_t& position, int depth);

// Reads a count or size while it is still in native order, so it has to run before SwapNode passes
// that position. Out of range gives 0 instead of an error; the SwapNode call that follows at the
// same position does the bounds check.
uint32_t ReadLittleU32(const std::vector<uint8_t>& data, size_t position)
{
    uint32_t value = 0;
    if (position <= data.size() && data.size() - position >= 4)
        std::memcpy(&value, data.data() + position, 4);
    return value;
}

// The vertex block of a VertexData record holds the vertices of each stream
// (streams in ascending number, each starting at the next multiple of 16
// bytes of the block), each vertex its channels of that stream packed in
// channel order. Float components are reversed as 4-byte words and Float16
// ones as 2-byte words; colour, byte and raw 32-bit components stay as they
// are, which is how the engine's reader swaps them back.
bool SwapVertexBlock(const std::vector<uint8_t>& channels, uint32_t vertexCount, uint8_t* block, size_t blockSize)
{
    static const uint32_t kFormatSizes[] = {4, 2, 1, 1, 4};
    // Each channel is 4 bytes, of which this code reads byte 0 as the stream, byte 2 as the format
    // (an index into kFormatSizes) and byte 3 as the component count. A count of 0 marks an unused
    // channel.
    const size_t channelCount = channels.size() / 4;
    uint32_t lastStream = 0;
    for (size_t c = 0; c < channelCount; ++c)
    {
        if (channels[c * 4 + 3] == 0)
            continue;
        // Tested for each used channel up front, so the loops below can index kFormatSizes without
        // a test.
        if (channels[c * 4 + 2] >= sizeof(kFormatSizes) / sizeof(kFormatSizes[0]))
            return false;
        lastStream = std::max<uint32_t>(lastStream, channels[c * 4]);
    }
    size_t streamStart = 0;
    for (uint32_t stream = 0; stream <= lastStream; ++stream)
    {
        size_t stride = 0;
        for (size_t c = 0; c < channelCount; ++c)
        {
            // Three floats and four one-byte components in a stream give a stride of 3 * 4 + 4 * 1
            // = 16 bytes.
            if (channels[c * 4] == stream && channels[c * 4 + 3] != 0)
                stride += static_cast<size_t>(kFormatSizes[channels[c * 4 + 2]]) * channels[c * 4 + 3];
        }
        // A stream number without used channels takes no space, so it must not move streamStart.
        if (stride == 0)
            continue;
        // Three vertices of 20 bytes end at 60, so the next stream starts at 64.
        streamStart = AlignUp(streamStart, 16);
        // The first comparison keeps the subtraction from wrapping, and dividing by the stride
        // avoids a product that a huge vertex count could overflow.
        if (streamStart > blockSize || (blockSize - streamStart) / stride < vertexCount)
            return false;
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            uint8_t* p = block + streamStart + static_cast<size_t>(v) * stride;
            for (size_t c = 0; c < channelCount; ++c)
            {
                if (channels[c * 4] != stream || channels[c * 4 + 3] == 0)
                    continue;
                const uint8_t format = channels[c * 4 + 2];
                const uint32_t size = kFormatSizes[format];
                const bool reverse = format == 0 || format == 1;
                // p runs on from channel to channel, so components that are not reversed still
                // have to be stepped over.
                for (uint32_t k = 0; k < channels[c * 4 + 3]; ++k, p += size)
                {
                    if (reverse)
                        std::reverse(p, p + size);
                }
            }
        }
        streamStart += stride * vertexCount;
    }
    return true;
}

// A VertexData record: its fields by the tree, then its vertex block by the
// channels the record lists.
bool SwapVertexDataNode(const TypeTreeIterator& it, std::vector<uint8_t>& data, size_t& position, int depth)
{
    uint32_t vertexCount = 0;
    std::vector<uint8_t> channels;
    size_t blockStart = 0;
    uint32_t blockSize = 0;
    bool haveBlock = false;
    // SwapNode reverses the counts in place, so the reads in this loop must stay ahead of the call
    // at the end of its body.
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
    {
        const char* name = child.Name();
        if (std::strcmp(name, "m_VertexCount") == 0)
            vertexCount = ReadLittleU32(data, position);
        else if (std::strcmp(name, "m_Channels") == 0)
        {
            const uint32_t count = ReadLittleU32(data, position);
            // The count is checked against the bytes left before anything is copied: with 44 bytes
            // left, at most (44 - 4) / 4 = 10 channels fit.
            if (position > data.size() || data.size() - position < 4 || (data.size() - position - 4) / 4 < count)
                return false;
            channels.assign(data.begin() + static_cast<ptrdiff_t>(position + 4),
                            data.begin() + static_cast<ptrdiff_t>(position + 4 + static_cast<size_t>(count) * 4));
        }
        else if (std::strcmp(name, "m_DataSize") == 0)
        {
            // Points at the block's length word; the vertex bytes start 4 further on.
            blockStart = position;
            blockSize = ReadLittleU32(data, position);
            haveBlock = true;
        }
        if (!SwapNode(child, data, position, depth + 1))
            return false;
    }
    // The record itself does not go through SwapNode, so its trailing alignment is applied here.
    if ((it.GetNode()->m_MetaFlag & kAlignBytesFlag) != 0)
        position = AlignUp(position, 4);
    if (!haveBlock)
        return true;
    if (blockStart + 4 > data.size() || data.size() - blockStart - 4 < blockSize)
        return false;
    // Done after the loop, when the vertex count, the channels and the block are all known,
    // whatever order the fields came in.
    return SwapVertexBlock(channels, vertexCount, data.data() + blockStart + 4, blockSize);
}

// Walks the tree and the data together: position moves forward by what each node occupies, and
// values are reversed in place. False means that the data does not fit the tree or that the tree
// is too deep; the data may then be partly reversed and is of no further use.
bool SwapNode(const TypeTreeIterator& it, std::vector<uint8_t>& data, size_t& position, int depth)
{
    if (depth > TypeTree::kMaxDepth)
        return false;
    const TypeTreeNode* node = it.GetNode();
    if (node->IsArray())
    {
        // An array node has two children: its size, then its element, which is applied count
        // times.
        const TypeTreeIterator sizeNode = it.Children();
        const TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
        if (element.IsNull() || data.size() - position < 4 || position > data.size())
            return false;
        int32_t count;
        // count is taken before its bytes are reversed; afterwards it would come out in the wrong
        // order.
        std::memcpy(&count, data.data() + position, 4);
        std::reverse(data.begin() + static_cast<ptrdiff_t>(position), data.begin() + static_cast<ptrdiff_t>(position) + 4);
        position += 4;
        if (count < 0)
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            if (!SwapNode(element, data, position, depth + 1))
                return false;
        }
    }
    else if (!it.Children().IsNull())
    {
        // A mesh's index buffer is a byte array of 16-bit indices.
        const bool isMesh = std::strcmp(it.Type(), "Mesh") == 0;
        for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        {
            const size_t start = position;
            if (std::strcmp(child.Type(), "VertexData") == 0 && !child.Children().IsNull())
            {
                if (!SwapVertexDataNode(child, data, position, depth + 1))
                    return false;
                continue;
            }
            // Taken before the swap, because SwapNode reverses this word. The value matters only
            // for the index buffer, whose first four bytes are its length.
            const uint32_t count = ReadLittleU32(data, start);
            if (!SwapNode(child, data, position, depth + 1))
                return false;
            if (isMesh && std::strcmp(child.Name(), "m_IndexBuffer") == 0)
            {
                if (count % 2 != 0 || data.size() - start - 4 < count)
                    return false;
                // The generic walk sees single bytes and leaves them alone, so the pairs are
                // swapped here: index 0x0102, stored as 02 01, becomes 01 02. An odd byte count
                // cannot be whole indices and has been refused above.
                for (size_t i = start + 4; i < start + 4 + count; i += 2)
                    std::swap(data[i], data[i + 1]);
            }
        }
    }
    else
    {
        if (node->m_ByteSize < 0 || position > data.size() ||
            data.size() - position < static_cast<size_t>(node->m_ByteSize))
            return false;
        const size_t size = static_cast<size_t>(node->m_ByteSize);
        // A 4-byte 1 goes from 01 00 00 00 to 00 00 00 01. Single bytes have no order, and leaves
        // of other sizes are passed over unchanged.
        if (size == 2 || size == 4 || size == 8)
            std::reverse(data.begin() + static_cast<ptrdiff_t>(position),
                         data.begin() + static_cast<ptrdiff_t>(position + size));
        position += size;
    }
    // Padding comes after the node's data: three bytes from position 0 with this flag move
    // position to 4. The step may go past the end of the data, which is why the range tests also
    // compare position with data.size().
    if ((node->m_MetaFlag & kAlignBytesFlag) != 0)
        position = AlignUp(position, 4);
    return true;
}

// Writes a node and then its children, depth first, with the type and name strings inline. The
// fields depend on the version: 2 has an extra word, and 3 leaves out the index and the meta flag.
void WriteRecursiveNode(const TypeTreeIterator& it, int32_t version, ByteWriter& writer)
{
    const TypeTreeNode* node = it.GetNode();
    writer.WriteString(it.Type());
    writer.WriteString(it.Name());
    writer.Write<int32_t>(node->m_ByteSize);
    if (version == 2)
        writer.Write<int32_t>(0);
    if (version == 3)
    {
        writer.Write<int32_t>(node->m_TypeFlags);
        writer.Write<int32_t>(node->m_Version);
    }
    else
    {
        writer.Write<int32_t>(node->m_Index);
        writer.Write<int32_t>(node->m_TypeFlags);
        writer.Write<int32_t>(node->m_Version);
        writer.Write<uint32_t>(node->m_MetaFlag);
    }
    int32_t childCount = 0;
    // The count precedes the children on file, so they are walked once to count them and again to
    // write them.
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        ++childCount;
    writer.Write<int32_t>(childCount);
    for (TypeTreeIterator child = it.Children(); !child.IsNull(); child = child.Next())
        WriteRecursiveNode(child, version, writer);
}

// Chooses between a flat node table with one string buffer and the recursive form. A version below
// 12 other than the named one uses the recursive form.
bool UsesNodeArray(int32_t version)
{
    return version == kSerializedFileVersionNodeArrayTrees || version >= 12;
}
}  // namespace

SerializedFileBuilder::SerializedFileBuilder(int32_t version, bool bigEndian)
    : m_Version(version),
      m_BigEndian(bigEndian),
      m_WriteTypeTrees(false),
      m_EngineVersion(GetCurrentEngineVersionString()),
      m_TargetPlatform(kSerializedFileTargetPlatform),
      m_ObjectAlignment(8),
      m_HasResourceImage{false, false, false},
      m_MetadataOffset(0),
      m_MetadataSize(0)
{
}

SerializedFileBuilder::~SerializedFileBuilder() = default;

// Keeps a pointer to the object: its class ID is read now, its contents when Write runs. Using a
// path ID again replaces the earlier entry, raw bytes and tree included.
void SerializedFileBuilder::AddObject(int64_t pathID, Object& object, int16_t scriptTypeIndex)
{
    PendingObject& pending = m_Objects[pathID];
    pending = PendingObject();
    pending.pathID = pathID;
    pending.classID = object.GetClassID();
    pending.scriptTypeIndex = scriptTypeIndex;
    pending.object = &object;
}

// Copies the bytes and the tree, so the caller may release both afterwards. The bytes go into the
// file as they are, even a big-endian one, so they must already be in the file's byte order.
void SerializedFileBuilder::AddRawObject(int64_t pathID, int32_t classID, const void* data, size_t size,
                                         const TypeTree* tree, int16_t scriptTypeIndex)
{
    PendingObject& pending = m_Objects[pathID];
    pending = PendingObject();
    pending.pathID = pathID;
    pending.classID = classID;
    pending.scriptTypeIndex = scriptTypeIndex;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    pending.raw.assign(bytes, bytes + size);
    if (tree != nullptr)
    {
        pending.tree = std::make_shared<TypeTree>();
        pending.tree->Nodes() = tree->Nodes();
        pending.tree->StringBuffer() = tree->StringBuffer();
    }
}

int32_t SerializedFileBuilder::AddExternalReference(const std::string& path, const GUID& guid, int32_t type)
{
    ExternalFileReference reference;
    reference.path = path;
    reference.guid = guid;
    reference.type = type;
    m_ExternalReferences.push_back(reference);
    // The size after the push is the file ID: the first reference gets 1, because 0 means the file
    // itself.
    return static_cast<int32_t>(m_ExternalReferences.size());
}

int16_t SerializedFileBuilder::AddScriptType(int32_t fileID, int64_t pathID)
{
    ScriptTypeEntry entry;
    entry.fileID = fileID;
    entry.pathID = pathID;
    m_ScriptTypes.push_back(entry);
    // Script types count from 0, unlike external file IDs, and -1 is left for objects without one.
    return static_cast<int16_t>(m_ScriptTypes.size() - 1);
}

void SerializedFileBuilder::MapReference(InstanceID id, int32_t fileID, int64_t pathID)
{
    // A later call for the same ID wins. Write applies these entries after the builder's own
    // objects, so a mapping also overrides that of an object in this file.
    m_References[id] = std::make_pair(fileID, pathID);
}

void SerializedFileBuilder::SetResourceImage(int slot, const void* data, size_t size)
{
    if (slot < 0 || slot >= 3)
        return;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_ResourceImages[slot].assign(bytes, bytes + size);
    // Kept apart from the size, so an image set with no bytes still gets its file.
    m_HasResourceImage[slot] = true;
}

// Expects data in native order, laid out as the tree says. It does not undo itself: a second call
// would take the reversed array counts for native ones.
bool SerializedFileBuilder::SwapObjectData(const TypeTree& tree, std::vector<uint8_t>& data)
{
    size_t position = 0;
    return SwapNode(tree.Root(), data, position, 0);
}

void SerializedFileBuilder::WriteTypeTree(const TypeTree& tree, int32_t version, bool bigEndian,
                                          std::vector<uint8_t>& out)
{
    // Appends to out, which lets WriteMetadata place trees in the middle of its block.
    ByteWriter writer(out, bigEndian);
    if (!UsesNodeArray(version))
    {
        WriteRecursiveNode(tree.Root(), version, writer);
        return;
    }
    const dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    const dynamic_array<char>& strings = tree.StringBuffer();
    writer.Write<uint32_t>(static_cast<uint32_t>(nodes.size()));
    writer.Write<uint32_t>(static_cast<uint32_t>(strings.size()));
    // A node takes 24 bytes here, so 3 nodes and 20 bytes of strings make 8 + 72 + 20 = 100 bytes.
    // The string offsets stay valid because the buffer is stored whole after the nodes.
    for (const TypeTreeNode& node : nodes)
    {
        writer.Write<int16_t>(node.m_Version);
        writer.Write<uint8_t>(node.m_Level);
        writer.Write<uint8_t>(node.m_TypeFlags);
        writer.Write<uint32_t>(node.m_TypeStrOffset);
        writer.Write<uint32_t>(node.m_NameStrOffset);
        writer.Write<int32_t>(node.m_ByteSize);
        writer.Write<int32_t>(node.m_Index);
        writer.Write<uint32_t>(node.m_MetaFlag);
    }
    writer.WriteBytes(strings.data(), strings.size());
}

// Runs while Write has its mapper installed, since references in the object are converted through
// it during the transfer.
bool SerializedFileBuilder::ProduceObjectData(PendingObject& pending, std::vector<uint8_t>& out)
{
    if (pending.object == nullptr)
    {
        out = pending.raw;
        return true;
    }
    Object& object = *pending.object;
    dynamic_array<uint8_t> bytes(kMemSerialization);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(kReadWriteFromSerializedFile);
    transfer.GetCachedWriter().Init(&sink);
    object.Transfer_BinaryWrite(transfer);
    // Flushes what the cached writer still holds; copying the bytes earlier could lose the end of
    // the object.
    transfer.GetCachedWriter().CompleteWriting();
    out.assign(bytes.begin(), bytes.end());

    // The tree serves the type record and the byte reversal; a little-endian file without trees
    // needs neither and skips the cost.
    if (m_WriteTypeTrees || m_BigEndian)
    {
        pending.tree = std::make_shared<TypeTree>();
        BuildObjectTypeTree(object, *pending.tree, kNoTransferOptions);
        if (pending.classID == kClassIDMonoBehaviour && !m_ScriptFieldNames.empty())
        {
            TypeTree& tree = *pending.tree;
            for (TypeTreeNode& node : tree.Nodes())
            {
                const std::string name = tree.GetString(node.m_NameStrOffset);
                for (const auto& pair : m_ScriptFieldNames)
                {
                    if (name == pair.first)
                    {
                        // The new name is added to the tree's strings and only this node is
                        // pointed at it, so nodes that share the old string keep theirs. The first
                        // matching pair wins.
                        node.m_NameStrOffset = tree.AssignString(pair.second.c_str());
                        break;
                    }
                }
            }
        }
    }
    if (m_BigEndian && !SwapObjectData(*pending.tree, out))
    {
        LogFormat(kLogModeError, 0, "The data builder could not byte-reverse object %lld of class %s.",
                  static_cast<long long>(pending.pathID), ClassRegistry::ClassIDToName(pending.classID));
        return false;
    }
    return true;
}

// Scripts share one class ID, so where the version allows it each script type gets a negative key
// of its own: index 0 gives -1, index 2 gives -3.
int32_t SerializedFileBuilder::TypeKeyOf(const PendingObject& pending) const
{
    const bool script = pending.classID == kClassIDMonoBehaviour && pending.scriptTypeIndex >= 0;
    if (script && m_Version >= kSerializedFileVersionTypeTreeFlag)
        return -1 - pending.scriptTypeIndex;
    return pending.classID;
}

// Has to follow ProduceObjectData, which makes the trees. Objects of classes 1, 4 and 1 without
// scripts give two records; the objects' keys are 0, 1, 0 from version 17 on and 1, 4, 1 before
// it.
void SerializedFileBuilder::CollectTypes(std::vector<TypeRecord>& types, std::vector<int32_t>& objectTypeKeys)
{
    // Below version 17 a type is its key; from 17 on a (class, script) pair
    // whose key is its position in the table.
    std::map<std::pair<int32_t, int32_t>, int32_t> seen;
    for (auto& item : m_Objects)
    {
        const PendingObject& pending = item.second;
        const int32_t naturalKey = TypeKeyOf(pending);
        const std::pair<int32_t, int32_t> identity =
            m_Version >= kSerializedFileVersionTypeIndices ? std::make_pair(pending.classID, int32_t(pending.scriptTypeIndex))
                                                           : std::make_pair(naturalKey, 0);
        auto found = seen.find(identity);
        if (found == seen.end())
        {
            TypeRecord record;
            record.key = m_Version >= kSerializedFileVersionTypeIndices ? static_cast<int32_t>(types.size()) : naturalKey;
            record.classID = pending.classID;
            record.scriptTypeIndex = pending.scriptTypeIndex;
            // The first object of a type supplies its tree. An empty tree takes the place of a
            // missing one, because WriteMetadata dereferences the pointer when trees are written.
            record.tree = pending.tree != nullptr ? pending.tree : std::make_shared<TypeTree>();
            found = seen.emplace(identity, record.key).first;
            types.push_back(record);
        }
        objectTypeKeys.push_back(found->second);
    }
}

// The key, start and size arrays need one entry per object, in the order of m_Objects, as the
// object table reads them by a running index.
std::vector<uint8_t> SerializedFileBuilder::WriteMetadata(const std::vector<TypeRecord>& types,
                                                          const std::vector<int32_t>& objectTypeKeys,
                                                          const std::vector<uint32_t>& byteStarts,
                                                          const std::vector<uint32_t>& byteSizes)
{
    std::vector<uint8_t> block;
    ByteWriter writer(block, m_BigEndian);
    // These versions carry the byte order as the first metadata byte; for later ones Write sets it
    // in the header.
    if (m_Version < kSerializedFileVersionMetadataAtStart)
        block.push_back(m_BigEndian ? 1 : 0);
    if (m_Version >= kSerializedFileVersionEngineVersion)
        writer.WriteString(m_EngineVersion.c_str());
    if (m_Version >= kSerializedFileVersionTargetPlatform)
        writer.Write<int32_t>(m_TargetPlatform);

    if (m_Version < kSerializedFileVersionTypeTreeFlag)
    {
        // There is no flag byte in this layout, so without trees the type list is simply left
        // empty.
        writer.Write<int32_t>(m_WriteTypeTrees ? static_cast<int32_t>(types.size()) : 0);
        if (m_WriteTypeTrees)
        {
            for (const TypeRecord& type : types)
            {
                writer.Write<int32_t>(type.key);
                WriteTypeTree(*type.tree, m_Version, m_BigEndian, block);
            }
        }
    }
    else
    {
        writer.Write<uint8_t>(m_WriteTypeTrees ? 1 : 0);
        writer.Write<int32_t>(static_cast<int32_t>(types.size()));
        for (const TypeRecord& type : types)
        {
            bool script;
            if (m_Version >= kSerializedFileVersionTypeIndices)
            {
                writer.Write<int32_t>(type.classID);
                writer.Write<uint8_t>(0);
                writer.Write<int16_t>(type.scriptTypeIndex);
                script = type.classID == kClassIDMonoBehaviour;
            }
            else
            {
                writer.Write<int32_t>(type.key);
                // Write has checked that class IDs are 0 or more for these versions, so a negative
                // key can only be a script's from TypeKeyOf.
                script = type.key < 0;
            }
            if (script)
            {
                // Script IDs only have to tell scripts apart here.
                const uint32_t scriptID[4] = {0x5C819700u, 0, 0, static_cast<uint32_t>(type.scriptTypeIndex + 1)};
                for (uint32_t word : scriptID)
                    writer.Write<uint32_t>(word);
            }
            // Built from the class ID alone, so two script types of the same class share this hash
            // and differ in their script ID.
            const uint32_t typeHash[4] = {static_cast<uint32_t>(type.classID), 0, 0, 0};
            for (uint32_t word : typeHash)
                writer.Write<uint32_t>(word);
            if (m_WriteTypeTrees)
                WriteTypeTree(*type.tree, m_Version, m_BigEndian, block);
        }
    }
    if (m_Version >= kSerializedFileVersionEngineVersion && m_Version <= kSerializedFileVersionTypeTreeFlag)
        writer.Write<int32_t>(0);

    writer.Write<int32_t>(static_cast<int32_t>(m_Objects.size()));
    size_t index = 0;
    for (const auto& item : m_Objects)
    {
        const PendingObject& pending = item.second;
        if (m_Version >= kSerializedFileVersionLongPathIDs)
        {
            // The strings before the table can end at any offset. Later records can too: a 64-bit
            // ID, three words, two 16-bit fields and the extra byte make 25 bytes, so 3 zeros come
            // before the next ID.
            writer.Align();
            writer.Write<int64_t>(pending.pathID);
        }
        else
        {
            // Write has refused path IDs outside the 32-bit range for these versions, so the cast
            // loses nothing.
            writer.Write<int32_t>(static_cast<int32_t>(pending.pathID));
        }
        writer.Write<uint32_t>(byteStarts[index]);
        writer.Write<uint32_t>(byteSizes[index]);
        // A negative script key keeps its bits: -1 is stored as 0xFFFFFFFF.
        writer.Write<uint32_t>(static_cast<uint32_t>(objectTypeKeys[index]));
        if (m_Version < kSerializedFileVersionTypeIndices)
        {
            writer.Write<uint16_t>(static_cast<uint16_t>(pending.classID));
            writer.Write<int16_t>(m_Version >= kSerializedFileVersionScriptTypeIndex ? pending.scriptTypeIndex : 0);
            if (m_Version == 15 || m_Version == 16)
                writer.Write<uint8_t>(0);
        }
        ++index;
    }

    if (m_Version >= kSerializedFileVersionScriptTypeIndex)
    {
        writer.Write<int32_t>(static_cast<int32_t>(m_ScriptTypes.size()));
        for (const ScriptTypeEntry& script : m_ScriptTypes)
        {
            writer.Write<int32_t>(script.fileID);
            if (m_Version >= kSerializedFileVersionLongPathIDs)
            {
                writer.Align();
                writer.Write<int64_t>(script.pathID);
            }
            else
            {
                writer.Write<int32_t>(static_cast<int32_t>(script.pathID));
            }
        }
    }

    writer.Write<int32_t>(static_cast<int32_t>(m_ExternalReferences.size()));
    for (const ExternalFileReference& reference : m_ExternalReferences)
    {
        if (m_Version >= kSerializedFileVersionExternalTempPath)
            writer.WriteString("");
        if (m_Version >= kSerializedFileVersionExternalGUIDs)
        {
            for (uint32_t word : reference.guid.data)
                writer.Write<uint32_t>(word);
            writer.Write<int32_t>(reference.type);
        }
        writer.WriteString(reference.path.c_str());
    }
    if (m_Version >= kSerializedFileVersionExternalGUIDs)
        writer.WriteString("");
    return block;
}

// When this returns false, out and the placements are empty: both are cleared first and filled
// only after the last check.
bool SerializedFileBuilder::Write(std::vector<uint8_t>& out)
{
    out.clear();
    m_Placements.clear();
    if (m_Version < kSerializedFileVersionExternalGUIDs || m_Version > kSerializedFileVersionCurrent)
    {
        LogFormat(kLogModeError, 0, "The data builder writes format versions 5 to 17, not %d.", m_Version);
        return false;
    }
    // At least 4, which also keeps a configured 0 from reaching AlignUp as a divisor.
    const uint32_t alignment = std::max<uint32_t>(4, m_ObjectAlignment);
    for (const auto& item : m_Objects)
    {
        const PendingObject& pending = item.second;
        const bool pathFits = m_Version >= kSerializedFileVersionLongPathIDs ||
                              (pending.pathID >= std::numeric_limits<int32_t>::min() &&
                               pending.pathID <= std::numeric_limits<int32_t>::max());
        const bool classFits = m_Version >= kSerializedFileVersionTypeIndices ||
                               (pending.classID >= 0 && pending.classID <= 0xFFFF);
        if (!pathFits || !classFits)
        {
            LogFormat(kLogModeError, 0, "Object %lld of class %d cannot be stored in a version %d file.",
                      static_cast<long long>(pending.pathID), pending.classID, m_Version);
            return false;
        }
    }

    // Object data, with references converted by the builder's own mapper.
    BuilderReferenceMapper mapper;
    for (const auto& item : m_Objects)
    {
        // Objects without an instance ID stay out of the map; an entry for kInstanceIDNone would
        // turn null references into references to that object.
        if (item.second.object != nullptr && item.second.object->GetInstanceID() != kInstanceIDNone)
            mapper.references[item.second.object->GetInstanceID()] = std::make_pair(0, item.first);
    }
    for (const auto& reference : m_References)
        mapper.references[reference.first] = reference.second;
    std::vector<std::vector<uint8_t>> data;
    data.reserve(m_Objects.size());
    bool produced = true;
    PersistentManagerInterface* previous = SetPersistentManagerInterface(&mapper);
    for (auto& item : m_Objects)
    {
        data.emplace_back();
        // After a failure the remaining objects are skipped, but the loop runs to its end instead
        // of returning, so that the previous manager is restored below. The mapper is a local and
        // would dangle if it stayed installed.
        produced = produced && ProduceObjectData(item.second, data.back());
    }
    SetPersistentManagerInterface(previous);
    if (!produced)
        return false;

    std::vector<TypeRecord> types;
    std::vector<int32_t> objectTypeKeys;
    CollectTypes(types, objectTypeKeys);

    // Object positions: relative to the data offset from version 9, to the
    // file start below (where the objects follow the header).
    const bool metadataAtStart = m_Version >= kSerializedFileVersionMetadataAtStart;
    std::vector<uint32_t> byteStarts;
    std::vector<uint32_t> byteSizes;
    uint64_t position = metadataAtStart ? 0 : AlignUp(kSerializedFileHeaderSize, alignment);
    for (const std::vector<uint8_t>& bytes : data)
    {
        // With an alignment of 8, relative objects of 10 and 4 bytes start at 0 and 16, and the
        // data ends at 20.
        position = AlignUp(position, alignment);
        // A start too large for 32 bits is cut here, but the size check further down then refuses
        // the whole file.
        byteStarts.push_back(static_cast<uint32_t>(position));
        byteSizes.push_back(static_cast<uint32_t>(bytes.size()));
        position += bytes.size();
    }
    const uint64_t dataEnd = position;
    // The metadata holds the object positions, so it comes after them. Its own size does not feed
    // back: positions are either relative to the data offset or lie before the metadata.
    const std::vector<uint8_t> metadata = WriteMetadata(types, objectTypeKeys, byteStarts, byteSizes);

    SerializedFileHeader header;
    header.version = static_cast<uint32_t>(m_Version);
    header.metadataSize = static_cast<uint32_t>(metadata.size());
    uint64_t dataOffset = 0;
    uint64_t fileSize;
    if (metadataAtStart)
    {
        // The data starts on at least a 16-byte boundary: a header and metadata of 1001 bytes
        // together put it at 1008.
        dataOffset = AlignUp(kSerializedFileHeaderSize + metadata.size(), std::max<uint32_t>(16, alignment));
        fileSize = dataOffset + dataEnd;
        header.dataOffset = static_cast<uint32_t>(dataOffset);
        header.endianness = m_BigEndian ? 1 : 0;
        m_MetadataOffset = kSerializedFileHeaderSize;
    }
    else
    {
        fileSize = std::max<uint64_t>(dataEnd, kSerializedFileHeaderSize) + metadata.size();
        // In this layout the metadata is the tail of the file, directly after the last object, so
        // its offset is counted back from the end.
        m_MetadataOffset = static_cast<uint32_t>(fileSize - metadata.size());
    }
    if (fileSize > 0xFFFFFFF0ull)
    {
        LogFormat(kLogModeError, 0, "The serialized file would be larger than 4 GB.");
        return false;
    }
    header.fileSize = static_cast<uint32_t>(fileSize);
    m_MetadataSize = static_cast<uint32_t>(metadata.size());

    // The zero fill provides the padding between the parts, as only their own bytes are copied in
    // below.
    out.assign(static_cast<size_t>(fileSize), 0);
    uint8_t headerBytes[kSerializedFileHeaderSize];
    WriteSerializedFileHeader(header, headerBytes);
    std::memcpy(out.data(), headerBytes, sizeof(headerBytes));
    std::memcpy(out.data() + m_MetadataOffset, metadata.data(), metadata.size());
    size_t index = 0;
    for (const auto& item : m_Objects)
    {
        // dataOffset is still 0 for versions with the metadata at the end, whose starts already
        // count from the file start. The recorded placements are therefore absolute in both
        // layouts.
        const uint64_t start = dataOffset + byteStarts[index];
        if (!data[index].empty())
            std::memcpy(out.data() + start, data[index].data(), data[index].size());
        m_Placements.push_back(ObjectPlacement{item.first, static_cast<uint32_t>(start), byteSizes[index]});
        ++index;
    }
    return true;
}

bool SerializedFileBuilder::WriteToFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    // The whole file is built in memory first, so an object that cannot be written leaves no file
    // behind and an existing one untouched.
    if (!Write(bytes))
        return false;
    auto writeFile = [](const std::string& filePath, const std::vector<uint8_t>& contents) {
        FILE* file = std::fopen(filePath.c_str(), "wb");
        if (file == nullptr)
        {
            LogFormat(kLogModeError, 0, "The data builder could not create \"%s\".", filePath.c_str());
            return false;
        }
        const bool written = contents.empty() || std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
        // Closed even after a failed write, to release the handle. The result counts because
        // buffered bytes may reach the disk only now.
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed)
            LogFormat(kLogModeError, 0, "The data builder could not write \"%s\".", filePath.c_str());
        return written && closed;
    };
    if (!writeFile(path, bytes))
        return false;
    // The slot picks the extension, which is added to the full name: slot 2 of "level0" becomes
    // "level0.resS". If one of these files fails, those written before it stay on disk.
    static const char* const kExtensions[3] = {"resG", "res", "resS"};
    for (int slot = 0; slot < 3; ++slot)
    {
        if (m_HasResourceImage[slot] && !writeFile(path + "." + kExtensions[slot], m_ResourceImages[slot]))
            return false;
    }
    return true;
}
