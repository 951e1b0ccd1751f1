// Owners of Win32 handles: one move-only template, one traits type per kind
// of handle. The traits say what an empty handle looks like and how a held
// one is closed; an API's own "invalid" values (INVALID_HANDLE_VALUE for
// files, null for most others) all count as empty.
//
//   tessel::handle file(::CreateFileW(...));          // CloseHandle
//   tessel::registry_key key; ::RegOpenKeyExW(..., key.put());
//
// Kinds whose API needs extra headers (WinHTTP, SetupAPI) declare their
// traits beside the code that uses them, with the same template.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <utility>

namespace tessel {

template <class Traits>
class unique_handle {
public:
    using pointer = typename Traits::pointer;

    unique_handle() noexcept = default;
    explicit unique_handle(pointer h) noexcept : h_(normal(h)) {}
    ~unique_handle() { reset(); }
    unique_handle(unique_handle&& other) noexcept : h_(other.release()) {}
    unique_handle& operator=(unique_handle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    unique_handle(const unique_handle&) = delete;
    unique_handle& operator=(const unique_handle&) = delete;

    // Closes what is held and takes h (which may be empty).
    void reset(pointer h = Traits::empty()) noexcept {
        const pointer old = std::exchange(h_, normal(h));
        if (!Traits::is_empty(old)) Traits::close(old);
    }
    // Gives up ownership without closing.
    [[nodiscard]] pointer release() noexcept { return std::exchange(h_, Traits::empty()); }
    pointer get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return !Traits::is_empty(h_); }
    // For out-parameters: closes what is held, then lends the slot.
    pointer* put() noexcept {
        reset();
        return &h_;
    }

private:
    static pointer normal(pointer h) noexcept { return Traits::is_empty(h) ? Traits::empty() : h; }

    pointer h_ = Traits::empty();
};

// Kernel objects: files, events, mutexes, processes, threads, mappings.
struct kernel_handle_traits {
    using pointer = HANDLE;
    static pointer empty() noexcept { return nullptr; }
    static bool is_empty(pointer h) noexcept { return h == nullptr || h == INVALID_HANDLE_VALUE; }
    static void close(pointer h) noexcept { ::CloseHandle(h); }
};
using handle = unique_handle<kernel_handle_traits>;

// FindFirstFile searches.
struct find_handle_traits {
    using pointer = HANDLE;
    static pointer empty() noexcept { return INVALID_HANDLE_VALUE; }
    static bool is_empty(pointer h) noexcept { return h == nullptr || h == INVALID_HANDLE_VALUE; }
    static void close(pointer h) noexcept { ::FindClose(h); }
};
using find_handle = unique_handle<find_handle_traits>;

// Handles for which null is the only empty value, closed by one call.
template <class H, auto Close>
struct null_empty_traits {
    using pointer = H;
    static pointer empty() noexcept { return nullptr; }
    static bool is_empty(pointer h) noexcept { return h == nullptr; }
    static void close(pointer h) noexcept { Close(h); }
};

// Opened registry keys. The predefined roots (HKEY_CURRENT_USER, ...) are
// never owned: wrap them only when they were opened.
using registry_key = unique_handle<null_empty_traits<HKEY, &::RegCloseKey>>;
// Libraries loaded with LoadLibrary.
using module = unique_handle<null_empty_traits<HMODULE, &::FreeLibrary>>;
// Strings that COM allocated.
using bstr = unique_handle<null_empty_traits<BSTR, &::SysFreeString>>;
// GDI pens, brushes, fonts, bitmaps and regions.
template <class H>
using gdi_object = unique_handle<null_empty_traits<H, &::DeleteObject>>;

}  // namespace tessel
