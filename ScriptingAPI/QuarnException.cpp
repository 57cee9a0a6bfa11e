#include "ScriptingAPI/QuarnException.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace quarnapi
{
const char* const kQuarnExceptionDefaultMessage = "Exception of type 'QuarnEngine.QuarnException' was thrown.";

void QuarnExceptionConstruct(ManagedObject* self)
{
    System::Exception* exception = static_cast<System::Exception*>(self);
    exception->message = mr::StringFromUtf8(kQuarnExceptionDefaultMessage);
    exception->hresult = kQuarnExceptionResultCode;
}


namespace
{
[[noreturn]] void RaiseBadFormat()
{
    mr::RaiseNamed("System", "FormatException", "Input string was not in a correct format.");
}

std::u16string Utf16Of(const std::string& utf8)
{
    ManagedString* text = mr::StringFromUtf8(utf8.c_str(), utf8.size());
    return std::u16string(text->Chars(), static_cast<size_t>(text->Length()));
}

std::u16string ArgumentText(ManagedObject* argument)
{
    if (argument == nullptr)
        return std::u16string();
    ManagedClass* klass = argument->klass;
    if (klass == mr::ClassOf<ManagedString>())
    {
        ManagedString* text = static_cast<ManagedString*>(argument);
        return std::u16string(text->Chars(), static_cast<size_t>(text->Length()));
    }
    if (mr::ClassDerivesFrom(klass, mr::ClassOf<QuarnEngine::Object>()))
        return ArgumentText(static_cast<QuarnEngine::Object*>(argument)->ToString());
    const void* value = mr::ObjectUnbox(argument);
    char buffer[64];
    buffer[0] = 0;
    if (mr::ClassIsValueType(klass) && (klass->flags & kClassPrimitive) != 0)
    {
        switch (mr::ClassGetType(klass)->kind)
        {
        case kManagedTypeBoolean: return Utf16Of(static_cast<const Bool*>(value)->IsTrue() ? "True" : "False");
        case kManagedTypeChar: return std::u16string(1, *static_cast<const char16_t*>(value));
        case kManagedTypeI1: std::snprintf(buffer, sizeof(buffer), "%d", *static_cast<const int8_t*>(value)); break;
        case kManagedTypeU1: std::snprintf(buffer, sizeof(buffer), "%u", *static_cast<const uint8_t*>(value)); break;
        case kManagedTypeI2: std::snprintf(buffer, sizeof(buffer), "%d", *static_cast<const int16_t*>(value)); break;
        case kManagedTypeU2: std::snprintf(buffer, sizeof(buffer), "%u", *static_cast<const uint16_t*>(value)); break;
        case kManagedTypeI4: std::snprintf(buffer, sizeof(buffer), "%" PRId32, *static_cast<const int32_t*>(value)); break;
        case kManagedTypeU4: std::snprintf(buffer, sizeof(buffer), "%" PRIu32, *static_cast<const uint32_t*>(value)); break;
        case kManagedTypeI8: std::snprintf(buffer, sizeof(buffer), "%" PRId64, *static_cast<const int64_t*>(value)); break;
        case kManagedTypeU8: std::snprintf(buffer, sizeof(buffer), "%" PRIu64, *static_cast<const uint64_t*>(value)); break;
        case kManagedTypeR4: std::snprintf(buffer, sizeof(buffer), "%.7g", static_cast<double>(*static_cast<const float*>(value))); break;
        case kManagedTypeR8: std::snprintf(buffer, sizeof(buffer), "%.15g", *static_cast<const double*>(value)); break;
        default: break;
        }
        if (buffer[0] != 0)
            return Utf16Of(buffer);
    }
    char name[512];
    mr::ClassGetFullName(klass, name, sizeof(name));
    return Utf16Of(name);
}

// Reads a decimal number at position; false when there is none.
bool ReadNumber(const char16_t* units, int32_t length, int32_t& position, int32_t& number)
{
    const int32_t start = position;
    number = 0;
    while (position < length && units[position] >= u'0' && units[position] <= u'9')
    {
        if (number > 1000000)
            RaiseBadFormat();
        number = number * 10 + (units[position] - u'0');
        ++position;
    }
    return position > start;
}

void SkipBlanks(const char16_t* units, int32_t length, int32_t& position)
{
    while (position < length && units[position] == u' ')
        ++position;
}
}  // namespace

ManagedString* FormatScriptText(ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments)
{
    if (format == nullptr)
        mr::RaiseArgumentNull("format");
    const char16_t* units = format->Chars();
    const int32_t length = format->Length();
    const int32_t argumentCount = arguments != nullptr ? mr::ArrayLength(arguments) : 0;
    std::u16string out;
    int32_t position = 0;
    while (position < length)
    {
        const char16_t unit = units[position++];
        if (unit == u'}')
        {
            if (position < length && units[position] == u'}')
            {
                out.push_back(u'}');
                ++position;
                continue;
            }
            RaiseBadFormat();
        }
        if (unit != u'{')
        {
            out.push_back(unit);
            continue;
        }
        if (position < length && units[position] == u'{')
        {
            out.push_back(u'{');
            ++position;
            continue;
        }
        int32_t index = 0;
        if (!ReadNumber(units, length, position, index))
            RaiseBadFormat();
        SkipBlanks(units, length, position);
        int32_t width = 0;
        bool leftAligned = false;
        if (position < length && units[position] == u',')
        {
            ++position;
            SkipBlanks(units, length, position);
            if (position < length && units[position] == u'-')
            {
                leftAligned = true;
                ++position;
            }
            if (!ReadNumber(units, length, position, width))
                RaiseBadFormat();
            SkipBlanks(units, length, position);
        }
        if (position < length && units[position] == u':')
        {
            while (position < length && units[position] != u'}')
                ++position;
        }
        if (position >= length || units[position] != u'}')
            RaiseBadFormat();
        ++position;
        if (index >= argumentCount)
            mr::RaiseNamed("System", "FormatException",
                           "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        const std::u16string text = ArgumentText(arguments->Data()[index]);
        const size_t padding = static_cast<size_t>(width) > text.size() ? static_cast<size_t>(width) - text.size() : 0;
        if (!leftAligned)
            out.append(padding, u' ');
        out.append(text);
        if (leftAligned)
            out.append(padding, u' ');
    }
    return mr::StringFromUtf16(out.data(), static_cast<int32_t>(out.size()));
}
}  // namespace quarnapi

void QuarnEngine::QuarnException::Construct(ManagedString* text)
{
    message = text;
    hresult = quarnapi::kQuarnExceptionResultCode;
}

void QuarnEngine::QuarnException::Construct(ManagedString* text, System::Exception* inner)
{
    message = text;
    innerException = inner;
    hresult = quarnapi::kQuarnExceptionResultCode;
}

ManagedString* QuarnEngine::ScriptText::Format(ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments)
{
    return quarnapi::FormatScriptText(format, arguments);
}
