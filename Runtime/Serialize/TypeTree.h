// TypeTree: the flattened description of how one class serializes. One
// 24-byte node per field in depth-first transfer order, the tree's own name
// strings, and (for trees built from live objects) the byte offset of each
// indexed field inside the object.
//
// Names are stored as offsets: bit 31 set means an offset into the
// common-string table (CommonString.h), clear an offset into the tree's own
// string buffer. The node layout is the layout of the stored node array in
// serialized files.
//
// Stored trees come in two forms (TypeTreeIO.cpp): the node array of file
// versions 10 and 12 and above, and the older recursive form of versions up
// to 9 and of version 11. Both are checked as they are read, so that a tree
// that reaches the tolerant reader never points outside its strings and
// never nests deeper than kMaxDepth.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/Containers/dynamic_array.h"

struct TypeTreeNode
{
    enum { kArrayFlag = 1 };

    int16_t m_Version;
    uint8_t m_Level;
    uint8_t m_TypeFlags;
    uint32_t m_TypeStrOffset;
    uint32_t m_NameStrOffset;
    int32_t m_ByteSize;
    int32_t m_Index;
    uint32_t m_MetaFlag;

    bool IsArray() const { return (m_TypeFlags & kArrayFlag) != 0; }
};
static_assert(sizeof(TypeTreeNode) == 24, "the node is stored as is in serialized files");

class TypeTreeIterator;

class TypeTree
{
public:
    enum
    {
        // Limits of a stored tree: children of one node, and nesting (the
        // root is depth 0).
        kMaxChildCount = 5000,
        kMaxDepth = 50,
    };

    explicit TypeTree(MemoryLabel label = kMemTypeTree);

    // Back to a fresh tree: one root node (version 1, level 0, byte size -1,
    // index -1, names at offset 0), no strings, no offsets.
    void Reset();

    // The offset under which a name is stored: the common-string entry's
    // offset with bit 31 when the text is a common string, else the position
    // of an identical string in the buffer, else the position where the text
    // is appended.
    uint32_t AssignString(const char* text);
    // The text an offset designates ("" for an offset outside the buffer).
    // Inline: the tolerant reader resolves a name for every field it passes.
    const char* GetString(uint32_t offset) const
    {
        if ((offset & CommonString::kTableOffsetFlag) != 0)
        {
            const uint32_t tableOffset = offset & ~static_cast<uint32_t>(CommonString::kTableOffsetFlag);
            return tableOffset < CommonString::kTableSize ? CommonString::gTable + tableOffset
                                                          : CommonString::gLiteral_Empty;
        }
        return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : CommonString::gLiteral_Empty;
    }

    TypeTreeIterator Root() const;

    // Reads a stored tree at cursor (moved past what was read) before end:
    // the node array for file versions 10 and 12 and above, the recursive
    // form otherwise. False on a block too short or a malformed tree (the
    // latter logs "Fatal error while reading file. Header is invalid!"); the
    // tree is then left to the caller to discard.
    bool Read(const uint8_t*& cursor, const uint8_t* end, int32_t fileVersion, bool swap);
    bool ReadNodeArray(const uint8_t*& cursor, const uint8_t* end, bool swap);
    bool ReadRecursive(const uint8_t*& cursor, const uint8_t* end, int32_t fileVersion, bool swap);
    // Appends the node-array form (node count, string size, nodes, strings)
    // in native byte order.
    void WriteNodeArray(dynamic_array<uint8_t>& out) const;

    // Whether data of one layout can be read as the other: sizes, versions,
    // names, type names and the align-after flag of every node, child by
    // child. Array flags, indexes and other meta flags do not matter.
    static bool EqualLayout(const TypeTreeIterator& a, const TypeTreeIterator& b);

    dynamic_array<TypeTreeNode>& Nodes() { return m_Nodes; }
    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    dynamic_array<char>& StringBuffer() { return m_StringBuffer; }
    const dynamic_array<char>& StringBuffer() const { return m_StringBuffer; }
    dynamic_array<int32_t>& ByteOffsets() { return m_ByteOffsets; }
    const dynamic_array<int32_t>& ByteOffsets() const { return m_ByteOffsets; }

private:
    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
};

// A node of a tree; a null tree means there is no node.
class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_Index(0) {}
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    size_t GetIndex() const { return m_Index; }
    const TypeTreeNode* GetNode() const { return m_Tree != nullptr ? &m_Tree->Nodes()[m_Index] : nullptr; }

    const char* Name() const { return m_Tree->GetString(GetNode()->m_NameStrOffset); }
    const char* Type() const { return m_Tree->GetString(GetNode()->m_TypeStrOffset); }
    // The first child: the next node when it is exactly one level deeper.
    TypeTreeIterator Children() const;
    // The next sibling, if any.
    TypeTreeIterator Next() const;
    TypeTreeIterator Parent() const;
    TypeTreeIterator Last() const;
    // Where the field lies in the live object it was built from; -1 when
    // unknown.
    int32_t GetByteOffset() const;

    bool operator==(const TypeTreeIterator& other) const
    {
        return m_Tree == other.m_Tree && (m_Tree == nullptr || m_Index == other.m_Index);
    }
    bool operator!=(const TypeTreeIterator& other) const { return !(*this == other); }

private:
    const TypeTree* m_Tree;
    size_t m_Index;
};
