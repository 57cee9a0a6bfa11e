#include "Runtime/Network/Analytics/JsonWriteTransfer.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

JsonWriteTransfer::JsonWriteTransfer(TransferOptions options) : TransferBase(options), m_CurrentNode(nullptr)
{
    m_MetaFlags.reserve(64);
    m_MetaFlags.push_back(0);
    m_Document.SetObject();
    m_CurrentNode = &m_Document;
}

bool JsonWriteTransfer::BeginField(TransferMetaFlags metaFlags, JsonTransferValue& node, JsonTransferValue*& parent)
{
    if ((metaFlags & kDontWriteToJsonMask) != 0)
        return false;
    m_MetaFlags.push_back(metaFlags | m_MetaFlags.back());
    parent = m_CurrentNode;
    node.SetObject();
    m_CurrentNode = &node;
    return true;
}

void JsonWriteTransfer::EndField(const char* name, JsonTransferValue& node, JsonTransferValue* parent)
{
    auto& allocator = m_Document.GetAllocator();
    if (parent->IsObject())
    {
        JsonTransferValue key(name != nullptr ? name : "",
                              static_cast<rapidjson::SizeType>(name != nullptr ? std::strlen(name) : 0), allocator);
        parent->AddMember(key, node, allocator);
    }
    else if (parent->IsArray())
        parent->PushBack(node, allocator);
    else
        LogFormat(kLogModeError, 0, "Unexpected node type.");
    m_MetaFlags.pop_back();
    m_CurrentNode = parent;
}

void JsonWriteTransfer::Transfer(std::string& text, const char* name, TransferMetaFlags metaFlags)
{
    JsonTransferValue* parent = nullptr;
    JsonTransferValue node;
    if (!BeginField(metaFlags, node, parent))
        return;
    node.SetString(text.c_str(), static_cast<rapidjson::SizeType>(std::strlen(text.c_str())), m_Document.GetAllocator());
    EndField(name, node, parent);
}

void JsonWriteTransfer::Transfer(uint32_t& value, const char* name, TransferMetaFlags metaFlags)
{
    JsonTransferValue* parent = nullptr;
    JsonTransferValue node;
    if (!BeginField(metaFlags, node, parent))
        return;
    node.SetUint(value);
    EndField(name, node, parent);
}

void JsonWriteTransfer::OutputToString(std::string& out) const { WriteJsonText(static_cast<const JsonTransferValue&>(m_Document), out); }
