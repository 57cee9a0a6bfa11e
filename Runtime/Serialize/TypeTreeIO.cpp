// The stored forms of a TypeTree and the layout comparison.
//
// Stored trees come from files and are not trusted: every read is bounded by
// the end of the block, the node-array size is computed in 64 bits (a node
// count near 2^32 must not wrap the check), and the finished tree is checked
// so that every name offset resolves inside the tree's own NUL-terminated
// strings or inside the common-string table, and node levels describe one
// root with properly nested children no deeper than kMaxDepth. The tolerant
// reader walks such trees recursively and by offset, so it relies on these
// checks.
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferBase.h"

namespace
{
void ReportInvalidHeader()
{
    LogFormat(kLogModeError, 0, "Fatal error while reading file. Header is invalid!");
}

template<class T>
bool ReadValue(const uint8_t*& cursor, const uint8_t* end, bool swap, T& out)
{
    // Compares the bytes left with the size needed, so no pointer past the end is formed. On
    // failure the cursor stays where it was.
    if (end - cursor < static_cast<ptrdiff_t>(sizeof(T)))
        return false;
    // Copied bytewise because a value may follow a string of arbitrary length and so start at an
    // unaligned address.
    std::memcpy(&out, cursor, sizeof(T));
    cursor += sizeof(T);
    if (swap)
        SwapEndianBytes(out);
    return true;
}

// A NUL-terminated string at the cursor; null when the block ends first.
const char* ReadCString(const uint8_t*& cursor, const uint8_t* end)
{
    if (cursor >= end)
        return nullptr;
    // The search is limited to the rest of the block. The result points into the block itself and
    // lives only as long as it does; for "int" the cursor moves 4 bytes, past the NUL.
    const void* terminator = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
    if (terminator == nullptr)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(cursor);
    cursor = static_cast<const uint8_t*>(terminator) + 1;
    return text;
}

constexpr uint32_t TableOffset(uint32_t offset)
{
    // Gives a table offset the same form AssignString returns for a common string, so the two can
    // be compared directly.
    return offset | static_cast<uint32_t>(CommonString::kTableOffsetFlag);
}

bool IsValidNameOffset(uint32_t offset, size_t bufferSize)
{
    // Bit 31 selects which limit applies. With an empty string buffer only table offsets pass.
    if ((offset & CommonString::kTableOffsetFlag) != 0)
        return (offset & ~CommonString::kTableOffsetFlag) < CommonString::kTableSize;
    return offset < bufferSize;
}

// The structural checks every stored tree passes before anyone walks it.
bool IsWellFormed(const TypeTree& tree)
{
    const dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    const dynamic_array<char>& strings = tree.StringBuffer();
    if (nodes.empty() || nodes[0].m_Level != 0)
        return false;
    // Local offsets are only sound when the last string is terminated.
    if (!strings.empty() && strings[strings.size() - 1] != '\0')
        return false;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const TypeTreeNode& node = nodes[i];
        // One root, and no step down of more than one level: 0,1,2,1 passes, 0,2 skips a level and
        // 0,1,0 has a second root. Coming back up by several levels at once is allowed. Without
        // this rule a child could exist that Children does not find.
        if (i > 0 && (node.m_Level == 0 || node.m_Level > nodes[i - 1].m_Level + 1))
            return false;
        // Levels 0 to 49 pass. A byte size of -1 stands for variable and is the lowest value
        // accepted.
        if (node.m_Level >= TypeTree::kMaxDepth || node.m_ByteSize < -1)
            return false;
        if (!IsValidNameOffset(node.m_TypeStrOffset, strings.size()) ||
            !IsValidNameOffset(node.m_NameStrOffset, strings.size()))
            return false;
    }
    return true;
}

// Reads the nested form, in which each node is its type name, field name, a run of integers and a
// child count, followed directly by its children. The tree and cursor are references to the
// caller's own, so a failed read leaves a partly filled tree and a cursor that has already moved.
struct RecursiveReader
{
    TypeTree& tree;
    const uint8_t*& cursor;
    const uint8_t* end;
    int32_t fileVersion;
    bool swap;

    bool ReadInt(int32_t& value) { return ReadValue(cursor, end, swap, value); }

    // Reads the node at nodeIndex (already in the tree at its level) and its
    // children.
    bool ReadNode(size_t nodeIndex, int depth)
    {
        // Checked before anything is read, which bounds the recursion itself and not just the
        // finished tree: depth 49 is the last one read.
        if (depth >= TypeTree::kMaxDepth)
        {
            ReportInvalidHeader();
            return false;
        }
        const char* typeName = ReadCString(cursor, end);
        if (typeName == nullptr)
            return false;
        uint32_t typeOffset = tree.AssignString(typeName);
        // Old trees name the 32-bit integers by their sized names.
        if (typeOffset == TableOffset(CommonString::kOffset_SInt32))
            typeOffset = TableOffset(CommonString::kOffset_int);
        else if (typeOffset == TableOffset(CommonString::kOffset_UInt32))
            typeOffset = TableOffset(CommonString::kOffset_unsigned_int);
        const char* fieldName = ReadCString(cursor, end);
        if (fieldName == nullptr)
            return false;
        const uint32_t nameOffset = tree.AssignString(fieldName);

        int32_t byteSize = 0;
        int32_t index = -1;
        int32_t arrayFlag = 0;
        int32_t version = 1;
        int32_t metaFlags = 0;
        if (!ReadInt(byteSize))
            return false;
        // This version has one more integer after the size; it is read and dropped to keep the
        // cursor in step with the fields that follow.
        if (fileVersion == 2)
        {
            int32_t unused = 0;
            if (!ReadInt(unused))
                return false;
        }
        // This version stores neither index nor meta flags, so they keep the -1 and 0 set above.
        if (fileVersion == 3)
        {
            if (!ReadInt(arrayFlag) || !ReadInt(version))
                return false;
        }
        else
        {
            if (!ReadInt(index) || !ReadInt(arrayFlag) || !ReadInt(version) || !ReadInt(metaFlags))
                return false;
        }
        int32_t childCount = 0;
        if (!ReadInt(childCount))
            return false;

        // The reference is valid only until the first child is appended, since that can move the
        // array. The node is therefore filled completely before the loop.
        TypeTreeNode& node = tree.Nodes()[nodeIndex];
        node.m_TypeStrOffset = typeOffset;
        node.m_NameStrOffset = nameOffset;
        node.m_ByteSize = byteSize;
        node.m_Index = index;
        node.m_TypeFlags = static_cast<uint8_t>(arrayFlag & 0xFF);
        node.m_Version = static_cast<int16_t>(version);
        node.m_MetaFlag = static_cast<uint32_t>(metaFlags);

        // The unsigned comparison also catches negative counts: -1 becomes 4294967295 and is
        // refused, while exactly 5000 is accepted.
        if (static_cast<uint32_t>(childCount) > TypeTree::kMaxChildCount)
        {
            ReportInvalidHeader();
            return false;
        }
        for (int32_t i = 0; i < childCount; ++i)
        {
            TypeTreeNode child;
            child.m_Version = 1;
            child.m_Level = static_cast<uint8_t>(depth + 1);
            child.m_TypeFlags = 0;
            child.m_TypeStrOffset = 0;
            child.m_NameStrOffset = 0;
            child.m_ByteSize = -1;
            child.m_Index = -1;
            child.m_MetaFlag = 0;
            // The child's index is the size before the append. Its whole subtree is read before
            // the next sibling is appended, which yields the depth-first order the iterators
            // depend on.
            const size_t before = tree.Nodes().size();
            tree.Nodes().push_back(child);
            // An append that did not take effect would leave before pointing past the last node,
            // so the size is checked first.
            if (tree.Nodes().size() != before + 1)
                return false;
            if (!ReadNode(before, depth + 1))
                return false;
        }
        return true;
    }
};
}  // namespace

bool TypeTree::Read(const uint8_t*& cursor, const uint8_t* end, int32_t fileVersion, bool swap)
{
    if (fileVersion == 10 || fileVersion >= 12)
        return ReadNodeArray(cursor, end, swap);
    return ReadRecursive(cursor, end, fileVersion, swap);
}

bool TypeTree::ReadNodeArray(const uint8_t*& cursor, const uint8_t* end, bool swap)
{
    // Works on a copy, so a block that is too short leaves the caller's cursor unmoved. Once the
    // bytes are copied the cursor moves past them, even if the tree is then refused as malformed.
    const uint8_t* at = cursor;
    uint32_t nodeCount = 0;
    uint32_t stringSize = 0;
    if (!ReadValue(at, end, swap, nodeCount) || !ReadValue(at, end, swap, stringSize))
        return false;
    // In 32 bits, 178956971 nodes of 24 bytes would wrap to 8 and pass the check below.
    const uint64_t nodeBytes = static_cast<uint64_t>(nodeCount) * sizeof(TypeTreeNode);
    if (static_cast<uint64_t>(end - at) < nodeBytes + stringSize)
        return false;

    m_Nodes.resize_uninitialized(nodeCount);
    m_StringBuffer.resize_uninitialized(stringSize);
    // The stored form has no byte offsets, and any left from an earlier build would belong to
    // other nodes.
    m_ByteOffsets.clear();
    // The copies below rely on both arrays having the full requested size.
    if (m_Nodes.size() != nodeCount || m_StringBuffer.size() != stringSize)
        return false;
    if (nodeCount != 0)
        std::memcpy(m_Nodes.data(), at, static_cast<size_t>(nodeBytes));
    at += nodeBytes;
    if (stringSize != 0)
        std::memcpy(m_StringBuffer.data(), at, stringSize);
    at += stringSize;
    cursor = at;

    // Must precede the structural check, which reads name offsets and sizes as native values.
    // Level and type flags are single bytes and need no swap.
    if (swap)
    {
        for (TypeTreeNode& node : m_Nodes)
        {
            SwapEndianBytes(node.m_Version);
            SwapEndianBytes(node.m_TypeStrOffset);
            SwapEndianBytes(node.m_NameStrOffset);
            SwapEndianBytes(node.m_ByteSize);
            SwapEndianBytes(node.m_Index);
            SwapEndianBytes(node.m_MetaFlag);
        }
    }
    if (!IsWellFormed(*this))
    {
        ReportInvalidHeader();
        return false;
    }
    return true;
}

bool TypeTree::ReadRecursive(const uint8_t*& cursor, const uint8_t* end, int32_t fileVersion, bool swap)
{
    // Supplies the root at index 0 that ReadNode fills in place.
    Reset();
    RecursiveReader reader{*this, cursor, end, fileVersion, swap};
    // A malformed depth or child count has already been logged inside; a block that ends early
    // fails without a message.
    if (!reader.ReadNode(0, 0))
        return false;
    // Names and levels are sound by construction; sizes come from the file.
    if (!IsWellFormed(*this))
    {
        ReportInvalidHeader();
        return false;
    }
    return true;
}

void TypeTree::WriteNodeArray(dynamic_array<uint8_t>& out) const
{
    const uint32_t nodeCount = static_cast<uint32_t>(m_Nodes.size());
    const uint32_t stringSize = static_cast<uint32_t>(m_StringBuffer.size());
    const size_t start = out.size();
    // The 8 bytes are the two counts: 2 nodes and 10 string bytes take 8 + 48 + 10 = 66. Existing
    // content of out is kept in front, and byte offsets are not written.
    const size_t total = 8 + m_Nodes.size() * sizeof(TypeTreeNode) + m_StringBuffer.size();
    out.resize_uninitialized(start + total);
    if (out.size() != start + total)
        return;
    uint8_t* at = out.data() + start;
    std::memcpy(at, &nodeCount, 4);
    std::memcpy(at + 4, &stringSize, 4);
    at += 8;
    if (nodeCount != 0)
        std::memcpy(at, m_Nodes.data(), m_Nodes.size() * sizeof(TypeTreeNode));
    at += m_Nodes.size() * sizeof(TypeTreeNode);
    if (stringSize != 0)
        std::memcpy(at, m_StringBuffer.data(), m_StringBuffer.size());
}

bool TypeTree::EqualLayout(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    // Two missing nodes count as equal, one missing node does not.
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    const TypeTreeNode& nodeA = *a.GetNode();
    const TypeTreeNode& nodeB = *b.GetNode();
    if (nodeA.m_ByteSize != nodeB.m_ByteSize || nodeA.m_Version != nodeB.m_Version)
        return false;
    // Compared as text because the same name can sit at different offsets in the two string
    // buffers.
    if (std::strcmp(a.Name(), b.Name()) != 0 || std::strcmp(a.Type(), b.Type()) != 0)
        return false;
    // The XOR keeps only the flags that differ, and the mask limits those to the align-after flag.
    if (((nodeA.m_MetaFlag ^ nodeB.m_MetaFlag) & kAlignBytesFlag) != 0)
        return false;
    TypeTreeIterator childA = a.Children();
    TypeTreeIterator childB = b.Children();
    // Children are paired by position, so the same fields in another order are not equal.
    while (!childA.IsNull() && !childB.IsNull())
    {
        if (!EqualLayout(childA, childB))
            return false;
        childA = childA.Next();
        childB = childB.Next();
    }
    // Both lists have to end together; 2 children against 3 give false even when the first two
    // match.
    return childA.IsNull() && childB.IsNull();
}
