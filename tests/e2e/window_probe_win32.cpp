// Looks at the configuration program's windows from outside, for the end-to-end test that
// drives them with real X11 input:
//   window_probe find CLASS   "left top width height" and, on a second line, the window text of
//                             the first visible top-level window of that class; exit 1 if none
//   window_probe text CLASS ID  the text of that window's child with the identifier
//   window_probe enabled CLASS ID  1 or 0
//   window_probe exists CLASS     exit 0 while a window of that class exists, shown or not
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Search {
    const char* className;
    HWND found;
};

BOOL CALLBACK Match(HWND hwnd, LPARAM p) {
    Search& s = *reinterpret_cast<Search*>(p);
    char name[64];
    GetClassNameA(hwnd, name, sizeof(name));
    if (lstrcmpiA(name, s.className) == 0 && IsWindowVisible(hwnd)) {
        s.found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND Find(const char* className) {
    Search search = {className, nullptr};
    EnumWindows(&Match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    if (std::strcmp(argv[1], "exists") == 0) return FindWindowA(argv[2], nullptr) ? 0 : 1;
    HWND window = Find(argv[2]);
    if (window == nullptr) return 1;
    if (std::strcmp(argv[1], "find") == 0) {
        RECT r;
        GetWindowRect(window, &r);
        char text[1024] = {};
        GetWindowTextA(window, text, sizeof(text));
        std::printf("%ld %ld %ld %ld\n%s\n", r.left, r.top, r.right - r.left, r.bottom - r.top,
                    text);
        return 0;
    }
    if (argc < 4) return 2;
    HWND child = GetDlgItem(window, std::atoi(argv[3]));
    if (child == nullptr) return 1;
    if (std::strcmp(argv[1], "text") == 0) {
        char text[1024] = {};
        GetWindowTextA(child, text, sizeof(text));
        std::printf("%s\n", text);
        return 0;
    }
    if (std::strcmp(argv[1], "enabled") == 0) {
        std::printf("%d\n", IsWindowEnabled(child) ? 1 : 0);
        return 0;
    }
    return 2;
}
