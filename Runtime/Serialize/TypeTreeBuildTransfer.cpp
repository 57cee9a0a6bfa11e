/*
 * Builds a tree by running an object's transfer routine against a backend that records fields
 * instead of moving data. BeginTransfer appends a node and pushes its index on a stack of open
 * nodes; EndTransfer pops it and folds its byte size and alignment flag into the parent. The two
 * must therefore be strictly paired, and the size or version of a field must be set while its node
 * is still open. BuildObjectTypeTree drives the whole pass and supplies the address ranges that
 * turn field addresses into byte offsets.
 */
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& tree, TransferOptions options, const void* objectBase,
                                             int32_t objectSize)
    : TransferBase(options), m_Tree(tree), m_OpenNodes(kMemTypeTree),
      m_ObjectBase(static_cast<const uint8_t*>(objectBase)), m_ObjectSize(objectSize), m_SecondaryBase(nullptr),
      m_SecondarySize(0), m_NextIndex(0), m_SimulatedPosition(0), m_TypelessDataOpen(false)
{
}

void TypeTreeBuildTransfer::SetSecondaryRange(const void* base, int32_t size)
{
    m_SecondaryBase = static_cast<const uint8_t*>(base);
    m_SecondarySize = size;
}

TypeTreeNode* TypeTreeBuildTransfer::GetCurrentNode()
{
    // The pointer leads into the node array, so it must not be kept across a BeginTransfer, which
    // may append a node and move the array. The stack holds indexes for the same reason.
    return m_OpenNodes.empty() ? nullptr : &m_Tree.Nodes()[m_OpenNodes.back()];
}

void TypeTreeBuildTransfer::BeginTransfer(const char* name, const char* typeName, const void* address,
                                          TransferMetaFlags metaFlags)
{
    dynamic_array<TypeTreeNode>& nodes = m_Tree.Nodes();
    int32_t nodeIndex;
    if (m_OpenNodes.empty())
    {
        // The root node is reused and takes exactly the given flags.
        nodeIndex = 0;
        nodes[0].m_MetaFlag = metaFlags;
    }
    else
    {
        const TypeTreeNode& parent = nodes[m_OpenNodes.back()];
        TypeTreeNode child;
        child.m_Version = 1;
        child.m_Level = static_cast<uint8_t>(parent.m_Level + 1);
        child.m_TypeFlags = 0;
        child.m_TypeStrOffset = 0;
        child.m_NameStrOffset = 0;
        child.m_ByteSize = -1;
        child.m_Index = -1;
        // Flags are inherited downwards; "a descendant aligns" is not.
        child.m_MetaFlag = (metaFlags | parent.m_MetaFlag) & ~static_cast<uint32_t>(kAnyChildUsesAlignBytesFlag);
        // The append may move the array and leave parent dangling, so everything needed from it
        // has been copied into child by now, and the new node is looked up again by index below.
        nodes.push_back(child);
        nodeIndex = static_cast<int32_t>(nodes.size() - 1);
    }

    const uint32_t typeOffset = m_Tree.AssignString(typeName);
    const uint32_t nameOffset = m_Tree.AssignString(name);
    TypeTreeNode& node = nodes[nodeIndex];
    node.m_TypeStrOffset = typeOffset;
    node.m_NameStrOffset = nameOffset;
    // Starts at 0 so that closing children can add to it; primitives overwrite it through
    // SetCurrentByteSize.
    node.m_ByteSize = 0;
    // An ignored field does not use up a number, so the remaining indexes stay contiguous. With
    // the option on, a root with three fields of which the second is ignored gets 0 for the root
    // and 1, -1, 2 for the fields.
    if ((m_Options & kSkipIndexOfIgnoredFields) != 0 && (node.m_MetaFlag & kIgnoredInIndexMask) != 0)
        node.m_Index = -1;
    else
        node.m_Index = m_NextIndex++;
    if (address != nullptr)
        RecordByteOffset(node, address);
    m_OpenNodes.push_back(nodeIndex);
}

void TypeTreeBuildTransfer::RecordByteOffset(const TypeTreeNode& node, const void* address)
{
    // Without an index there is no slot to store the offset in.
    if (m_ObjectBase == nullptr || node.m_Index < 0)
        return;
    const uint8_t* field = static_cast<const uint8_t*>(address);
    int32_t offset;
    // With an object size of 64, a field 16 bytes past the base records 16. Addresses outside both
    // ranges, such as temporaries used to describe array elements, record nothing.
    const int32_t d = static_cast<int32_t>(field - m_ObjectBase);
    if (field >= m_ObjectBase && d >= 0 && d < m_ObjectSize)
    {
        offset = d;
    }
    else
    {
        if (m_SecondaryBase == nullptr)
            return;
        const int32_t d2 = static_cast<int32_t>(field - m_SecondaryBase);
        if (field < m_SecondaryBase || d2 < 0 || d2 >= m_SecondarySize)
            return;
        // Bit 31 tells the two ranges apart: 24 bytes into the second range is stored as
        // 0x80000018.
        offset = static_cast<int32_t>(static_cast<uint32_t>(d2) | 0x80000000u);
    }
    dynamic_array<int32_t>& offsets = m_Tree.ByteOffsets();
    // Fields without a known address leave gaps, which are filled with -1. If index 5 is recorded
    // while the size is 2, the array grows to 6 and entries 2 to 4 read as unknown.
    if (offsets.size() <= static_cast<size_t>(node.m_Index))
        offsets.resize_initialized(static_cast<size_t>(node.m_Index) + 1, -1);
    if (offsets.size() > static_cast<size_t>(node.m_Index))
        offsets[node.m_Index] = offset;
}

void TypeTreeBuildTransfer::EndTransfer()
{
    if (m_OpenNodes.empty())
        return;
    const int32_t childIndex = m_OpenNodes.back();
    m_OpenNodes.pop_back();
    if (m_OpenNodes.empty())
        return;
    dynamic_array<TypeTreeNode>& nodes = m_Tree.Nodes();
    const TypeTreeNode& child = nodes[childIndex];
    TypeTreeNode& parent = nodes[m_OpenNodes.back()];
    // A size of -1 means variable and is sticky: fields of 4 and 4 bytes give 8, a string after
    // them turns the parent to -1, and later fixed fields leave it there.
    if (parent.m_ByteSize == -1 || child.m_ByteSize == -1)
        parent.m_ByteSize = -1;
    else
        parent.m_ByteSize += child.m_ByteSize;
    if ((child.m_MetaFlag & kAnyChildUsesAlignBytesFlag) != 0)
        parent.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuildTransfer::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count,
                                               TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    // The array node stays open on return, with the count as its first child; the caller describes
    // one element and then calls EndArrayTransfer.
    GetCurrentNode()->m_TypeFlags = TypeTreeNode::kArrayFlag;
    BeginTransfer(CommonString::gLiteral_size, CommonString::gLiteral_int, &count, kNoTransferFlags);
    SetCurrentByteSize(4);
    EndTransfer();
}

void TypeTreeBuildTransfer::EndArrayTransfer()
{
    // Replaces the sum of count and element sizes, and has to come before EndTransfer so that the
    // parent sees -1 and becomes variable too.
    SetCurrentByteSize(-1);
    EndTransfer();
}

void TypeTreeBuildTransfer::Align()
{
    // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
    m_SimulatedPosition = (m_SimulatedPosition + 3) & ~3;
    if (m_OpenNodes.empty())
        return;
    dynamic_array<TypeTreeNode>& nodes = m_Tree.Nodes();
    const size_t current = static_cast<size_t>(m_OpenNodes.back());
    const uint8_t childLevel = static_cast<uint8_t>(nodes[current].m_Level + 1);
    // Children of the open node are the last nodes appended; its last child
    // is the last node one level deeper.
    for (size_t i = nodes.size(); i-- > current + 1;)
    {
        if (nodes[i].m_Level == childLevel)
        {
            nodes[i].m_MetaFlag |= kAlignBytesFlag;
            nodes[current].m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
            return;
        }
    }
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    if (TypeTreeNode* node = GetCurrentNode())
        node->m_Version = static_cast<int16_t>(version);
}

void TypeTreeBuildTransfer::SetCurrentByteSize(int32_t size)
{
    if (TypeTreeNode* node = GetCurrentNode())
        node->m_ByteSize = size;
}

void TypeTreeBuildTransfer::TransferPPtr(InstanceID& id)
{
    // The locals only stand in for the two stored parts, and id is not touched. Together they add
    // 12 bytes to the node open around them.
    int32_t fileID = 0;
    int64_t pathID = 0;
    BeginTransfer("m_FileID", CommonString::gLiteral_int, &fileID, kHideInEditorMask);
    SetCurrentByteSize(4);
    EndTransfer();
    BeginTransfer("m_PathID", CommonString::gLiteral_SInt64, &pathID, kHideInEditorMask);
    SetCurrentByteSize(8);
    EndTransfer();
}

void TypeTreeBuildTransfer::TransferTypeless(int32_t* byteCount, const char* name, TransferMetaFlags metaFlags)
{
    BeginArrayTransfer(name, CommonString::gLiteral_TypelessData, *byteCount, metaFlags);
    BeginTransfer(CommonString::gLiteral_data, CommonString::gLiteral_UInt8, nullptr, metaFlags);
    SetCurrentByteSize(1);
    EndTransfer();
    m_TypelessDataOpen = true;
    SetCurrentByteSize(-1);
    EndTransfer();
    // Comes after the array node is closed, so the mark lands on that node as the last child of
    // the enclosing one. Before the close it would land on the element node instead.
    Align();
}

namespace
{
ScriptInstanceRangeQuery s_ScriptInstanceRangeQuery = nullptr;
}

ScriptInstanceRangeQuery SetScriptInstanceRangeQuery(ScriptInstanceRangeQuery query)
{
    ScriptInstanceRangeQuery previous = s_ScriptInstanceRangeQuery;
    s_ScriptInstanceRangeQuery = query;
    return previous;
}

ScriptInstanceRangeQuery GetScriptInstanceRangeQuery()
{
    return s_ScriptInstanceRangeQuery;
}

void BuildObjectTypeTree(Object& object, TypeTree& tree, TransferOptions options)
{
    tree.Reset();
    const int32_t classID = object.GetClassID();
    const ClassRecord* record = ClassRegistry::FindClass(classID);
    // A class without a record gets size 0; its fields are still described, but no address counts
    // as inside the object.
    const int32_t instanceSize = record != nullptr ? record->instanceSize : 0;
    TypeTreeBuildTransfer transfer(tree, options, &object, instanceSize);
    if (classID == CLASS_MonoBehaviour && s_ScriptInstanceRangeQuery != nullptr)
    {
        const void* managedBase = nullptr;
        int32_t managedSize = 0;
        // The second range must be set before the transfer runs, since offsets are recorded as
        // each node is opened.
        if (s_ScriptInstanceRangeQuery(object, managedBase, managedSize))
            transfer.SetSecondaryRange(managedBase, managedSize);
    }
    object.Transfer_TypeTreeBuild(transfer);
}
