// COM ownership: a counted reference to a COM object (or to anything with
// AddRef and Release), and the apartment of the calling thread for the
// length of a scope.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace tessel {

// Copies add a reference, destruction releases it.

template <class T>
class com_ptr {
public:
    com_ptr() = default;
    // Takes over a reference the caller already holds.
    static com_ptr adopt(T* p) {
        com_ptr r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static com_ptr share(T* p) {
        if (p) p->AddRef();
        return adopt(p);
    }
    com_ptr(const com_ptr& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    com_ptr(com_ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    com_ptr& operator=(com_ptr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~com_ptr() { reset(); }

    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out-parameters: releases what is held first.
    T** out() {
        reset();
        return &p_;
    }

private:
    T* p_ = nullptr;
};

// Joins the calling thread to a COM apartment for the object's lifetime and
// leaves it only if joining succeeded (S_FALSE counts: the thread was in
// one already and the join still has to be balanced). A thread that is in
// an apartment of the other kind stays there; COM still works for it.
class com_apartment {
public:
    explicit com_apartment(DWORD model = COINIT_APARTMENTTHREADED) noexcept
        : result_(::CoInitializeEx(nullptr, model)) {}
    ~com_apartment() {
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    com_apartment(const com_apartment&) = delete;
    com_apartment& operator=(const com_apartment&) = delete;

    HRESULT result() const noexcept { return result_; }
    // In an apartment either way (joined now, or already in one of the
    // other kind).
    bool usable() const noexcept { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

}  // namespace tessel
