/*
 * Tests the tessel HTTP client against a throwaway TCP server on the loopback address, which picks
 * a canned HTTP reply from each request line. Each local_server binds an ephemeral port and runs a
 * single accept loop on its own thread. That loop records every request line under a mutex and
 * closes each connection after replying, so a body sent without Content-Length ends when the
 * connection closes. The tests cover body reading with and without an announced length, non-200
 * statuses, how request lines are formed, size limits, failures that carry status 0, and loopback
 * host recognition.
 */
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tessel/http.hpp"
#include "tessel/unicode.hpp"

namespace {

// A web server on 127.0.0.1 that answers each request with what answer()
// gives for its request line, and remembers the request lines.
class local_server {
public:
    // Order matters here: the socket is bound with a zeroed port, so the system picks one, and
    // getsockname can only report it after bind. The thread starts last, once listener_ and port_
    // are set for serve() to use. Return values of these Winsock calls are not checked.
    explicit local_server(std::function<std::string(const std::string&)> answer) : answer_(std::move(answer)) {
        WSADATA data{};
        ::WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // getsockname treats this length as in/out, so it starts at the size of the address
        // buffer.
        int size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        ::listen(listener_, 8);
        thread_ = std::thread([this] { serve(); });
    }
    // Closing the listener makes the blocking accept() in serve() return INVALID_SOCKET, so join()
    // does not hang; WSACleanup waits until after the thread has finished.
    ~local_server() {
        ::closesocket(listener_);  // ends accept()
        thread_.join();
        ::WSACleanup();
    }
    std::wstring url(const std::string& path) const {
        return tessel::unicode::from_utf8("http://127.0.0.1:" + std::to_string(port_) + path);
    }
    // Returns a copy taken under the lock, because serve() appends from its own thread.
    std::vector<std::string> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    // Connections are handled one at a time, and each gets exactly one reply.
    void serve() {
        for (;;) {
            const SOCKET client = ::accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            std::string request;
            char buffer[4096];
            // Only the headers are awaited; a recv result of zero or an error stops early and
            // keeps whatever partial request arrived.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const int got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            // If no CRLF arrived, find gives npos and substr keeps the whole request, so even an
            // empty request yields a line.
            const std::string line = request.substr(0, request.find("\r\n"));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // The line is recorded before the reply is sent, so once a client call returns,
                // requests() already includes its line.
                requests_.push_back(line);
            }
            const std::string reply = answer_(line);
            // send may write fewer bytes than asked, so the loop advances by n; a failed send
            // abandons the rest, and the shutdown after the loop marks the end of the body.
            for (std::size_t sent = 0; sent < reply.size();) {
                const int n = ::send(client, reply.data() + sent, static_cast<int>(reply.size() - sent), 0);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(client, SD_SEND);
            ::closesocket(client);
        }
    }

    std::function<std::string(const std::string&)> answer_;
    SOCKET listener_ = INVALID_SOCKET;
    unsigned short port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

// length_header must be empty or end in CRLF, because one more CRLF closes the headers; ok("hi",
// "Content-Length: 2\r\n") ends with "Content-Length: 2\r\n\r\nhi".
std::string ok(const std::string& body, const std::string& length_header) {
    return "HTTP/1.1 200 OK\r\nConnection: close\r\n" + length_header + "\r\n" + body;
}

TEST(http_get, reads_bodies_with_and_without_an_announced_length) {
    // 3 << 20 plus 17 is 3145745 bytes, which leaves 745 over a multiple of the 1000-byte read
    // chunk, so the last read is a partial one.
    const std::string big((3 << 20) + 17, 'z');
    local_server server([&](const std::string& line) {
        if (line.find("/sized") != std::string::npos) return ok("hello", "Content-Length: 5\r\n");
        if (line.find("/unsized") != std::string::npos) return ok("no length given", "");
        if (line.find("/garbled") != std::string::npos) return ok("abc", "Content-Length: 3x\r\n");
        if (line.find("/big") != std::string::npos)
            return ok(big, "Content-Length: " + std::to_string(big.size()) + "\r\n");
        return std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    const struct {
        const char* path;
        std::string body;
        std::uint64_t length;
    } cases[] = {{"/sized", "hello", 5}, {"/unsized", "no length given", 0}, {"/garbled", "abc", 0}, {"/big", big, big.size()}};
    for (const auto& c : cases) {
        tessel::http_get request(server.url(c.path), L"KelvaneTest/1.0");
        EXPECT_EQ(request.length(), c.length) << c.path;
        std::string body;
        char chunk[1000];
        while (const std::size_t got = request.read(chunk, sizeof chunk)) body.append(chunk, got);
        EXPECT_TRUE(body == c.body) << c.path << ": " << body.size() << " bytes";
        // The 16 << 20 limit (16 MiB) is above every body here, including the 3 MiB one.
        EXPECT_TRUE(tessel::http_get_all(server.url(c.path), L"KelvaneTest/1.0", 16 << 20) == c.body) << c.path;
    }
}

TEST(http_get, any_answer_but_200_is_an_error_that_names_it) {
    local_server server([](const std::string& line) {
        const std::string status = line.find("/moved") != std::string::npos ? "500 Server Error" : "404 Not Found";
        return "HTTP/1.1 " + status + "\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngone";
    });
    const struct {
        const char* path;
        unsigned status;
    } cases[] = {{"/missing.xml", 404}, {"/moved", 500}};
    for (const auto& c : cases) {
        try {
            tessel::http_get_all(server.url(c.path), L"KelvaneTest/1.0", 1024);
            ADD_FAILURE() << c.path << " was read";
        } catch (const tessel::http_error& e) {
            EXPECT_EQ(e.status(), c.status) << c.path;
            // The message must hold the URL, then ": the server answered ", then the numeric
            // status.
            EXPECT_NE(e.message_w().find(server.url(c.path) + L": the server answered " + std::to_wstring(c.status)),
                      std::wstring::npos)
                << e.what();
        }
    }
}

TEST(http_get, long_addresses_and_queries_reach_the_server_whole) {
    local_server server([](const std::string&) { return ok("x", "Content-Length: 1\r\n"); });
    // A 6000-character path checks that long addresses are sent in full.
    const std::string long_path = "/" + std::string(6000, 'p') + "/file.xml";
    tessel::http_get_all(server.url(long_path), L"KelvaneTest/1.0", 16);
    // The query string must reach the server, but the "#top" fragment must not.
    tessel::http_get_all(server.url("/tips/TipofDay_EN.xml?v=2&lang=EN#top"), L"KelvaneTest/1.0", 16);
    // An empty path must go out as "/".
    tessel::http_get_all(server.url(""), L"KelvaneTest/1.0", 16);
    const std::vector<std::string> seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "GET " + long_path + " HTTP/1.1");
    EXPECT_EQ(seen[1], "GET /tips/TipofDay_EN.xml?v=2&lang=EN HTTP/1.1");
    EXPECT_EQ(seen[2], "GET / HTTP/1.1");
}

// A 100-byte body against a limit of 99 must be refused whether its length is announced or only
// found while streaming; a limit equal to the size, 100, must succeed.
TEST(http_get, bodies_over_the_limit_are_refused) {
    local_server server([](const std::string& line) {
        if (line.find("/announced") != std::string::npos) return ok(std::string(100, 'a'), "Content-Length: 100\r\n");
        return ok(std::string(100, 'a'), "");
    });
    EXPECT_THROW(tessel::http_get_all(server.url("/announced"), L"KelvaneTest/1.0", 99), tessel::http_error);
    EXPECT_THROW(tessel::http_get_all(server.url("/streamed"), L"KelvaneTest/1.0", 99), tessel::http_error);
    EXPECT_EQ(tessel::http_get_all(server.url("/streamed"), L"KelvaneTest/1.0", 100).size(), 100u);
}

TEST(http_get, bad_addresses_and_closed_ports_fail_with_a_reason) {
    // A port that was free a moment ago: nothing listens there now.
    unsigned short port = 0;
    {
        local_server closed([](const std::string&) { return std::string(); });
        port = static_cast<unsigned short>(std::stoi(tessel::unicode::to_utf8(closed.url("")).substr(17)));
    }
    // The cases are a non-http scheme, a missing host, text that is not a URL, and a closed port;
    // each is expected to give status 0 and a message naming the URL.
    const std::wstring cases[] = {L"ftp://127.0.0.1/file", L"http://", L"not an address",
                                  L"http://127.0.0.1:" + std::to_wstring(port) + L"/file"};
    for (const std::wstring& url : cases) {
        try {
            tessel::http_get_all(url, L"KelvaneTest/1.0", 16);
            ADD_FAILURE() << testing::PrintToString(url) << " was read";
        } catch (const tessel::http_error& e) {
            EXPECT_EQ(e.status(), 0u);
            EXPECT_NE(e.message_w().find(url), std::wstring::npos) << e.what();
        }
    }
}

TEST(http, loopback_hosts_are_recognised) {
    const struct {
        const wchar_t* host;
        bool loopback;
    } cases[] = {{L"localhost", true},    {L"LocalHost", true},     {L"127.0.0.1", true},   {L"127.1.2.3", true},
                 {L"[::1]", true},        {L"127.0.0.1.example", false}, {L"127.0.0", false}, {L"128.0.0.1", false},
                 {L"localhost.net", false}, {L"", false},           {L"127.0.0.1234", false}};
    // The cases accept localhost in any letter case, 127.x.y.z addresses and [::1], and reject
    // near misses such as extra labels, three or five parts, other first octets, and an empty
    // host.
    for (const auto& c : cases) EXPECT_EQ(tessel::is_loopback_host(c.host), c.loopback) << testing::PrintToString(std::wstring(c.host));
}

}  // namespace
