// A one-call download over the URL transport (ShellWWW.h): a GET of a URL,
// or a POST of a url-encoded form body, kept in memory; when it ends, the
// done function runs once on the transport's thread with the error text
// (empty on success; an HTTP status of 400 or more is an error) and the
// reply bytes. Finished requests are released on the next start and by
// ShellDownloadShutdown, which also aborts the ones still running (their
// done functions then never run).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

typedef std::function<void(const std::string& error, const std::string& bytes)> ShellDownloadDone;

// body null: a GET.
void ShellDownloadStart(const std::string& url, const std::string* body, ShellDownloadDone done);
void ShellDownloadShutdown();
// The requests not released yet (running or finished).
size_t ShellDownloadCount();
