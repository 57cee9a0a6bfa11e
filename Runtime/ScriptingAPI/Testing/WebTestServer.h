// Test support for the scripting API's web classes: a plain HTTP server on
// 127.0.0.1 whose handler answers each request with a status, header lines
// and a body (or holds it until the test lets go). It wraps the shell kit's
// loopback server, whose OpenSSL headers cannot share a translation unit with
// the engine's "UI" names (WebTestServerTests.cpp holds it).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace webtest
{
struct SeenRequest
{
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Case-insensitive; empty when absent.
    std::string Header(const char* name) const;
    bool HasHeader(const char* name) const;
};

struct Reply
{
    int status = 200;
    // "Name: value\r\n" lines.
    std::string headers;
    std::string body;
};

class Server
{
public:
    explicit Server(std::function<Reply(const SeenRequest&)> handler);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::string URL(const std::string& path) const;
    std::vector<SeenRequest> Requests() const;

private:
    struct Impl;
    Impl* m_Impl;
};
}  // namespace webtest
