#include "ScriptingAPI/QuarnException.h"

#include "Kits/BaseLib/StringFormat.h"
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
    return baselib::StringFormat(format, arguments);
}
