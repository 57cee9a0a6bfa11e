// A transfer function that writes a record's named fields into one JSON
// object and renders it as compact text (the layer's text rules, see
// JsonValueRef.h). Made on the stack for one record and used once:
//
//     JsonWriteTransfer transfer(0);
//     record.Transfer(transfer);
//     transfer.OutputToString(text);
//
// Strings and unsigned 32-bit numbers are the field kinds written; a field
// that is itself a record becomes a nested object of its fields. A field
// whose meta flags hold kDontWriteToJsonMask is left out. The document
// allocates under the temporary memory label.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Network/Analytics/JsonValueRef.h"
#include "Runtime/Serialize/TransferBase.h"

enum : TransferMetaFlags
{
    kDontWriteToJsonMask = 0x80000,
};

// RapidJSON base allocator over the engine's temporary label.
class JsonTempLabelAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size) { return size != 0 ? MallocLabeled(size, 16, kMemTempAlloc) : nullptr; }
    void* Realloc(void* block, size_t, size_t newSize)
    {
        if (newSize == 0)
        {
            Free(block);
            return nullptr;
        }
        if (block == nullptr)
            return Malloc(newSize);
        return ReallocLabeled(block, newSize, 16, kMemTempAlloc);
    }
    static void Free(void* block)
    {
        if (block != nullptr)
            FreeLabeled(block, kMemTempAlloc);
    }
};

typedef rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<JsonTempLabelAllocator>,
                                   JsonTempLabelAllocator>
    JsonTransferDocument;
typedef JsonTransferDocument::ValueType JsonTransferValue;

class JsonWriteTransfer : public TransferBase
{
public:
    explicit JsonWriteTransfer(TransferOptions options);
    JsonWriteTransfer(const JsonWriteTransfer&) = delete;
    JsonWriteTransfer& operator=(const JsonWriteTransfer&) = delete;

    static constexpr bool IsWriting() { return true; }

    void Transfer(std::string& text, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void Transfer(uint32_t& value, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    // A nested record: an object of the fields its routine transfers.
    template<class Record>
    void Transfer(Record& record, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        JsonTransferValue* parent = nullptr;
        JsonTransferValue node;
        if (!BeginField(metaFlags, node, parent))
            return;
        record.Transfer(*this);
        EndField(name, node, parent);
    }

    void OutputToString(std::string& out) const;

    const JsonTransferValue& GetRoot() const { return m_Document; }
    size_t GetMetaFlagDepth() const { return m_MetaFlags.size(); }

private:
    // Steps shared by every field: false when the field is left out;
    // otherwise the flags are pushed, node is an empty object made current
    // and parent the node to append to.
    bool BeginField(TransferMetaFlags metaFlags, JsonTransferValue& node, JsonTransferValue*& parent);
    // Appends node to parent (a member named name, or an array element),
    // pops the flags and makes parent current again.
    void EndField(const char* name, JsonTransferValue& node, JsonTransferValue* parent);

    std::vector<TransferMetaFlags> m_MetaFlags;
    JsonTransferValue* m_CurrentNode;
    JsonTransferDocument m_Document;
};
