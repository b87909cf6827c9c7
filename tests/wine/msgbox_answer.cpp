// msgbox_answer SECONDS: waits for a message box of any program, prints its
// title and its text (UTF-8, one line each) and presses its OK button. Lets a
// test read what a program told the player, the way the player saw it.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size > 0 ? size - 1 : 0, '\0');
    if (size > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, &bytes[0], size, nullptr, nullptr);
    return bytes;
}

BOOL CALLBACK printStatic(HWND child, LPARAM) {
    wchar_t name[64];
    wchar_t text[1024];
    GetClassNameW(child, name, 64);
    if (_wcsicmp(name, L"Static") == 0 && GetWindowTextW(child, text, 1024) > 0)
        std::printf("%s\n", utf8(text).c_str());
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int seconds = argc > 1 ? _wtoi(argv[1]) : 20;
    for (int tries = 0; tries < seconds * 20; ++tries) {
        HWND box = FindWindowW(L"#32770", nullptr);
        if (box != nullptr && IsWindowVisible(box)) {
            wchar_t title[256];
            GetWindowTextW(box, title, 256);
            std::printf("%s\n", utf8(title).c_str());
            EnumChildWindows(box, printStatic, 0);
            std::fflush(stdout);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return 0;
        }
        Sleep(50);
    }
    std::fprintf(stderr, "no message box within %d seconds\n", seconds);
    return 1;
}
