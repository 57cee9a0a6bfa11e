// How each kind of field is transferred, independent of the transfer
// function: the type name a field has in type trees, whether it is a basic
// (primitive) value, whether it may hold references, and the call it makes on
// the transfer function.
//
//   primitives     TransferBasicData(value)           "int", "float", "UInt8", ...
//   strings        TransferString(text), then Align   "string"
//   containers     TransferSTLStyleArray(container)   "vector"
//   references     TransferPPtr(pptr)                 "PPtr<ClassName>"
//   structs        value.Transfer(transfer)           T::GetTypeString()
//
// A struct becomes transferable by giving it
//   static const char* GetTypeString() { return "MyStruct"; }
//   template<class TransferFunction> void Transfer(TransferFunction& transfer);
// (see TransferFunctions.h for how a routine is written). A struct that can
// never hold a PPtr may say so with
//   static constexpr bool kMightContainPPtr = false;
// so that reference passes skip it.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Core/BaseClasses/CommonString.h"
#include "Runtime/Core/BaseClasses/InternedString.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/SmallString.h"
#include "Runtime/Core/Containers/dynamic_array.h"

namespace SerializeTraitsDetail
{
template<class T, class = void>
struct MightContainPPtr : std::true_type
{
};
template<class T>
struct MightContainPPtr<T, std::void_t<decltype(T::kMightContainPPtr)>> : std::bool_constant<T::kMightContainPPtr>
{
};
}  // namespace SerializeTraitsDetail

// Structs with their own Transfer routine.
template<class T, class Enable = void>
struct SerializeTraits
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsString = false;
    static constexpr bool kIsContainer = false;
    static constexpr bool kMightContainPPtr = SerializeTraitsDetail::MightContainPPtr<T>::value;
    static const char* GetTypeString() { return T::GetTypeString(); }

    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template<class T>
struct SerializeTraitsBasic
{
    static constexpr bool kIsBasicType = true;
    static constexpr bool kIsString = false;
    static constexpr bool kIsContainer = false;
    static constexpr bool kMightContainPPtr = false;

    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define QUARN_DECLARE_BASIC_SERIALIZE_TYPE(TYPE, LITERAL)                  \
    template<>                                                             \
    struct SerializeTraits<TYPE> : SerializeTraitsBasic<TYPE>              \
    {                                                                      \
        static const char* GetTypeString() { return CommonString::LITERAL; } \
    };

QUARN_DECLARE_BASIC_SERIALIZE_TYPE(bool, gLiteral_bool)
QUARN_DECLARE_BASIC_SERIALIZE_TYPE(char, gLiteral_char)
QUARN_DECLARE_BASIC_SERIALIZE_TYPE(int8_t, gLiteral_SInt8)
QUARN_DECLARE_BASIC_SERIALIZE_TYPE(uint8_t, gLiteral_UInt8)
QUARN_DECLARE_BASIC_SERIALIZE_TYPE(int16_t, gLiteral_SInt16)
QUARN_DECLARE_BASIC_SERIALIZE_TYPE(uint16_t, gLiteral_UInt16)
QUARN_DECLARE_BASIC_SERIALIZE_TYPE(int32_t, gLiteral_int)
QUARN_DECLARE_BASIC_SERIALIZE_TYPE(uint32_t, gLiteral_unsigned_int)
QUARN_DECLARE_BASIC_SERIALIZE_TYPE(int64_t, gLiteral_SInt64)
QUARN_DECLARE_BASIC_SERIALIZE_TYPE(uint64_t, gLiteral_UInt64)
QUARN_DECLARE_BASIC_SERIALIZE_TYPE(float, gLiteral_float)
QUARN_DECLARE_BASIC_SERIALIZE_TYPE(double, gLiteral_double)

#undef QUARN_DECLARE_BASIC_SERIALIZE_TYPE

// Strings: SInt32 length, the bytes, then the stream aligns. In type trees a
// "string" node whose "Array" child aligns.
template<class StringType>
struct SerializeTraitsString
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsString = true;
    static constexpr bool kIsContainer = false;
    static constexpr bool kMightContainPPtr = false;
    static const char* GetTypeString() { return CommonString::gLiteral_string; }

    template<class TransferFunction>
    static void Transfer(StringType& data, TransferFunction& transfer)
    {
        transfer.TransferString(data);
        transfer.Align();
    }
};

template<>
struct SerializeTraits<SmallString> : SerializeTraitsString<SmallString>
{
};
template<>
struct SerializeTraits<std::string> : SerializeTraitsString<std::string>
{
};

// An interned name is a string in the stream. A name read from data is
// interned under the String label.
template<>
struct SerializeTraits<InternedString> : SerializeTraitsString<InternedString>
{
    template<class TransferFunction>
    static void Transfer(InternedString& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::GivesStringBytes())
        {
            // Interned from the stream's bytes themselves: no string is made
            // of them first.
            transfer.TransferStringBytes(
                [&data](const char* chars, size_t length) { data.Assign(chars, length, kMemString); });
            transfer.Align();
        }
        else
        {
            SmallString text(data.c_str() != nullptr ? data.c_str() : "", kMemString);
            transfer.TransferString(text);
            transfer.Align();
            if (transfer.IsReading() && !transfer.HasFailed())
                data.Assign(text.c_str(), kMemString);
        }
    }
};

// Containers: SInt32 count, then the elements ("vector" / "Array" / "data").
template<class Container>
struct SerializeTraitsContainer
{
    typedef typename Container::value_type value_type;

    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsString = false;
    static constexpr bool kIsContainer = true;
    static constexpr bool kMightContainPPtr = SerializeTraits<value_type>::kMightContainPPtr;
    static const char* GetTypeString() { return CommonString::gLiteral_vector; }

    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }

    static void Resize(Container& data, size_t size)
    {
        if constexpr (std::is_same_v<Container, dynamic_array<value_type>>)
            data.resize_initialized(size);
        else
            data.resize(size);
    }
};

template<class T>
struct SerializeTraits<dynamic_array<T>> : SerializeTraitsContainer<dynamic_array<T>>
{
};
template<class T>
struct SerializeTraits<std::vector<T>> : SerializeTraitsContainer<std::vector<T>>
{
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no addressable elements; use dynamic_array<bool>");
};

// References: "PPtr<" + class name + ">", children m_FileID and m_PathID.
const char* MakePPtrTypeString(const char* className);

template<class T>
struct SerializeTraits<PPtr<T>>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsString = false;
    static constexpr bool kIsContainer = false;
    static constexpr bool kMightContainPPtr = true;
    static const char* GetTypeString()
    {
        static const char* const s_TypeString = MakePPtrTypeString(T::GetClassStringStatic());
        return s_TypeString;
    }

    template<class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        InstanceID id = data.GetInstanceID();
        transfer.TransferPPtr(id);
        data.SetInstanceID(id);
    }
};
