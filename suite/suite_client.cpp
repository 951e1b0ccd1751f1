/*
 * Wraps the NX suite client's C handles in shared_ptr owners that close them with NX_Close_Handle,
 * and turns failures into tessel::exception_w carrying the library's last error text. A lib handle
 * is opened first, and suite, localization and update handles are opened from it. The text getters
 * query a suite handle: each copies the returned string at once and then checks the handle's last
 * error. A getter therefore throws when that error text is non-empty, even if a result came back.
 */
#include "suite/suite_client.hpp"

#include "tessel/exception.hpp"

namespace nx {
namespace {

template <class T>
std::shared_ptr<T> own(T* handle) {
    // Every caller checks for null before wrapping, so the deleter is only given opened handles.
    return std::shared_ptr<T>(handle, [](T* h) { NX_Close_Handle(h); });
}

// A null result becomes an empty string.
std::wstring copy(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// Copies the result before anything else is asked of the handle.
template <class F>
std::wstring suite_text(const suite_handle& suite, F call) {
    std::wstring text = copy(call(suite.get()));
    std::wstring error = last_error(suite.get());
    if (!error.empty()) throw tessel::exception_w(error);
    return text;
}

}  // namespace

std::wstring last_error(void* handle) { return copy(NX_Last_Error_Description(handle)); }

lib_handle open_lib() {
    NX_Lib_Handle_* lib = NX_Open_Lib();
    if (!lib) throw tessel::exception_w(L"Failed to initialize suite client library");
    return own(lib);
}

suite_handle open_suite(const lib_handle& lib, const std::wstring& product_name) {
    NX_Suite_Handle_* suite = NX_Open_Suite(lib.get(), product_name.c_str());
    if (!suite) throw tessel::exception_w(L"Failed to load suite data: %s", last_error(lib.get()).c_str());
    return own(suite);
}

// Opens a temporary lib and suite only to read the language; both close when the call returns, the
// suite before the lib. For example, a failing open_lib becomes "Failed to load suite data: Failed
// to initialize suite client library".
std::wstring default_language(const std::wstring& product_name) {
    try {
        return language(open_suite(open_lib(), product_name));
    } catch (const tessel::exception_w& e) {
        // Opening the suite already says so; other failures get the prefix.
        const std::wstring text = e.message_w();
        if (text.rfind(L"Failed to load suite data: ", 0) == 0) throw;
        throw tessel::exception_w(L"Failed to load suite data: %s", text.c_str());
    }
}

std::wstring user_id(const suite_handle& s) { return suite_text(s, NX_Get_User_Id); }
std::wstring user_name(const suite_handle& s) { return suite_text(s, NX_Get_User_Name); }
std::wstring user_site(const suite_handle& s) { return suite_text(s, NX_Get_User_Site); }
std::wstring language(const suite_handle& s) { return suite_text(s, NX_Get_Language); }
std::wstring product_version(const suite_handle& s) { return suite_text(s, NX_Get_Product_Version); }
std::wstring partner_id(const suite_handle& s) { return suite_text(s, NX_Get_Partner_Id); }
std::wstring suite_launcher_path(const suite_handle& s) { return suite_text(s, NX_Get_Suite_Laucnher_Path); }

std::wstring account_url(const suite_handle& s, const std::wstring& page_name) {
    return suite_text(s, [&](NX_Suite_Handle_* h) { return NX_Make_Account_Url(h, page_name.c_str()); });
}

localization_handle open_localization(const lib_handle& lib, const std::wstring& language_id,
                                      const std::wstring& folder) {
    NX_Localization_Handle_* l = NX_Open_Localization(lib.get(), language_id.c_str(), folder.c_str());
    if (!l) throw tessel::exception_w(L"Failed to load localization: %s", last_error(lib.get()).c_str());
    return own(l);
}

void load_translations(const localization_handle& l, const std::wstring& language_id) {
    // The result is not checked.
    NX_Load_Translations(l.get(), language_id.c_str());
}

std::wstring phrase(const localization_handle& l, const std::wstring& key) {
    std::wstring text = copy(NX_Get_Phrase(l.get(), key.c_str()));
    // An empty phrase is an error only when the handle also reports one; otherwise the empty text
    // is returned.
    if (text.empty()) {
        std::wstring error = last_error(l.get());
        if (!error.empty()) throw tessel::exception_w(error);
    }
    return text;
}

std::vector<language_info> supported_languages(const localization_handle& l) {
    const int count = NX_Supported_Languages(l.get());
    // A negative count is the library's failure signal.
    if (count < 0) throw tessel::exception_w(last_error(l.get()));
    std::vector<language_info> languages;
    for (int i = 0; i < count; ++i) {
        NX_Language_Handle_* raw = NX_Get_Language_Info(l.get(), i);
        if (!raw) throw tessel::exception_w(last_error(l.get()));
        // Owns the language handle so that it closes after its three texts are copied, even if
        // push_back throws.
        const language_handle language = own(raw);
        languages.push_back({copy(NX_Language_Id(raw)), copy(NX_Language_Name(raw)),
                             copy(NX_Language_EnglishName(raw))});
    }
    return languages;
}

update_handle open_update(const lib_handle& lib) {
    NX_Update_Handle_* u = NX_Update_Open(lib.get());
    if (!u) throw tessel::exception_w(L"Failed to initialize update handle");
    return own(u);
}

void start_update(const update_handle& u) {
    // Failure is a false result, and the message is read from the update handle.
    if (!NX_Update_Start(u.get())) throw tessel::exception_w(last_error(u.get()));
}

}  // namespace nx
