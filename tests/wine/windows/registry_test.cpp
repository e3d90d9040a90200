#include "system/registry.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <ostream>

#include "system/windows_support.h"

namespace zv {

void PrintTo(const RegistryValue& value, std::ostream* out) {
    *out << value.name << "=";
    if (const auto* text = std::get_if<std::string>(&value.data)) {
        *out << '"' << *text << '"';
    } else {
        *out << "dword:" << std::get<std::uint32_t>(value.data);
    }
}

namespace {

// The values by name: the order in which a key lists them is the registry's business.
std::map<std::string, RegistryValue> read_by_name(RegistryRoot root, const std::string& key) {
    std::map<std::string, RegistryValue> named;
    for (const RegistryValue& value :
         registry_read_values(root, key).value_or(std::vector<RegistryValue>{})) {
        named.emplace(value.name, value);
    }
    return named;
}

std::map<std::string, RegistryValue> by_name(const std::vector<RegistryValue>& values) {
    std::map<std::string, RegistryValue> named;
    for (const RegistryValue& value : values) {
        named.emplace(value.name, value);
    }
    return named;
}

const std::string PARENT = "Software\\Zorvik Test";
const std::string KEY = PARENT + "\\Registry";

HKEY handle_of(RegistryRoot root) {
    return root == RegistryRoot::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// The type a value is stored with, looked at in the given view; 0 when the key or value is
// missing there.
DWORD stored_type(HKEY root, REGSAM view, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, widen(KEY).c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
        return 0;
    }
    DWORD type = 0;
    const LSTATUS status =
        RegQueryValueExW(key, widen(name).c_str(), nullptr, &type, nullptr, nullptr);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? type : 0;
}

class Registry : public ::testing::Test {
  protected:
    void TearDown() override {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            RegDeleteKeyExW(root, widen(KEY).c_str(), KEY_WOW64_64KEY, 0);
            RegDeleteKeyExW(root, widen(PARENT).c_str(), KEY_WOW64_64KEY, 0);
        }
    }
};

TEST_F(Registry, StringsAndNumbersAreWrittenUnderBothRootsAndReadBack) {
    for (RegistryRoot root : {RegistryRoot::current_user, RegistryRoot::local_machine}) {
        SCOPED_TRACE(std::string(root_name(root)));
        std::vector<RegistryValue> values = {
            {"Text", std::string("C:\\Prögrämme \"文件\"\\%TEMP%")},
            {"Number", std::uint32_t{0xFFFFFFFF}},
            {"Empty", std::string()},
        };
        registry_write_values(root, KEY, values);
        EXPECT_EQ(read_by_name(root, KEY), by_name(values));
        // Plain strings, never the expandable kind, even with a %...% in them.
        EXPECT_EQ(stored_type(handle_of(root), KEY_WOW64_64KEY, "Text"), DWORD{REG_SZ});
        EXPECT_EQ(stored_type(handle_of(root), KEY_WOW64_64KEY, "Number"), DWORD{REG_DWORD});

        // Values of the same name are replaced, the others stay.
        registry_write_values(root, KEY, {{"Number", std::uint32_t{7}}});
        values[1].data = std::uint32_t{7};
        EXPECT_EQ(read_by_name(root, KEY), by_name(values));

        registry_delete_key(root, KEY);
        EXPECT_EQ(registry_read_values(root, KEY), std::nullopt);
        try {
            registry_delete_key(root, KEY);
            ADD_FAILURE() << "deleting a missing key succeeded";
        } catch (const std::system_error& failure) {
            EXPECT_EQ(failure.code().value(), ERROR_FILE_NOT_FOUND);
            EXPECT_EQ(
                std::string(failure.what())
                    .rfind("Cannot delete " + std::string(root_name(root)) + "\\" + KEY + ": ", 0),
                0u)
                << failure.what();
        }
    }
}

TEST_F(Registry, TheMachineRootIsWrittenAndDeletedInIts64BitView) {
    registry_write_values(RegistryRoot::local_machine, KEY, {{"Text", std::string("x")}});
    EXPECT_EQ(stored_type(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, "Text"), DWORD{REG_SZ});
    EXPECT_EQ(stored_type(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, "Text"), DWORD{0});
    registry_delete_key(RegistryRoot::local_machine, KEY);
    EXPECT_EQ(stored_type(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, "Text"), DWORD{0});
}

}  // namespace
}  // namespace zv
