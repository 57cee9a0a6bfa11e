#include "Runtime/Network/Analytics/JsonValueRef.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Network/Analytics/JsonWriteTransfer.h"

namespace
{
// RapidJSON's compact writer, whose string escapes are already the layer's
// (\u00XX in upper-case hex, other bytes unchanged), with zero written as
// "0.0" whatever its sign and a value that is not finite written as null.
class LayerWriter : public rapidjson::Writer<rapidjson::StringBuffer>
{
public:
    typedef rapidjson::Writer<rapidjson::StringBuffer> Base;
    explicit LayerWriter(rapidjson::StringBuffer& buffer) : Base(buffer) {}

    bool Double(double d)
    {
        if (d == 0.0)
            return Base::RawValue("0.0", 3, rapidjson::kNumberType);
        if (!std::isfinite(d))
            return Base::Null();
        return Base::Double(d);
    }
};

template<class Value>
const Value* FindIn(const Value& object, const char* name)
{
    if (!object.IsObject() || name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
    {
        if (it->name.GetStringLength() == length && std::memcmp(it->name.GetString(), name, length) == 0)
            return &it->value;
    }
    return nullptr;
}

template<class Int>
Int NumberAs(const JsonValue& value)
{
    if (value.IsDouble())
    {
        const double d = std::trunc(value.GetDouble());
        if (std::isnan(d))
            return 0;
        if (d <= static_cast<double>(std::numeric_limits<Int>::min()))
            return std::numeric_limits<Int>::min();
        if (d >= static_cast<double>(std::numeric_limits<Int>::max()))
            return std::numeric_limits<Int>::max();
        return static_cast<Int>(d);
    }
    if (value.IsUint64())
        return static_cast<Int>(value.GetUint64());
    return static_cast<Int>(value.GetInt64());
}
}  // namespace

template<class Value>
void WriteJsonText(const Value& value, std::string& out)
{
    rapidjson::StringBuffer buffer;
    LayerWriter writer(buffer);
    value.Accept(writer);
    out.assign(buffer.GetString(), buffer.GetSize());
}

template void WriteJsonText<JsonValue>(const JsonValue&, std::string&);
template void WriteJsonText<JsonTransferValue>(const JsonTransferValue&, std::string&);

JsonValue* JsonValueRef::FindMember(const char* name) const { return const_cast<JsonValue*>(FindIn(*m_Value, name)); }

bool JsonValueRef::AddMember(const char* name, JsonValue& value)
{
    if (!m_Value->IsObject() || name == nullptr || FindMember(name) != nullptr)
        return false;
    JsonValue key(name, static_cast<rapidjson::SizeType>(std::strlen(name)), m_Document->GetAllocator());
    m_Value->AddMember(key, value, m_Document->GetAllocator());
    return true;
}

bool JsonValueRef::AddString(const char* name, const char* text)
{
    if (!m_Value->IsObject() || FindMember(name) != nullptr)
        return false;
    if (text == nullptr)
        text = "";
    JsonValue value(text, static_cast<rapidjson::SizeType>(std::strlen(text)), m_Document->GetAllocator());
    return AddMember(name, value);
}

bool JsonValueRef::AddInt(const char* name, int32_t v)
{
    JsonValue value(v);
    return AddMember(name, value);
}

bool JsonValueRef::AddUInt(const char* name, uint32_t v)
{
    JsonValue value(v);
    return AddMember(name, value);
}

bool JsonValueRef::AddInt64(const char* name, int64_t v)
{
    JsonValue value(static_cast<int64_t>(v));
    return AddMember(name, value);
}

bool JsonValueRef::AddUInt64(const char* name, uint64_t v)
{
    JsonValue value(static_cast<uint64_t>(v));
    return AddMember(name, value);
}

bool JsonValueRef::AddBool(const char* name, bool flag)
{
    JsonValue value(flag);
    return AddMember(name, value);
}

bool JsonValueRef::AddDouble(const char* name, double v)
{
    JsonValue value(v);
    return AddMember(name, value);
}

bool JsonValueRef::AddObject(const char* name, JsonValueRef& child)
{
    if (!m_Value->IsObject() || FindMember(name) != nullptr)
        return false;
    // The child's value moves; its storage is left null.
    return AddMember(name, *child.m_Value);
}

bool JsonValueRef::AddStringArray(const char* name, const std::vector<std::string>& strings)
{
    if (!m_Value->IsObject() || FindMember(name) != nullptr)
        return false;
    JsonValue array(rapidjson::kArrayType);
    array.Reserve(static_cast<rapidjson::SizeType>(strings.size()), m_Document->GetAllocator());
    for (const std::string& text : strings)
    {
        JsonValue element(text.c_str(), static_cast<rapidjson::SizeType>(std::strlen(text.c_str())),
                          m_Document->GetAllocator());
        array.PushBack(element, m_Document->GetAllocator());
    }
    return AddMember(name, array);
}

bool JsonValueRef::TryGetInt(const char* name, int32_t defaultValue, int32_t& out) const
{
    const JsonValue* member = FindMember(name);
    if (member == nullptr || !member->IsNumber())
    {
        out = defaultValue;
        return false;
    }
    out = member->IsInt() ? member->GetInt() : NumberAs<int32_t>(*member);
    return true;
}

bool JsonValueRef::TryGetUInt(const char* name, uint32_t defaultValue, uint32_t& out) const
{
    const JsonValue* member = FindMember(name);
    if (member == nullptr || !member->IsNumber())
    {
        out = defaultValue;
        return false;
    }
    out = member->IsUint() ? member->GetUint() : NumberAs<uint32_t>(*member);
    return true;
}

bool JsonValueRef::TryGetUInt64(const char* name, uint64_t defaultValue, uint64_t& out) const
{
    const JsonValue* member = FindMember(name);
    if (member == nullptr || !member->IsNumber())
    {
        out = defaultValue;
        return false;
    }
    out = member->IsUint64() ? member->GetUint64() : NumberAs<uint64_t>(*member);
    return true;
}

bool JsonValueRef::TryGetBool(const char* name, bool defaultValue, bool& out) const
{
    const JsonValue* member = FindMember(name);
    if (member == nullptr || !member->IsBool())
    {
        out = defaultValue;
        return false;
    }
    out = member->GetBool();
    return true;
}

bool JsonValueRef::TryGetString(const char* name, const char* defaultValue, std::string& out) const
{
    const JsonValue* member = FindMember(name);
    if (member == nullptr || !member->IsString())
    {
        out = defaultValue != nullptr ? defaultValue : "";
        return false;
    }
    out = member->GetString();  // up to the first NUL
    return true;
}

bool JsonValueRef::TryGetIntAt(uint32_t index, int32_t defaultValue, int32_t& out) const
{
    if (!HasIndex(index) || !(*m_Value)[index].IsNumber())
    {
        out = defaultValue;
        return false;
    }
    const JsonValue& element = (*m_Value)[index];
    out = element.IsInt() ? element.GetInt() : NumberAs<int32_t>(element);
    return true;
}

bool JsonValueRef::GetChild(const char* name, JsonValueRef& child) const
{
    JsonValue* member = FindMember(name);
    if (member == nullptr)
        return false;
    *child.m_Value = *member;  // a move: the member is left null
    return true;
}

bool JsonValueRef::RemoveMember(const char* name)
{
    if (!m_Value->IsObject() || name == nullptr)
        return false;
    const size_t length = std::strlen(name);
    for (auto it = m_Value->MemberBegin(); it != m_Value->MemberEnd(); ++it)
    {
        if (it->name.GetStringLength() == length && std::memcmp(it->name.GetString(), name, length) == 0)
        {
            m_Value->RemoveMember(it);  // the last member moves into its place
            return true;
        }
    }
    return false;
}

uint32_t JsonValueRef::MemberCount() const { return m_Value->IsObject() ? m_Value->MemberCount() : 0; }

uint32_t JsonValueRef::ArraySize() const { return m_Value->IsArray() ? m_Value->Size() : 0; }

bool JsonValueRef::HasIndex(uint32_t index) const { return m_Value->IsArray() && index < m_Value->Size(); }

bool JsonValueRef::IsEmpty() const
{
    if (m_Value->IsObject())
        return m_Value->MemberCount() == 0;
    if (m_Value->IsArray())
        return m_Value->Size() == 0;
    return true;
}

void JsonValueRef::ToString(std::string& out) const { WriteJsonText(*m_Value, out); }

JsonDocument::JsonDocument() : JsonValueRef(m_Storage, m_Storage) {}

bool JsonDocument::Parse(const char* text)
{
    if (text == nullptr)
    {
        m_Storage.SetNull();
        return false;
    }
    m_Storage.Parse(text);
    if (m_Storage.HasParseError())
    {
        m_Storage.SetNull();
        return false;
    }
    return true;
}
