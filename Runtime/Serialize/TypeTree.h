// TypeTree: the flattened description of how one class serializes. One
// 24-byte node per field in depth-first transfer order, the tree's own name
// strings, and (for trees built from live objects) the byte offset of each
// indexed field inside the object.
//
// Names are stored as offsets: bit 31 set means an offset into the
// common-string table (CommonString.h), clear an offset into the tree's own
// string buffer. The node layout is the layout of the stored node array in
// serialized files.
#pragma once

#include <cstddef>
#include <cstdint>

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
    const char* GetString(uint32_t offset) const;

    TypeTreeIterator Root() const;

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

    const char* Name() const;
    const char* Type() const;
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
