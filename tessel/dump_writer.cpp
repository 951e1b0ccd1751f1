/*
 * Writes a minidump when an exception escapes every handler. It installs a process-wide
 * unhandled-exception filter that calls MiniDumpWriteDump, taken from the system's dbghelp, and
 * then hands the exception to the filter that was there before. All state lives in one static
 * struct that the filter reads. Uninstalling restores the earlier filter and frees dbghelp, and an
 * atexit registration makes sure this happens at exit.
 */
#include "tessel/dump_writer.hpp"

#include <windows.h>
#include <dbghelp.h>

#include <cstdlib>
#include <ctime>

#include "tessel/format.hpp"
#include "tessel/handle.hpp"

namespace tessel {
namespace {

using write_dump_fn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                    PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

struct dump_state {
    module dbghelp;
    write_dump_fn write_dump = nullptr;
    std::wstring path;
    MINIDUMP_TYPE type = MiniDumpNormal;
    LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
    bool at_exit_registered = false;
};

dump_state state;

// CREATE_ALWAYS overwrites the dump if more than one crash reaches the filter under the same
// installation. The file handle is closed before the previous filter runs, and that filter's
// verdict is returned.
LONG WINAPI dump_filter(EXCEPTION_POINTERS* pointers) {
    if (state.write_dump) {
        const handle file(::CreateFileW(state.path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) {
            MINIDUMP_EXCEPTION_INFORMATION info{::GetCurrentThreadId(), pointers, FALSE};
            state.write_dump(::GetCurrentProcess(), ::GetCurrentProcessId(), file.get(), state.type, &info, nullptr,
                             nullptr);
        }
    }
    return state.previous ? state.previous(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

// dbghelp comes from the system folder only, never from beside the program.
HMODULE load_dbghelp() {
    wchar_t folder[MAX_PATH] = {};
    // GetSystemDirectoryW returns 0 on failure, or the size it needs when the buffer is too small,
    // so n >= MAX_PATH means the path did not fit.
    const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    return ::LoadLibraryW((std::wstring(folder, n) + L"\\dbghelp.dll").c_str());
}

}  // namespace

bool install_dump_writer(const std::wstring& base_path) {
    // Once dbghelp is loaded, later calls only report whether the first call found
    // MiniDumpWriteDump. A library lacking the function stays loaded, and every later call returns
    // false.
    if (state.dbghelp) return state.write_dump != nullptr;
    state.dbghelp.reset(load_dbghelp());
    if (!state.dbghelp) return false;
    state.write_dump = reinterpret_cast<write_dump_fn>(
        reinterpret_cast<void*>(::GetProcAddress(state.dbghelp.get(), "MiniDumpWriteDump")));
    if (!state.write_dump) return false;
    // For example, base path "app" installed at second 1700000000 gives "app.1700000000.dmp".
    state.path = format(L"%s.%i.dmp", base_path.c_str(), static_cast<int>(std::time(nullptr)));
    state.type = MiniDumpNormal;
    state.previous = ::SetUnhandledExceptionFilter(dump_filter);
    // The flag outlives uninstall (see below), so each process registers with atexit only once.
    if (!state.at_exit_registered) {
        state.at_exit_registered = true;
        std::atexit(uninstall_dump_writer);
    }
    return true;
}

void uninstall_dump_writer() {
    if (!state.dbghelp) return;
    // The filter is put back only when ours was set. Resetting state also clears path, so
    // dump_writer_path returns empty again.
    if (state.write_dump) ::SetUnhandledExceptionFilter(state.previous);
    const bool registered = state.at_exit_registered;
    state = dump_state{};  // frees dbghelp
    state.at_exit_registered = registered;
}

std::wstring dump_writer_path() { return state.write_dump ? state.path : std::wstring(); }

}  // namespace tessel
