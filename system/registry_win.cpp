#include <windows.h>

#include <cstring>
#include <vector>

#include "system/error.h"
#include "system/registry.h"
#include "system/windows_support.h"

namespace zv {
namespace {

HKEY root_key(RegistryRoot root) {
    return root == RegistryRoot::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// The machine root is always reached in its 64-bit view.
REGSAM view(RegistryRoot root) {
    return root == RegistryRoot::local_machine ? KEY_WOW64_64KEY : 0;
}

std::system_error registry_failure(LSTATUS status, const std::string& context) {
    return system_failure(std::error_code(static_cast<int>(status), win32_category()), context);
}

std::string full_name(RegistryRoot root, std::string_view key) {
    return std::string(root_name(root)) + "\\" + std::string(key);
}

}  // namespace

void registry_write_values(RegistryRoot root, std::string_view key,
                           const std::vector<RegistryValue>& values) {
    UniqueKey opened;
    const LSTATUS status =
        RegCreateKeyExW(root_key(root), widen(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE | view(root), nullptr, opened.out(), nullptr);
    if (status != ERROR_SUCCESS) {
        throw registry_failure(status, "Cannot open " + full_name(root, key));
    }
    for (const RegistryValue& value : values) {
        const std::wstring name = widen(value.name);
        LSTATUS set = ERROR_SUCCESS;
        if (const auto* text = std::get_if<std::string>(&value.data)) {
            const std::wstring data = widen(*text);
            set = RegSetValueExW(opened.get(), name.c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(data.c_str()),
                                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        } else {
            const DWORD data = std::get<std::uint32_t>(value.data);
            set = RegSetValueExW(opened.get(), name.c_str(), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&data), sizeof data);
        }
        if (set != ERROR_SUCCESS) {
            throw registry_failure(set,
                                   "Cannot write " + value.name + " in " + full_name(root, key));
        }
    }
}

void registry_delete_key(RegistryRoot root, std::string_view key) {
    const LSTATUS status =
        RegDeleteKeyExW(root_key(root), widen(key).c_str(), KEY_WRITE | view(root), 0);
    if (status != ERROR_SUCCESS) {
        throw registry_failure(status, "Cannot delete " + full_name(root, key));
    }
}

std::optional<std::vector<RegistryValue>> registry_read_values(RegistryRoot root,
                                                               std::string_view key) {
    UniqueKey opened;
    if (RegOpenKeyExW(root_key(root), widen(key).c_str(), 0, KEY_QUERY_VALUE | view(root),
                      opened.out()) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<RegistryValue> values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD name_length = 16384;
        DWORD type = 0;
        std::vector<BYTE> data(65536);
        DWORD data_size = static_cast<DWORD>(data.size());
        const LSTATUS status = RegEnumValueW(opened.get(), index, name, &name_length, nullptr,
                                             &type, data.data(), &data_size);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (status != ERROR_SUCCESS) {
            throw registry_failure(status, "Cannot read " + full_name(root, key));
        }
        RegistryValue value;
        value.name = narrow(std::wstring_view(name, name_length));
        if (type == REG_DWORD && data_size == sizeof(DWORD)) {
            DWORD number = 0;
            std::memcpy(&number, data.data(), sizeof number);
            value.data = static_cast<std::uint32_t>(number);
        } else {
            std::wstring text(reinterpret_cast<const wchar_t*>(data.data()),
                              data_size / sizeof(wchar_t));
            while (!text.empty() && text.back() == L'\0') {
                text.pop_back();
            }
            value.data = narrow(text);
        }
        values.push_back(std::move(value));
    }
    return values;
}

}  // namespace zv
