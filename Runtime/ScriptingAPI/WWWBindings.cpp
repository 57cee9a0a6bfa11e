/*
 * Ties a managed download object to the native download whose pointer it holds, and turns the
 * native state into managed strings, arrays and booleans. Initialising stores one counted
 * reference in the object. The getters borrow that reference through one shared check, which
 * raises when there is none. Destroying takes the reference out and gives it up, after a cancel if
 * asked, so initialising has to precede the getters while destroying may be repeated.
 */
#include "Runtime/ScriptingAPI/WWWBindings.h"

#include <climits>
#include <cstring>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Network/WebRequest/iPhoneWWW.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
iPhoneWWW& RequireDownload(ManagedObject* self)
{
    void* download = ManagedObjectGetNative(ThrowIfNullPointer(self));
    if (download == nullptr)
        RaiseNullReferenceException("WWW class has already been disposed.");
    return *static_cast<iPhoneWWW*>(download);
}

void CancelAndRelease(void* userData)
{
    iPhoneWWW* download = static_cast<iPhoneWWW*>(userData);
    download->Cancel();
    download->Release();
}
}  // namespace

void WWWInitWWW(ManagedObject* self, ManagedString* url, ManagedArray* body, ManagedArray* headers)
{
    ThrowIfNullPointer(self);
    HeaderMap map;
    if (headers != nullptr)
    {
        const int32_t count = ManagedArrayLength(headers);
        // With five entries the pairs start at 0 and 2; at 4 the test 4 + 1 < 5 fails, so a name
        // without a value is dropped.
        for (int32_t i = 0; i + 1 < count; i += 2)
        {
            const std::string name = StringArgument(reinterpret_cast<ManagedString*>(ManagedArrayGetReference(headers, i)));
            const std::string value =
                StringArgument(reinterpret_cast<ManagedString*>(ManagedArrayGetReference(headers, i + 1)));
            HeaderHelper::AddHeader(map, name, value, true);
        }
    }
    const void* bytes = nullptr;
    // Minus one means no body; an empty array gives length 0 with null bytes instead.
    int64_t length = -1;
    if (body != nullptr)
    {
        length = ManagedArrayLength(body);
        bytes = length > 0 ? ManagedArrayElementAddress(body, 0, 1) : nullptr;
    }
    iPhoneWWW* download = iPhoneWWW::Create(StringArgument(url), bytes, length, map);
    // An object initialised a second time gives up its earlier reference, which overwriting the
    // field would leak.
    if (void* previous = ManagedObjectGetNative(self))
        static_cast<iPhoneWWW*>(previous)->Release();
    ManagedObjectSetNative(self, download);
}

void WWWDestroyWWW(ManagedObject* self, Bool cancel)
{
    iPhoneWWW* download = static_cast<iPhoneWWW*>(ManagedObjectGetNative(ThrowIfNullPointer(self)));
    if (download == nullptr)
        return;
    // Cleared before the release, so the object keeps no pointer to a download that may be gone
    // and a second destroy returns above.
    ManagedObjectSetNative(self, nullptr);
    if (!BoolArgument(cancel))
    {
        download->Release();
        return;
    }
    if (IsJobQueueCreated())
    {
        JobFence fence;
        ScheduleJob(fence, &CancelAndRelease, download);
    }
    else
        CancelAndRelease(download);
}

ManagedString* WWWGetResponseHeadersString(ManagedObject* self)
{
    return ManagedStringFromUtf8(RequireDownload(self).GetResponseHeaders().c_str());
}

ManagedArray* WWWGetBytes(ManagedObject* self)
{
    iPhoneWWW& download = RequireDownload(self);
    std::string error;
    const bool failed = download.GetError(error);
    if (!failed && !download.IsDone())
        return ManagedArrayNew(mr::ClassOf<uint8_t>(), 0);
    // Held from reading the size to the end of the copy, so that both describe the same data.
    download.LockPartialData();
    const size_t size = download.GetPartialSize();
    if (size > static_cast<size_t>(INT32_MAX))
    {
        // The raise leaves the function, so the lock has to be given back first.
        download.UnlockPartialData();
        mr::RaiseOutOfMemory();
    }
    ManagedArray* bytes = ManagedArrayNew(mr::ClassOf<uint8_t>(), static_cast<int32_t>(size));
    if (size > 0)
        std::memcpy(ManagedArrayElementAddress(bytes, 0, 1), download.GetPartialData(), size);
    download.UnlockPartialData();
    return bytes;
}

ManagedString* WWWGetError(ManagedObject* self)
{
    std::string error;
    if (!RequireDownload(self).GetError(error))
        return nullptr;
    return ManagedStringFromUtf8(error.c_str());
}

Bool WWWGetIsDone(ManagedObject* self) { return BoolResult(RequireDownload(self).IsDone()); }
