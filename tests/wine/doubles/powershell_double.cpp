// Stands in for Windows PowerShell (Wine's powershell.exe ignores its command). It accepts exactly
// the two commands the installer sends, with exactly the arguments it sends them with, and does
// what PowerShell would:
//
//   the shortcut script   writes the shortcut named by ZORVIK_SHORTCUT through the shell's
//                         IShellLinkW, as WScript.Shell's CreateShortcut and Save do: an existing
//                         file is loaded first, then target, working folder and icon are set
//   the process query     prints processes.json from the test's folder (the answer of the CIM
//                         query, UTF-8, as the command's encoding line asks), or nothing
//
// Log lines ("powershell.log"): "shortcut <file> <target> <working folder> <icon>", "query", or
// "unexpected <argument>..." (then it exits with 1 and prints nothing).
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "double_log.h"

namespace {

using namespace zv::doubles;

constexpr std::wstring_view SHORTCUT_SCRIPT =
    L"$s=(New-Object -COM WScript.Shell).CreateShortcut($env:ZORVIK_SHORTCUT);"
    L"$s.TargetPath=$env:ZORVIK_TARGET;$s.WorkingDirectory=$env:ZORVIK_WORKDIR;"
    L"$s.IconLocation=$env:ZORVIK_ICON;$s.Save()";

constexpr std::wstring_view QUERY_SCRIPT =
    L"[Console]::OutputEncoding=[System.Text.UTF8Encoding]::new($false);"
    L"Get-CimInstance Win32_Process | Where-Object { $_.ExecutablePath -and ($_.Name -in "
    L"@('Zorvik Quor.exe','Zorvik Kelvane.exe','Zorvik Velnor.exe')) } | "
    L"Select-Object ProcessId,Name,ExecutablePath | ConvertTo-Json -Compress";

bool write_shortcut(const std::wstring& file, const std::wstring& target,
                    const std::wstring& working_dir, const std::wstring& icon) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return false;
    }
    bool saved = false;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* persist = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
            if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
                persist->Load(file.c_str(), STGM_READ);
            }
            saved = SUCCEEDED(link->SetPath(target.c_str())) &&
                    SUCCEEDED(link->SetWorkingDirectory(working_dir.c_str())) &&
                    SUCCEEDED(link->SetIconLocation(icon.c_str(), 0)) &&
                    SUCCEEDED(persist->Save(file.c_str(), TRUE));
            persist->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return saved;
}

std::string fixture(const std::wstring& name) {
    const std::wstring folder = test_dir();
    if (folder.empty()) {
        return {};
    }
    std::ifstream in(std::filesystem::path(folder) / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::vector<std::wstring> args = arguments(argc, argv);
    const bool fixed_start = args.size() == 5 && args[0] == L"-NoProfile" &&
                             args[1] == L"-ExecutionPolicy" && args[2] == L"Bypass" &&
                             args[3] == L"-Command";
    if (fixed_start && args[4] == SHORTCUT_SCRIPT) {
        const std::wstring file = environment_variable(L"ZORVIK_SHORTCUT");
        const std::wstring target = environment_variable(L"ZORVIK_TARGET");
        const std::wstring working_dir = environment_variable(L"ZORVIK_WORKDIR");
        const std::wstring icon = environment_variable(L"ZORVIK_ICON");
        log_line(L"powershell", {L"shortcut", file, target, working_dir, icon});
        // Like PowerShell, an error inside the script only shows in the exit status.
        return write_shortcut(file, target, working_dir, icon) ? 0 : 1;
    }
    if (fixed_start && args[4] == QUERY_SCRIPT) {
        log_line(L"powershell", {L"query"});
        write_out(fixture(L"processes.json"));
        return 0;
    }
    std::vector<std::wstring> fields = {L"unexpected"};
    fields.insert(fields.end(), args.begin(), args.end());
    log_line(L"powershell", fields);
    return 1;
}
