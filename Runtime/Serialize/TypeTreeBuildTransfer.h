// TypeTreeBuildTransfer: runs a class routine to describe it. Every field
// call adds a node (depth-first, in transfer order); primitives set their
// byte size; arrays, strings and anything containing them get byte size -1;
// Align marks the last described field with kAlignBytesFlag and its parent
// with kAnyChildUsesAlignBytesFlag. Meta flags are inherited downwards.
//
// Byte offsets of fields inside the live object are recorded when the field's
// address lies within the object (or within the second range, for a script
// component's managed instance; those offsets carry bit 31).
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

class TypeTreeBuildTransfer final : public TransferBase
{
public:
    // objectSize is the instance size of the object at objectBase (both may
    // be null/0 when no byte offsets are wanted).
    TypeTreeBuildTransfer(TypeTree& tree, TransferOptions options = kNoTransferOptions,
                          const void* objectBase = nullptr, int32_t objectSize = 0);

    void SetSecondaryRange(const void* base, int32_t size);

    static constexpr bool IsBuildingTypeTree() { return true; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    // A field with an explicit type name (class roots and the like).
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        SetCurrentByteSize(static_cast<int32_t>(sizeof(T)));
        m_SimulatedPosition += static_cast<int32_t>(sizeof(T));
    }

    template<class StringType>
    void TransferString(StringType& data)
    {
        int32_t size = 0;
        BeginArrayTransfer(CommonString::gLiteral_Array, CommonString::gLiteral_Array, size, kHideInEditorMask);
        char element = 0;
        Transfer(element, CommonString::gLiteral_data);
        EndArrayTransfer();
    }

    template<class Container>
    void TransferSTLStyleArray(Container& data)
    {
        typedef typename Container::value_type Element;
        int32_t size = static_cast<int32_t>(data.size());
        BeginArrayTransfer(CommonString::gLiteral_Array, CommonString::gLiteral_Array, size, kNoTransferFlags);
        Element element = Element();
        Transfer(element, CommonString::gLiteral_data);
        EndArrayTransfer();
    }

    void TransferPPtr(InstanceID& id);

    void TransferTypeless(int32_t* byteCount, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void TransferTypelessData(int32_t byteCount, const void* buffer) { m_TypelessDataOpen = false; }

    void BeginTransfer(const char* name, const char* typeName, const void* address, TransferMetaFlags metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, TransferMetaFlags metaFlags);
    void EndArrayTransfer();
    void Align();
    // The class version of the current node's type.
    void SetVersion(int version);
    void SetCurrentByteSize(int32_t size);

    TypeTree& GetTypeTree() { return m_Tree; }
    // The node being described; null before the first field.
    TypeTreeNode* GetCurrentNode();
    int32_t GetSimulatedPosition() const { return m_SimulatedPosition; }
    bool IsTypelessDataOpen() const { return m_TypelessDataOpen; }

private:
    void RecordByteOffset(const TypeTreeNode& node, const void* address);

    TypeTree& m_Tree;
    // Open nodes, innermost last; empty before the first field.
    dynamic_array<int32_t> m_OpenNodes;
    const uint8_t* m_ObjectBase;
    int32_t m_ObjectSize;
    const uint8_t* m_SecondaryBase;
    int32_t m_SecondarySize;
    int32_t m_NextIndex;
    int32_t m_SimulatedPosition;
    bool m_TypelessDataOpen;
};

// Resets the tree and describes the object's class into it, with the byte
// offsets of its fields. A script component's (class 114) script fields live
// in its managed instance, whose range the scripting layer reports through
// the query below; those fields get offsets with bit 31.
void BuildObjectTypeTree(Object& object, TypeTree& tree, TransferOptions options);

// Where a script component's managed instance lies: its address and its
// managed class's instance size. False when it has none.
typedef bool (*ScriptInstanceRangeQuery)(Object& scriptComponent, const void*& outBase, int32_t& outSize);
// Installed by the scripting layer (null uninstalls); returns the previous
// query.
ScriptInstanceRangeQuery SetScriptInstanceRangeQuery(ScriptInstanceRangeQuery query);
ScriptInstanceRangeQuery GetScriptInstanceRangeQuery();
