// setup.exe: run from the game's folder, it associates ".bml" files with
// torvex.exe in that folder. Three default values under HKEY_CLASSES_ROOT; the
// third is also what the game reads at start to find its folder.

#include <windows.h>

#include <string>

namespace {

void notify(const wchar_t* text) { MessageBoxW(nullptr, text, L"おしらせ", MB_OK); }

// A key that cannot be created or opened ends the run; what was written
// before stays. A failed value write goes unreported, as it always has.
bool writeDefaultValue(const wchar_t* keyName, const std::wstring& value) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t folder[4096];
    DWORD length = GetCurrentDirectoryW(4096, folder);
    // A folder that does not fit would register a cut path: that is a
    // failure, not a success with a wrong command.
    if (length == 0 || length >= 4096) {
        notify(L"なんか失敗しました。");
        return 1;
    }
    // Quoted, so that a folder with blanks stays one program path, and the
    // opened file stays one argument.
    const std::wstring command = L"\"" + std::wstring(folder, length) + L"\\torvex.exe\" \"%1\"";
    const struct {
        const wchar_t* key;
        std::wstring value;
    } rows[] = {
        {L".bml", L"bml_auto_file"},
        {L"bml_auto_file", L"BulletML with Description"},
        {L"bml_auto_file\\Shell\\open\\command", command},
    };
    for (const auto& row : rows) {
        if (!writeDefaultValue(row.key, row.value)) {
            notify(L"なんか失敗しました。");
            return 1;
        }
    }
    notify(L"たぶんうまくいきました。");
    return 0;
}
