// regkey_lock lock|unlock KEY: gives a key under HKEY_CLASSES_ROOT an empty
// access list (nobody may open it for writing), or an open one again. Lets a
// test see what setup does where the registry refuses it.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 || (std::wcscmp(argv[1], L"lock") != 0 && std::wcscmp(argv[1], L"unlock") != 0)) {
        std::fprintf(stderr, "usage: regkey_lock lock|unlock KEY\n");
        return 2;
    }
    const bool lock = std::wcscmp(argv[1], L"lock") == 0;
    HKEY key;
    LONG status = lock ? RegCreateKeyExW(HKEY_CLASSES_ROOT, argv[2], 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         WRITE_DAC, nullptr, &key, nullptr)
                       : RegOpenKeyExW(HKEY_CLASSES_ROOT, argv[2], 0, WRITE_DAC, &key);
    if (status != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot open the key: %ld\n", status);
        return 1;
    }
    SECURITY_DESCRIPTOR descriptor;
    ACL empty;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    // An empty list grants nothing; no list at all grants everything.
    SetSecurityDescriptorDacl(&descriptor, TRUE, lock ? &empty : nullptr, FALSE);
    status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot set the access list: %ld\n", status);
        return 1;
    }
    return 0;
}
