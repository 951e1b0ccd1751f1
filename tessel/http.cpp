/*
 * Performs one HTTP or HTTPS GET through WinHTTP. The http_get constructor checks and splits the
 * address, opens the session, connection and request, sends it, and waits for the answer. It
 * requires status 200 and notes the announced body length; read then pulls the body in chunks.
 * http_get_all reads a whole body under a byte limit. Every failure is an http_error whose message
 * names the address, carrying the system code for transport failures and the status for refused
 * answers.
 */
#include "tessel/http.hpp"

#include <cwctype>

#include "tessel/format.hpp"
#include "tessel/system_message.hpp"

namespace tessel {
namespace {

bool starts_with_nocase(const std::wstring& text, const wchar_t* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::towlower(text[i]) != prefix[i]) return false;
    return true;
}

// Connecting and waiting for headers may take 10 s each; a stalled body 30 s.
constexpr int resolve_timeout_ms = 10000;
constexpr int connect_timeout_ms = 10000;
constexpr int send_timeout_ms = 30000;
constexpr int receive_timeout_ms = 30000;

}  // namespace

bool is_http_url(const std::wstring& url) {
    return starts_with_nocase(url, L"http://") || starts_with_nocase(url, L"https://");
}

bool is_loopback_host(const std::wstring& host) {
    std::wstring h;
    for (wchar_t c : host) h += static_cast<wchar_t>(std::towlower(c));
    if (h == L"localhost" || h == L"[::1]" || h == L"::1") return true;
    // 127.0.0.0/8, written as four decimal numbers.
    if (!h.starts_with(L"127.")) return false;
    int parts = 0, digits = 0;
    for (wchar_t c : h) {
        if (c == L'.') {
            if (digits == 0) return false;
            ++parts;
            digits = 0;
        } else if (c >= L'0' && c <= L'9' && digits < 3) {
            ++digits;
        } else {
            return false;
        }
    }
    return parts == 3 && digits > 0;
}

http_get::http_get(const std::wstring& url, const std::wstring& agent) : url_(url) {
    // Other schemes are refused before WinHTTP is touched.
    if (!is_http_url(url))
        throw http_error(format(L"%s: not an http or https address", url.c_str()), ERROR_WINHTTP_UNRECOGNIZED_SCHEME, 0);
    // Lengths of -1 make the parts point into url itself: no fixed buffers,
    // so no address is too long.
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
        fail(L"is not a valid address", ::GetLastError());
    // An address can crack without a host, so a host is required here.
    if (!parts.lpszHostName || parts.dwHostNameLength == 0) fail(L"is not a valid address", ERROR_WINHTTP_INVALID_URL);
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    // The path keeps its query ("?a=b"); an empty path asks for the root.
    std::wstring object = parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) : std::wstring();
    if (parts.lpszExtraInfo) object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (const auto hash = object.find(L'#'); hash != std::wstring::npos) object.resize(hash);
    if (object.empty() || object[0] != L'/') object.insert(0, 1, L'/');

    const bool loopback = is_loopback_host(host);
    // Loopback hosts skip the proxy so that a local server is reached directly. All other hosts
    // use the default proxy setting.
    session_.reset(::WinHttpOpen(agent.c_str(), loopback ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session_) fail(L"cannot be opened", ::GetLastError());
    ::WinHttpSetTimeouts(session_.get(), resolve_timeout_ms, connect_timeout_ms, send_timeout_ms, receive_timeout_ms);
    connection_.reset(::WinHttpConnect(session_.get(), host.c_str(), parts.nPort, 0));
    if (!connection_) fail(L"cannot be reached", ::GetLastError());
    const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    request_.reset(::WinHttpOpenRequest(connection_.get(), L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!request_) fail(L"cannot be requested", ::GetLastError());
    if (!::WinHttpSendRequest(request_.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        fail(L"cannot be reached", ::GetLastError());
    if (!::WinHttpReceiveResponse(request_.get(), nullptr)) fail(L"did not answer", ::GetLastError());

    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        fail(L"gave no status", ::GetLastError());
    // Transport failures carry a code and status 0; a refused answer carries code 0 and the
    // status, so callers can tell the two apart.
    if (status != 200)
        throw http_error(format(L"%s: the server answered %u", url.c_str(), static_cast<unsigned>(status)), 0, status);

    // The announced length, when it is a plain decimal number; anything
    // else counts as unknown rather than as a wrong size.
    wchar_t text[32] = {};
    // A size in bytes, one character short of the buffer, so up to 31 characters fit with a
    // terminator.
    DWORD text_size = sizeof text - sizeof(wchar_t);
    if (::WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &text_size,
                              WINHTTP_NO_HEADER_INDEX)) {
        std::uint64_t n = 0;
        bool valid = text[0] != 0;
        for (const wchar_t* p = text; *p && valid; ++p) {
            // Stops before n * 10 + 9 could pass UINT64_MAX. Text such as "12a" is invalid and
            // leaves length_ as it was.
            if (*p < L'0' || *p > L'9' || n > (UINT64_MAX - 9) / 10) valid = false;
            else n = n * 10 + static_cast<unsigned>(*p - L'0');
        }
        if (valid) length_ = n;
    }
}

// Asks for at most 1 MiB per call. A result of 0 ends the body, which ends the loop in
// http_get_all.
std::size_t http_get::read(char* buffer, std::size_t size) {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    if (!::WinHttpReadData(request_.get(), buffer, ask, &got)) fail(L"broke off", ::GetLastError());
    return got;
}

void http_get::fail(const wchar_t* what, unsigned long code) const {
    throw http_error(format(L"%s %s (error %u: %s)", url_.c_str(), what, static_cast<unsigned>(code),
                            system_message(code).c_str()),
                     code, 0);
}

// The announced length is checked first so that an oversized answer is refused before reading.
// Each chunk is checked as well, so a body that is longer than announced, or has no length, still
// stops at limit.
std::string http_get_all(const std::wstring& url, const std::wstring& agent, std::size_t limit) {
    const auto too_large = [&] {
        return http_error(format(L"%s: the answer is larger than %u bytes", url.c_str(), static_cast<unsigned>(limit)), 0,
                          200);
    };
    http_get request(url, agent);
    if (request.length() > limit) throw too_large();
    std::string body;
    body.reserve(static_cast<std::size_t>(request.length()));
    char chunk[65536];
    while (const std::size_t got = request.read(chunk, sizeof chunk)) {
        // With limit 100000, after 98304 bytes a further 65536-byte chunk throws instead of being
        // appended.
        if (body.size() + got > limit) throw too_large();
        body.append(chunk, got);
    }
    return body;
}

}  // namespace tessel
