// The native bodies of the internal calls of QuarnEngine.Networking's web
// request and its handlers. Each managed object holds its native object in
// its first field: the request one reference to it (InternalDestroy aborts
// the request and gives the reference up), a handler one reference and the
// binding of its wrapper (a pinned handle, so that the request's handler
// getters answer the same managed object).
//
// Refusals, with the texts scripts see: a request without its native object
// raises NullReferenceException "QuarnWebRequest has already been
// destroyed" (tested before the state); a setter of a sent request raises
// InvalidOperationException "QuarnWebRequest has already been sent ..." as
// each row says; a redirect limit above 128 raises ArgumentException
// "Cannot set a redirect limit higher than 128 redirects"; header codes 32,
// 33 and 34 and a refused limit (29) raise InvalidOperationException with
// their messages; an empty raw upload body raises ArgumentException "Cannot
// create a data handler without payload data".
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

struct Hash128;

void UploadHandlerInternalCreateRaw(ManagedObject* self, ManagedArray* data);
void UploadHandlerInternalDestroy(ManagedObject* self);
void UploadHandlerRawInternalSetContentType(ManagedObject* self, ManagedString* type);

void DownloadHandlerInternalCreateBuffer(ManagedObject* self);
void DownloadHandlerInternalCreateTexture(ManagedObject* self, Bool readable);
void DownloadHandlerInternalCreateAssetBundle(ManagedObject* self, ManagedString* url, uint32_t crc);
void DownloadHandlerInternalCreateAssetBundleWithVersion(ManagedObject* self, ManagedString* url, const Hash128& version,
                                                         uint32_t crc);
void DownloadHandlerInternalCreateAudioClip(ManagedObject* self, ManagedString* url, int32_t audioType);
void DownloadHandlerInternalDestroy(ManagedObject* self);

void WebRequestInternalCreate(ManagedObject* self);
void WebRequestInternalDestroy(ManagedObject* self);
ManagedObject* WebRequestInternalBegin(ManagedObject* self);
void WebRequestInternalAbort(ManagedObject* self);
void WebRequestInternalSetMethod(ManagedObject* self, int32_t method);
void WebRequestInternalSetCustomMethod(ManagedObject* self, ManagedString* method);
int32_t WebRequestInternalGetMethod(ManagedObject* self);
ManagedString* WebRequestInternalGetCustomMethod(ManagedObject* self);
int32_t WebRequestInternalGetError(ManagedObject* self);
ManagedString* WebRequestGetError(ManagedObject* self);
Bool WebRequestGetUseHttpContinue(ManagedObject* self);
void WebRequestSetUseHttpContinue(ManagedObject* self, Bool value);
ManagedString* WebRequestInternalGetUrl(ManagedObject* self);
void WebRequestInternalSetUrl(ManagedObject* self, ManagedString* url);
int64_t WebRequestGetResponseCode(ManagedObject* self);
float WebRequestGetUploadProgress(ManagedObject* self);
float WebRequestGetDownloadProgress(ManagedObject* self);
Bool WebRequestGetIsModifiable(ManagedObject* self);
Bool WebRequestGetIsDone(ManagedObject* self);
Bool WebRequestGetIsError(ManagedObject* self);
uint64_t WebRequestGetUploadedBytes(ManagedObject* self);
uint64_t WebRequestGetDownloadedBytes(ManagedObject* self);
int32_t WebRequestGetRedirectLimit(ManagedObject* self);
void WebRequestSetRedirectLimit(ManagedObject* self, int32_t limit);
Bool WebRequestGetChunkedTransfer(ManagedObject* self);
void WebRequestSetChunkedTransfer(ManagedObject* self, Bool value);
ManagedString* WebRequestGetRequestHeader(ManagedObject* self, ManagedString* name);
void WebRequestInternalSetRequestHeader(ManagedObject* self, ManagedString* name, ManagedString* value);
ManagedString* WebRequestGetResponseHeader(ManagedObject* self, ManagedString* name);
ManagedArray* WebRequestInternalGetResponseHeaderKeys(ManagedObject* self);
ManagedObject* WebRequestGetUploadHandler(ManagedObject* self);
void WebRequestSetUploadHandler(ManagedObject* self, ManagedObject* handler);
ManagedObject* WebRequestGetDownloadHandler(ManagedObject* self);
void WebRequestSetDownloadHandler(ManagedObject* self, ManagedObject* handler);

// Installs the redirect resolver that runs the managed
// QuarnEngineInternal.WebRequestUtils.RedirectTo (player start-up).
void InstallWebRequestRedirectResolver();
