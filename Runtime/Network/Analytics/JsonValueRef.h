// The JSON layer of the cloud, connect and analytics services, over
// RapidJSON's document model, parser and compact writer.
//
// JsonValueRef designates one value inside a document. A child handle is
// made from a parent handle and a value storage the caller provides (a
// member of the caller's record or a local); it shares the parent's
// document, whose allocator copies every name and string added through any
// handle, and its storage starts as null. No handle may outlive its
// document.
//
// Adders need an object value and refuse a name that is already present:
// the first value given for a name wins. Readers store the caller's
// default and answer false for a missing member or one of another kind.
// Numbers keep the kind they were made from and are written by that kind;
// a number read as another integer kind converts as the notes of each
// reader say.
//
// Text written: compact (no whitespace), strings with \b \t \n \f \r, \" and
// \\ escaped, every other byte below 0x20 as \u00XX with upper-case hex, all
// other bytes unchanged; a double zero of either sign is "0.0".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define RAPIDJSON_HAS_STDSTRING 1
#include <rapidjson/document.h>

typedef rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>,
                                   rapidjson::CrtAllocator>
    JsonDocumentStorage;
typedef JsonDocumentStorage::ValueType JsonValue;

class JsonValueRef
{
public:
    JsonValueRef(JsonDocumentStorage& document, JsonValue& value) : m_Document(&document), m_Value(&value) {}
    // A child handle over storage, which is set to null.
    JsonValueRef(const JsonValueRef& parent, JsonValue& storage) : m_Document(parent.m_Document), m_Value(&storage)
    {
        storage.SetNull();
    }

    JsonValue& GetValue() const { return *m_Value; }
    JsonDocumentStorage& GetDocument() const { return *m_Document; }

    // Makes the value an empty object (dropping what it held).
    void SetObject() { m_Value->SetObject(); }
    void SetArray() { m_Value->SetArray(); }
    bool IsNull() const { return m_Value->IsNull(); }
    bool IsObject() const { return m_Value->IsObject(); }

    bool AddString(const char* name, const char* text);
    bool AddString(const char* name, const std::string& text) { return AddString(name, text.c_str()); }
    bool AddInt(const char* name, int32_t value);
    bool AddUInt(const char* name, uint32_t value);
    bool AddInt64(const char* name, int64_t value);
    bool AddUInt64(const char* name, uint64_t value);
    bool AddBool(const char* name, bool flag);
    bool AddDouble(const char* name, double value);
    // Moves the child's value in; the child is null afterwards (also when
    // the name was refused, the child keeps its value).
    bool AddObject(const char* name, JsonValueRef& child);
    bool AddStringArray(const char* name, const std::vector<std::string>& strings);

    // Integers out of the 32-bit range keep their low 32 bits; a fraction
    // is cut toward zero and a double beyond the range is clamped to it.
    bool TryGetInt(const char* name, int32_t defaultValue, int32_t& out) const;
    bool TryGetUInt(const char* name, uint32_t defaultValue, uint32_t& out) const;
    bool TryGetUInt64(const char* name, uint64_t defaultValue, uint64_t& out) const;
    bool TryGetBool(const char* name, bool defaultValue, bool& out) const;
    // Copied up to the string's first NUL.
    bool TryGetString(const char* name, const char* defaultValue, std::string& out) const;
    bool TryGetIntAt(uint32_t index, int32_t defaultValue, int32_t& out) const;

    // Moves the member's value into the child's storage (the member stays,
    // null): each member can be taken once. False, child untouched, when
    // the member is missing.
    bool GetChild(const char* name, JsonValueRef& child) const;
    // The last member takes the removed one's place.
    bool RemoveMember(const char* name);
    uint32_t MemberCount() const;
    uint32_t ArraySize() const;
    bool HasIndex(uint32_t index) const;
    // True for an object or array without entries and for every value of
    // another kind.
    bool IsEmpty() const;
    void ToString(std::string& out) const;

protected:
    JsonValue* FindMember(const char* name) const;
    bool AddMember(const char* name, JsonValue& value);

    JsonDocumentStorage* m_Document;
    JsonValue* m_Value;
};

// A handle on its own document's root, which starts as null: set it to an
// empty object before adding members.
class JsonDocument : public JsonValueRef
{
public:
    JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // True when the text holds exactly one JSON value with nothing but
    // whitespace around it; otherwise the root is null. Logs nothing.
    bool Parse(const char* text);

private:
    JsonDocumentStorage m_Storage;
};

// Renders a value as compact text by the layer's rules.
template<class Value>
void WriteJsonText(const Value& value, std::string& out);
