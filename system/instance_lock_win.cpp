#include <windows.h>
// clang-format off
#include <sddl.h>
// clang-format on

#include <string>

#include "system/instance_lock.h"
#include "system/windows_support.h"

namespace zv {
namespace {

// The user's SID as text ("S-1-5-21-..."); empty when the system does not tell.
std::wstring user_sid() {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.out())) {
        return {};
    }
    std::wstring text;
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size > 0 && GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
        wchar_t* sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
            text = sid;
            LocalFree(sid);
        }
    }
    return text;
}

}  // namespace

InstanceLock::InstanceLock(const std::string& name) : name_(name) {
    // The session's namespace, and the user's SID in the name: another user's copy, in their own
    // session or beside this one, is no concern of this one.
    const std::wstring mutex_name = L"Local\\" + widen(name) + L" " + user_sid();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutex_name.c_str());
    const DWORD error = GetLastError();
    if (mutex == nullptr) {
        // A mutex of that name that this user may not open belongs to a copy of another user's,
        // which holds it; any other failure leaves the process without the lock.
        held_ = error != ERROR_ACCESS_DENIED;
        return;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        held_ = false;
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(mutex);
    held_ = true;
}

InstanceLock::~InstanceLock() {
    if (handle_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    }
}

unsigned long InstanceLock::holder() const {
    return 0;
}

}  // namespace zv
