// The loopback server of Testing/WebTestServer.h over the shell kit's test
// server; it holds no tests of its own. Compiled on its own: the server's
// OpenSSL headers declare names the engine's headers use too.
#include "Runtime/ScriptingAPI/Testing/WebTestServer.h"

#include <strings.h>

#include "Kits/Shell/Testing/WWWTestServer.h"

namespace webtest
{
std::string SeenRequest::Header(const char* name) const
{
    for (const auto& field : headers)
    {
        if (strcasecmp(field.first.c_str(), name) == 0)
            return field.second;
    }
    return std::string();
}

bool SeenRequest::HasHeader(const char* name) const
{
    for (const auto& field : headers)
    {
        if (strcasecmp(field.first.c_str(), name) == 0)
            return true;
    }
    return false;
}

namespace
{
SeenRequest Seen(const wwwtest::Request& request)
{
    SeenRequest seen;
    seen.method = request.method;
    seen.target = request.target;
    seen.headers = request.headers;
    seen.body = request.body;
    return seen;
}
}  // namespace

struct Server::Impl
{
    explicit Impl(std::function<Reply(const SeenRequest&)> handler)
        : server([handler](const wwwtest::Request& request, wwwtest::Connection& connection) {
            const Reply reply = handler(Seen(request));
            connection.Respond(reply.status, reply.status < 400 ? "OK" : "Error", reply.headers, reply.body);
        })
    {
    }
    wwwtest::Server server;
};

Server::Server(std::function<Reply(const SeenRequest&)> handler) : m_Impl(new Impl(std::move(handler))) {}

Server::~Server() { delete m_Impl; }

std::string Server::URL(const std::string& path) const { return m_Impl->server.URL(path); }

std::vector<SeenRequest> Server::Requests() const
{
    std::vector<SeenRequest> seen;
    for (const wwwtest::Request& request : m_Impl->server.Requests())
        seen.push_back(Seen(request));
    return seen;
}
}  // namespace webtest
