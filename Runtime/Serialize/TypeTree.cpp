/*
 * Keeps the tree as one flat array of nodes in depth-first order, with the nesting carried by each
 * node's level alone. An iterator is a tree pointer plus an index into that array, and it finds
 * children, siblings and parents by scanning levels from there. Type and field names share one
 * string buffer and are referred to by offset. A null iterator is the answer wherever the wanted
 * node does not exist.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Core/BaseClasses/CommonString.h"

TypeTree::TypeTree(MemoryLabel label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    Reset();
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    // Node 0 has to exist from the start: the builder and the recursive reader fill the root in
    // place and append only what lies below it.
    TypeTreeNode root;
    root.m_Version = 1;
    root.m_Level = 0;
    root.m_TypeFlags = 0;
    root.m_TypeStrOffset = 0;
    root.m_NameStrOffset = 0;
    root.m_ByteSize = -1;
    root.m_Index = -1;
    root.m_MetaFlag = 0;
    m_Nodes.push_back(root);
}

uint32_t TypeTree::AssignString(const char* text)
{
    if (const char* common = FindCommonString(text))
        return static_cast<uint32_t>(common - CommonString::gTable) | CommonString::kTableOffsetFlag;

    const size_t length = std::strlen(text);
    const char* buffer = m_StringBuffer.data();
    const size_t size = m_StringBuffer.size();
    // Entries lie end to end, each followed by its NUL, and only whole entries match. With "foo"
    // and "ab" stored the size is 7 and the entries start at 0 and 4, so assigning "ab" gives 4
    // and a new "x" goes to 7.
    for (size_t position = 0; position < size;)
    {
        const size_t entryLength = strnlen(buffer + position, size - position);
        if (entryLength == length && std::memcmp(buffer + position, text, length) == 0)
            return static_cast<uint32_t>(position);
        position += entryLength + 1;
    }
    const uint32_t offset = static_cast<uint32_t>(size);
    m_StringBuffer.resize_uninitialized(size + length + 1);
    if (m_StringBuffer.size() == size + length + 1)
        std::memcpy(m_StringBuffer.data() + size, text, length + 1);
    return offset;
}

TypeTreeIterator TypeTree::Root() const
{
    return TypeTreeIterator(this, 0);
}

TypeTreeIterator TypeTreeIterator::Children() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    const size_t next = m_Index + 1;
    if (next < nodes.size() && nodes[next].m_Level == nodes[m_Index].m_Level + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    const uint8_t level = nodes[m_Index].m_Level;
    // Deeper nodes are descendants and are skipped; a shallower one ends the parent's children.
    // With levels 0,1,2,2,1, index 1 leads to index 4 and index 3 to null.
    for (size_t i = m_Index + 1; i < nodes.size(); ++i)
    {
        if (nodes[i].m_Level <= level)
            return nodes[i].m_Level == level ? TypeTreeIterator(m_Tree, i) : TypeTreeIterator();
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    const uint8_t level = nodes[m_Index].m_Level;
    for (size_t i = m_Index; i-- > 0;)
    {
        // The sum is an int of at least 1, so it cannot match the root's level 0 and the root gets
        // a null parent.
        if (nodes[i].m_Level + 1 == level)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator child = Children();
    if (child.IsNull())
        return child;
    for (TypeTreeIterator next = child.Next(); !next.IsNull(); next = next.Next())
        child = next;
    return child;
}

int32_t TypeTreeIterator::GetByteOffset() const
{
    if (m_Tree == nullptr)
        return -1;
    const int32_t index = GetNode()->m_Index;
    if (index < 0 || static_cast<size_t>(index) >= m_Tree->ByteOffsets().size())
        return -1;
    // Offsets into the second range carry bit 31 and are negative as well, so unknown is
    // recognised by comparing with -1, not by the sign.
    return m_Tree->ByteOffsets()[index];
}
