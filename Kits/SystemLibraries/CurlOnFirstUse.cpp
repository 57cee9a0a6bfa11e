// libcurl's functions the program calls, each forwarding to the function of
// libcurl opened at the first call (see LibraryOnFirstUse.h). Every
// definition has its declaration's signature from curl's headers, so a
// mismatch does not compile.
#include <curl/curl.h>

#include <cstdarg>

#include "Kits/SystemLibraries/LibraryOnFirstUse.h"

extern "C" {

// An option's one argument has the type its number's range names: a long, an
// object pointer (strings, lists, data, blobs), a function pointer or a
// curl_off_t. It is taken as that type and handed on as that type.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    const auto setopt = QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_easy_setopt);
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = setopt(curl, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = setopt(curl, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = setopt(curl, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = setopt(curl, option, va_arg(arguments, curl_off_t));
    else
        result = setopt(curl, option, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

// Every information item is written through the one pointer argument.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    va_list arguments;
    va_start(arguments, info);
    void* const target = va_arg(arguments, void*);
    va_end(arguments);
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_easy_getinfo)(curl, info, target);
}

void curl_easy_cleanup(CURL* curl)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_easy_cleanup)(curl);
}

CURL* curl_easy_init()
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_easy_init)();
}

CURLcode curl_easy_perform(CURL* curl)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_easy_perform)(curl);
}

void curl_free(void* p)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_free)(p);
}

CURLcode curl_global_init(long flags)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_global_init)(flags);
}

CURLMcode curl_multi_add_handle(CURLM* multi_handle, CURL* curl_handle)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_multi_add_handle)(multi_handle, curl_handle);
}

CURLMcode curl_multi_cleanup(CURLM* multi_handle)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_multi_cleanup)(multi_handle);
}

CURLM* curl_multi_init()
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_multi_init)();
}

CURLMcode curl_multi_perform(CURLM* multi_handle, int* running_handles)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_multi_perform)(multi_handle, running_handles);
}

CURLMcode curl_multi_poll(CURLM* multi_handle, struct curl_waitfd extra_fds[], unsigned int extra_nfds, int timeout_ms, int* ret)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_multi_poll)(multi_handle, extra_fds, extra_nfds, timeout_ms, ret);
}

CURLMcode curl_multi_remove_handle(CURLM* multi_handle, CURL* curl_handle)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_multi_remove_handle)(multi_handle, curl_handle);
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* data)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_slist_append)(list, data);
}

void curl_slist_free_all(struct curl_slist* list)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_slist_free_all)(list);
}

CURLU* curl_url()
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_url)();
}

void curl_url_cleanup(CURLU* handle)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_url_cleanup)(handle);
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_url_get)(handle, what, part, flags);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags)
{
    return QUARN_FIRST_USE_FUNCTION(CurlLibrary(), curl_url_set)(handle, what, part, flags);
}

}  // extern "C"
