// Test support for the URL transport: a small HTTP/1.1 server on 127.0.0.1
// (an ephemeral port), plain or over TLS with a certificate authority the
// server makes for itself (its PEM file is what clients trust). Each
// connection carries one request and is closed after the handler returns;
// the handler writes the raw response bytes, so tests can send any status,
// chunked or length-less bodies, trickle, stall or cut a body short.
// Included by tests and benchmarks only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wwwtest
{
// ReadRequest fills it. Header names keep the case the client sent, and repeated fields stay as
// separate entries in the order they came.
struct Request
{
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Case-insensitive; empty when absent.
    std::string Header(const char* name) const
    {
        // The first match wins when a field came twice. An absent field and an empty value both
        // give an empty string; HasHeader tells them apart.
        for (const auto& field : headers)
        {
            if (strcasecmp(field.first.c_str(), name) == 0)
                return field.second;
        }
        return std::string();
    }
    bool HasHeader(const char* name) const
    {
        for (const auto& field : headers)
        {
            if (strcasecmp(field.first.c_str(), name) == 0)
                return true;
        }
        return false;
    }
};

// Borrows the socket and the TLS session for one handler call. Serve gives both up once the
// handler returns, so a handler must not keep a reference to it.
class Connection
{
public:
    Connection(int socket, SSL* ssl, const std::atomic<bool>& stopping) : m_Socket(socket), m_Ssl(ssl), m_Stopping(stopping)
    {
    }
    // Loops because one call may take just part of the bytes. False means a write failed, possibly
    // after a part went out; an empty string sends nothing and gives true.
    bool Write(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            // SSL_write takes an int length, so a piece is at most 1 MiB: 2.5 MiB goes out as 1, 1
            // and 0.5 MiB when each piece is taken whole.
            const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - done, 1 << 20));
            const long written = m_Ssl != nullptr ? SSL_write(m_Ssl, bytes.data() + done, chunk)
                                                  : ::send(m_Socket, bytes.data() + done, chunk, MSG_NOSIGNAL);
            if (written <= 0)
                return false;
            done += static_cast<size_t>(written);
        }
        return true;
    }
    // Writes a whole response with a Content-Length.
    bool Respond(int status, const std::string& reason, const std::string& extraHeaders, const std::string& body)
    {
        // extraHeaders goes in unchanged right before the blank line, so each header in it has to
        // end with its own CRLF. An empty string adds none.
        return Write("HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body);
    }
    // Blocks until the client closes the connection or the server stops.
    void WaitForClientToGo()
    {
        char byte;
        while (!m_Stopping)
        {
            // The 50 ms limit lets the loop notice a stopping server even when the client stays
            // silent.
            pollfd descriptor{m_Socket, POLLIN, 0};
            if (::poll(&descriptor, 1, 50) > 0)
            {
                // Peeking finds the end of the stream without taking bytes, which leaves TLS
                // records whole for SSL_read.
                if (::recv(m_Socket, &byte, 1, MSG_PEEK) <= 0)
                    return;
                // What the client still sends is read and dropped; left in the socket, it would
                // make poll return at once over and over.
                if (m_Ssl != nullptr ? SSL_read(m_Ssl, &byte, 1) <= 0 : ::recv(m_Socket, &byte, 1, 0) <= 0)
                    return;
            }
        }
    }
    bool Stopping() const { return m_Stopping; }

private:
    int m_Socket;
    SSL* m_Ssl;
    const std::atomic<bool>& m_Stopping;
};

// Runs on the connection's own thread, so calls may overlap and state they share needs its own
// lock. A handler that stalls has to watch Stopping(), because ~Server joins its thread.
typedef std::function<void(const Request&, Connection&)> Handler;

// A certificate authority and a server certificate for 127.0.0.1 and
// localhost, signed by it.
class TestAuthority
{
public:
    TestAuthority()
    {
        m_CaKey = EVP_EC_gen("P-256");
        // A null issuer makes the certificate self-signed: subject and issuer are the same name,
        // and its own key signs it.
        m_Ca = MakeCertificate(m_CaKey, nullptr, m_CaKey, "Quarn Test Authority", true);
        m_ServerKey = EVP_EC_gen("P-256");
        m_Server = MakeCertificate(m_ServerKey, m_Ca, m_CaKey, "127.0.0.1", false);
        char path[] = "/tmp/quarn-www-ca-XXXXXX";
        const int descriptor = mkstemp(path);
        // mkstemp writes the real name into the array, so the path is copied after that call.
        m_CaFile = path;
        FILE* file = fdopen(descriptor, "w");
        PEM_write_X509(file, m_Ca);
        std::fclose(file);
    }
    ~TestAuthority()
    {
        std::remove(m_CaFile.c_str());
        X509_free(m_Server);
        X509_free(m_Ca);
        EVP_PKEY_free(m_ServerKey);
        EVP_PKEY_free(m_CaKey);
    }
    const std::string& CaFile() const { return m_CaFile; }
    X509* ServerCertificate() const { return m_Server; }
    EVP_PKEY* ServerKey() const { return m_ServerKey; }

private:
    static X509* MakeCertificate(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, const char* name, bool authority)
    {
        static std::atomic<long> serial{1};
        X509* certificate = X509_new();
        // The version field counts from zero, so 2 means X.509 v3, which extensions need.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
        // Validity starts an hour back, so a slightly slow clock does not find the certificate not
        // yet valid.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600L * 24 * 365);
        X509_set_pubkey(certificate, key);
        X509_NAME* subject = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
        X509_set_issuer_name(certificate, issuer != nullptr ? X509_get_subject_name(issuer) : subject);
        X509V3_CTX context;
        X509V3_set_ctx(&context, issuer != nullptr ? issuer : certificate, certificate, nullptr, nullptr, 0);
        const char* constraints = authority ? "critical,CA:TRUE" : "CA:FALSE";
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, NID_basic_constraints, constraints);
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
        if (authority)
        {
            extension = X509V3_EXT_conf_nid(nullptr, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        else
        {
            // Clients compare the host they dialled with these names; Origin() uses the IP
            // address, so that entry has to be here.
            extension = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // The signature covers the names, dates and extensions set above, so signing comes last.
        X509_sign(certificate, issuerKey, EVP_sha256());
        return certificate;
    }
    EVP_PKEY* m_CaKey = nullptr;
    X509* m_Ca = nullptr;
    EVP_PKEY* m_ServerKey = nullptr;
    X509* m_Server = nullptr;
    std::string m_CaFile;
};

class Server
{
public:
    // authority: null for plain HTTP.
    Server(Handler handler, const TestAuthority* authority = nullptr) : m_Handler(std::move(handler))
    {
        if (authority != nullptr)
        {
            m_Context = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate(m_Context, authority->ServerCertificate());
            SSL_CTX_use_PrivateKey(m_Context, authority->ServerKey());
        }
        m_Listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname then tells which one, for Port()
        // and Origin().
        address.sin_port = 0;
        ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_Listener, 128);
        socklen_t length = sizeof(address);
        ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Acceptor = std::thread([this]() { Accept(); });
    }
    ~Server()
    {
        // Order matters here: the flag and the listener's shutdown end Accept, and joining it
        // means no new connection can appear. Open sockets are then shut down to wake blocked
        // reads. The lock is released before the joins, because Serve needs it in Forget.
        m_Stopping = true;
        ::shutdown(m_Listener, SHUT_RDWR);
        ::close(m_Listener);
        m_Acceptor.join();
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            for (int socket : m_Open)
                ::shutdown(socket, SHUT_RDWR);
        }
        for (std::thread& thread : m_Connections)
            thread.join();
        if (m_Context != nullptr)
            SSL_CTX_free(m_Context);
    }
    int Port() const { return m_Port; }
    std::string Origin() const
    {
        return std::string(m_Context != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_Port);
    }
    std::string URL(const std::string& path) const { return Origin() + path; }
    // Counts requests that were read completely, before their handler runs, so a stalled one is
    // included. The request is stored before the count rises: after a count of 3, Requests() has
    // at least 3 entries.
    int RequestCount() const { return m_Requests; }
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Seen;
    }

private:
    void Accept()
    {
        for (;;)
        {
            const int socket = ::accept(m_Listener, nullptr, nullptr);
            if (socket < 0)
                return;
            // Registers the socket and its thread under one lock, so Forget cannot look for the
            // socket before it is in m_Open.
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Stopping)
            {
                ::close(socket);
                return;
            }
            m_Open.push_back(socket);
            m_Connections.emplace_back([this, socket]() { Serve(socket); });
        }
    }
    void Serve(int socket)
    {
        // OpenSSL writes to the socket with write(), which raises SIGPIPE when
        // the client has gone already: this thread keeps it blocked, and the
        // write fails with EPIPE instead of ending the test program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        SSL* ssl = nullptr;
        if (m_Context != nullptr)
        {
            ssl = SSL_new(m_Context);
            SSL_set_fd(ssl, socket);
            // A failed handshake ends the connection here, with no entry in Requests() and no
            // handler call.
            if (SSL_accept(ssl) <= 0)
            {
                SSL_free(ssl);
                Forget(socket);
                return;
            }
        }
        Request request;
        if (ReadRequest(socket, ssl, request))
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Seen.push_back(request);
            }
            ++m_Requests;
            Connection connection(socket, ssl, m_Stopping);
            m_Handler(request, connection);
        }
        if (ssl != nullptr)
        {
            // The TLS closing message needs the socket still open, so this precedes Forget.
            // SSL_free leaves the descriptor to Forget, because SSL_set_fd does not hand over its
            // ownership.
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        Forget(socket);
    }
    void Forget(int socket)
    {
        // Held through the close: once closed, the number may be given to a new connection, and
        // ~Server must not find the old entry for it.
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (size_t i = 0; i < m_Open.size(); ++i)
        {
            if (m_Open[i] == socket)
            {
                m_Open.erase(m_Open.begin() + static_cast<long>(i));
                break;
            }
        }
        ::shutdown(socket, SHUT_WR);
        ::close(socket);
    }
    static bool ReadRequest(int socket, SSL* ssl, Request& request)
    {
        std::string data;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
        {
            const long got = ssl != nullptr ? SSL_read(ssl, buffer, sizeof(buffer)) : ::recv(socket, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return false;
            data.append(buffer, static_cast<size_t>(got));
        }
        const std::string head = data.substr(0, headEnd);
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const size_t space = first.find(' ');
        request.method = first.substr(0, space);
        // For "GET /a HTTP/1.1" the first space is at 3 and the last at 6, so the target is the 2
        // characters from 4, "/a".
        request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
        while (lineEnd != std::string::npos)
        {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ')
                ++value;
            request.headers.emplace_back(line.substr(0, colon), line.substr(value));
        }
        // The reads above may have gone past the blank line; those bytes are the start of the
        // body.
        request.body = data.substr(headEnd + 4);
        // Without a Content-Length this parses an empty string to 0, and the body stays what
        // arrived together with the head.
        const size_t length = std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10);
        while (request.body.size() < length)
        {
            const long got = ssl != nullptr ? SSL_read(ssl, buffer, sizeof(buffer)) : ::recv(socket, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return false;
            request.body.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }

    Handler m_Handler;
    SSL_CTX* m_Context = nullptr;
    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stopping{false};
    std::atomic<int> m_Requests{0};
    // Guards m_Open and m_Seen, and m_Connections until the acceptor is joined. It is mutable so
    // that the const Requests() can lock it.
    mutable std::mutex m_Mutex;
    std::vector<int> m_Open;
    std::vector<std::thread> m_Connections;
    std::vector<Request> m_Seen;
    std::thread m_Acceptor;
};
}  // namespace wwwtest
