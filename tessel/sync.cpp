/*
 * Implements the three locks. mutex wraps a critical section whose enter always returns true.
 * real_mutex wraps a named system mutex, made with a null access list and waited for without a
 * time limit. scope enters its target when built and leaves it at most once.
 */
#include "tessel/sync.hpp"

#include "tessel/exception.hpp"
#include "tessel/unicode.hpp"

namespace tessel {

mutex::mutex() { ::InitializeCriticalSection(&section_); }
mutex::~mutex() { ::DeleteCriticalSection(&section_); }

bool mutex::enter() {
    ::EnterCriticalSection(&section_);
    return true;
}

void mutex::leave() { ::LeaveCriticalSection(&section_); }

std::wstring real_mutex::system_name(const std::wstring& name) {
    // The low byte of GetVersion is the major version. Below 5, everything up to the last
    // backslash is dropped: "Local\x" becomes "x". From 5 on, a name without a backslash gains
    // "Global\": "x" becomes "Global\x".
    const DWORD version = ::GetVersion();
    const unsigned major = LOBYTE(LOWORD(version));
    const std::size_t slash = name.rfind(L'\\');
    if (major < 5) return slash == std::wstring::npos ? name : name.substr(slash + 1);
    return slash == std::wstring::npos ? L"Global\\" + name : name;
}

real_mutex::real_mutex(const std::string& name) : real_mutex(unicode::to_wide(name, CP_ACP)) {}

real_mutex::real_mutex(const std::wstring& name) : name_(system_name(name)) {
    // A null access list: every process of every user may share the lock,
    // elevated or not.
    SECURITY_DESCRIPTOR descriptor;
    ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    ::SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};

    handle_.reset(::CreateMutexW(&attributes, FALSE, name_.c_str()));
    // CreateMutexW also opens an existing mutex of that name. If it fails, an open asking only for
    // the rights enter and leave use is tried.
    if (!handle_) handle_.reset(::OpenMutexW(MUTEX_MODIFY_STATE | SYNCHRONIZE, FALSE, name_.c_str()));
    if (!handle_) throw tessel::exception("OpenMutex returned 0x%08x", static_cast<unsigned>(::GetLastError()));
}

bool real_mutex::enter() {
    switch (::WaitForSingleObject(handle_.get(), INFINITE)) {
    case WAIT_TIMEOUT: return false;
    case WAIT_FAILED:
        throw tessel::exception("WaitForSingleObject returned 0x%08x", static_cast<unsigned>(::GetLastError()));
    default: return true;  // obtained, or abandoned by an owner that died
    }
}

void real_mutex::leave() {
    if (!::ReleaseMutex(handle_.get()))
        throw tessel::exception("ReleaseMutex returned 0x%08x", static_cast<unsigned>(::GetLastError()));
}

scope::scope(scope_semantics* target) : target_(target) {
    // The result of enter is not kept; a null target enters nothing.
    if (target_) target_->enter();
}

scope::~scope() {
    try {
        // leave can throw for a real_mutex; a destructor swallows it rather than let it escape.
        leave();
    } catch (...) {
    }
}

bool scope::enter() { return target_ ? target_->enter() : false; }

void scope::leave() {
    if (target_) {
        scope_semantics* target = target_;
        // Cleared before leaving, so a second leave, or the destructor after an explicit leave,
        // never releases the target twice, even when this leave throws.
        target_ = nullptr;
        target->leave();
    }
}

}  // namespace tessel
