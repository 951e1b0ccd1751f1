// A small HTTP(S) GET client over WinHTTP: one request at a time, read as a
// stream (downloads with progress) or whole (small files).
//
// Addresses on the machine itself (localhost, 127.x.x.x, [::1]) never go
// through a proxy; everything else uses the system's proxy settings. Only
// an answer of 200 counts; any other status is an http_error that says it.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <string>

#include "tessel/exception.hpp"
#include "tessel/handle.hpp"

namespace tessel {

class http_error : public exception_w {
public:
    // status: the server's answer, or 0 when there was none.
    http_error(std::wstring message, unsigned long code, unsigned status)
        : exception_w(std::move(message)), code_(code), status_(status) {
        add_kind(L"http_error");
    }
    unsigned long code() const noexcept { return code_; }  // system error, 0 if none
    unsigned status() const noexcept { return status_; }   // HTTP status, 0 if none

private:
    unsigned long code_;
    unsigned status_;
};

using internet_handle = unique_handle<null_empty_traits<HINTERNET, &::WinHttpCloseHandle>>;

// Whether the address is http:// or https:// (case-insensitive).
bool is_http_url(const std::wstring& url);

// Whether the host names this machine.
bool is_loopback_host(const std::wstring& host);

class http_get {
public:
    // Sends the request and waits for the answer's headers. Throws
    // http_error for an address that is not http(s), a failed connection
    // or an answer other than 200.
    http_get(const std::wstring& url, const std::wstring& agent);

    // The length the server announced, 0 when it announced none.
    std::uint64_t length() const noexcept { return length_; }
    // Up to size bytes of the body; 0 at its end. Throws http_error.
    std::size_t read(char* buffer, std::size_t size);

    const std::wstring& url() const noexcept { return url_; }

private:
    [[noreturn]] void fail(const wchar_t* what, unsigned long code) const;

    std::wstring url_;
    internet_handle session_, connection_, request_;
    std::uint64_t length_ = 0;
};

// The whole body of a GET; refuses bodies larger than limit bytes.
std::string http_get_all(const std::wstring& url, const std::wstring& agent, std::size_t limit);

}  // namespace tessel
