// The window probe of the desktop driver (tools/vk_desktop.py), run under Wine in the program's
// prefix. It looks at the program from outside, as another program on the desktop can: it
// finds the window "TForm1", reads its controls (texts, enabled and visible states,
// rectangles), the list view's items and the adapter tree through their own messages (with
// buffers placed in the program's memory), the open message dialog with the places of its
// buttons, the service's registration and the status pipe. It reads commands from standard
// input and answers each with one JSON line:
//   found | window | tree | service | pipe | windows | quit
// While it runs, the prefix keeps an ordinary process, so Wine's service manager stays up.
#include <windows.h>
// after windows.h
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gui/shell/main_form_win32.h"
#include "gui/shell/message_dialog.h"
#include "json_text.h"

namespace {

// Passed to OpenServiceA; when the manager knows no service by this name, Service() reports
// "exists": false with the error code.
const char kServiceName[] = "Vorlanek RevEve Updater";
// Used only by Pipe() to test whether a server offers the pipe.
const char kPipeName[] = "\\\\.\\pipe\\vorlanekdyndnsupdater";

// GetWindowRect gives screen coordinates, so a 300 by 200 window at (10, 20) prints as "[10, 20,
// 310, 220]".
std::string Rect(const RECT& r) {
    char text[80];
    snprintf(text, sizeof(text), "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right, r.bottom);
    return text;
}

// WM_GETTEXT goes through SendMessageTimeoutA so a hung program holds the probe up for at most 3
// s. The zeroed buffer makes a failed or timed-out call return an empty string, and longer texts
// are cut to 1023 characters.
std::string WindowText(HWND hwnd) {
    char text[1024] = {};
    DWORD_PTR got = 0;
    SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 3000, &got);
    return text;
}

// The zeroed buffer gives an empty name when GetClassNameA fails, which then matches no class.
std::string ClassName(HWND hwnd) {
    char name[128] = {};
    GetClassNameA(hwnd, name, sizeof(name));
    return name;
}

// found stays nullptr when no window matches.
struct Search {
    const char* className;
    HWND found;
};

// Hidden windows of the class are skipped; returning FALSE stops the enumeration at the first
// visible match.
BOOL CALLBACK MatchVisible(HWND hwnd, LPARAM p) {
    Search& s = *reinterpret_cast<Search*>(p);
    if (IsWindowVisible(hwnd) && ClassName(hwnd) == s.className) {
        s.found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Returns the first visible top-level window of the class in the order EnumWindows visits them, or
// nullptr.
HWND FindVisible(const char* className) {
    Search search = {className, nullptr};
    EnumWindows(&MatchVisible, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Memory in the program's own process, for the messages whose parameters are pointers.
class RemoteBuffer {
  public:
    // Opens the window's owning process with memory rights and commits size bytes there. If either
    // step fails, base_ stays null and ok() is false, so callers check ok() before any other use.
    RemoteBuffer(HWND window, SIZE_T size) : size_(size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        process_ =
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_ != nullptr) {
            base_ = static_cast<char*>(
                VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
        }
    }
    // Frees the remote memory before closing the process handle it needs.
    ~RemoteBuffer() {
        if (base_ != nullptr) VirtualFreeEx(process_, base_, 0, MEM_RELEASE);
        if (process_ != nullptr) CloseHandle(process_);
    }
    bool ok() const { return base_ != nullptr; }
    // The address is valid only inside the program's process; it is passed in messages or to Read,
    // never dereferenced here.
    char* at(SIZE_T offset) const { return base_ + offset; }
    // Checks the range against the allocated size, and a partial write counts as failure.
    bool Write(SIZE_T offset, const void* data, SIZE_T size) {
        SIZE_T done = 0;
        return offset + size <= size_ &&
               WriteProcessMemory(process_, base_ + offset, data, size, &done) && done == size;
    }
    // Unlike Write, this has no range check, so it also reads other addresses of the program, such
    // as a tree node's attached value.
    bool Read(const void* remote, void* out, SIZE_T size) {
        SIZE_T done = 0;
        return ReadProcessMemory(process_, remote, out, size, &done) && done == size;
    }

  private:
    HANDLE process_ = nullptr;
    char* base_ = nullptr;
    SIZE_T size_;
};

// Each message's structure goes at offset 0 of the remote buffer and the text it fills at offset
// 512, up to 512 bytes.
const SIZE_T kTextOffset = 512;
const SIZE_T kTextSize = 512;

// The zero byte written at the text area makes a failed or timed-out call read back an empty text.
// The item index travels in wParam, which is why iItem is left unset. Only 511 bytes are read, so
// the last local byte keeps the text terminated.
std::string ListItemText(HWND list, RemoteBuffer& remote, int index, int column) {
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = remote.at(kTextOffset);
    item.cchTextMax = kTextSize;
    char text[kTextSize] = {};
    if (!remote.Write(0, &item, sizeof(item)) || !remote.Write(kTextOffset, text, 1)) return "";
    DWORD_PTR got = 0;
    SendMessageTimeoutA(list, LVM_GETITEMTEXTA, index, reinterpret_cast<LPARAM>(remote.at(0)),
                        SMTO_ABORTIFHUNG, 3000, &got);
    remote.Read(remote.at(kTextOffset), text, sizeof(text) - 1);
    return text;
}

// iImage is preset to -1 in the remote copy, so a call that fails or times out reads -1 back; a
// failed write also returns -1.
int ListItemImage(HWND list, RemoteBuffer& remote, int index) {
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = index;
    item.iImage = -1;
    if (!remote.Write(0, &item, sizeof(item))) return -1;
    DWORD_PTR got = 0;
    SendMessageTimeoutA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote.at(0)),
                        SMTO_ABORTIFHUNG, 3000, &got);
    remote.Read(remote.at(0), &item, sizeof(item));
    return item.iImage;
}

// One remote buffer is reused for every item. A timed-out count stays 0 and gives "[]", and "null"
// means the program's memory could not be reached. Columns 0, 1 and 2 become caption, status and
// key.
std::string ListItems(HWND list) {
    std::string out = "[";
    RemoteBuffer remote(list, 4096);
    if (!remote.ok()) return "null";
    DWORD_PTR count = 0;
    SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 3000, &count);
    for (int i = 0; i < static_cast<int>(count); ++i) {
        if (i > 0) out += ", ";
        char image[16];
        snprintf(image, sizeof(image), "%d", ListItemImage(list, remote, i));
        out += "{\"caption\": " + JsonText(ListItemText(list, remote, i, 0)) +
               ", \"status\": " + JsonText(ListItemText(list, remote, i, 1)) +
               ", \"key\": " + JsonText(ListItemText(list, remote, i, 2)) +
               ", \"image\": " + image + "}";
    }
    return out + "]";
}

// json holds the object's members without the braces, which Window() adds. list and tree are set
// from the control ids met during the walk.
struct Children {
    std::string json;
    HWND list = nullptr, tree = nullptr;
};

// EnumChildWindows visits every descendant, not only direct children. Controls are keyed by id, so
// two controls sharing an id give a duplicate key. It always returns TRUE so every control is
// listed.
BOOL CALLBACK AddChild(HWND hwnd, LPARAM p) {
    Children& c = *reinterpret_cast<Children*>(p);
    const int id = GetDlgCtrlID(hwnd);
    if (id == kIdListView1) c.list = hwnd;
    if (id == kIdTreeView1) c.tree = hwnd;
    RECT r;
    GetWindowRect(hwnd, &r);
    char head[48];
    snprintf(head, sizeof(head), "%s\"%d\": {", c.json.empty() ? "" : ", ", id);
    c.json += head;
    c.json += "\"class\": " + JsonText(ClassName(hwnd)) +
              ", \"text\": " + JsonText(WindowText(hwnd)) +
              ", \"enabled\": " + (IsWindowEnabled(hwnd) ? "true" : "false") +
              ", \"visible\": " + (IsWindowVisible(hwnd) ? "true" : "false") +
              ", \"rect\": " + Rect(r) + "}";
    return TRUE;
}

// DialogAreasFor works relative to the dialog's size, and centre adds the dialog's screen origin.
// For a dialog whose left edge is at 100, a yes area from 10 to 90 gives x = 100 + 50 = 150.
std::string DialogJson() {
    HWND dialog = FindVisible("TDialogForm");
    if (dialog == nullptr) return "null";
    RECT r;
    GetWindowRect(dialog, &r);
    // Where the user clicks: the dialog's own areas, in screen coordinates.
    const DialogAreas a = DialogAreasFor(r.right - r.left, r.bottom - r.top);
    auto centre = [&](const DialogRect& d) {
        char text[48];
        snprintf(text, sizeof(text), "[%ld, %ld]", r.left + (d.left + d.right) / 2,
                 r.top + (d.top + d.bottom) / 2);
        return std::string(text);
    };
    char handle[32];
    // The handle is printed as a plain decimal number.
    snprintf(handle, sizeof(handle), "%lu",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(dialog)));
    return "{\"handle\": " + std::string(handle) + ", \"text\": " + JsonText(WindowText(dialog)) +
           ", \"rect\": " + Rect(r) + ", \"yes\": " + centre(a.yes) + ", \"no\": " + centre(a.no) +
           ", \"close\": " + centre(a.close) + "}";
}

// Without the form, the dialog is still reported, since a message dialog can be open on its own.
void Window() {
    HWND form = FindWindowA(kFormClass, nullptr);
    if (form == nullptr) {
        printf("{\"found\": false, \"dialog\": %s}\n", DialogJson().c_str());
        return;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(form, &pid);
    RECT r;
    GetWindowRect(form, &r);
    Children children;
    EnumChildWindows(form, &AddChild, reinterpret_cast<LPARAM>(&children));
    // The temporaries from ListItems and DialogJson live until printf returns, so their c_str()
    // pointers stay valid.
    printf(
        "{\"found\": true, \"pid\": %lu, \"visible\": %s, \"text\": %s, \"rect\": %s, "
        "\"controls\": {%s}, \"items\": %s, \"dialog\": %s}\n",
        pid, IsWindowVisible(form) ? "true" : "false", JsonText(WindowText(form)).c_str(),
        Rect(r).c_str(), children.json.c_str(),
        children.list != nullptr ? ListItems(children.list).c_str() : "null", DialogJson().c_str());
}

// The adapter tree, depth first: text, depth, the attached value (read from the program's
// memory; null when none) and whether the node is selected.
void AddNodes(HWND tree, RemoteBuffer& remote, HTREEITEM item, int depth, std::string& out) {
    // Walks the siblings in a loop and recurses into the children, giving depth-first order with
    // each parent before its children.
    for (; item != nullptr;) {
        TVITEMA tv = {};
        // stateMask limits the state read back to the selected bit.
        tv.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
        tv.hItem = item;
        tv.stateMask = TVIS_SELECTED;
        tv.pszText = remote.at(kTextOffset);
        tv.cchTextMax = kTextSize;
        char text[kTextSize] = {};
        remote.Write(0, &tv, sizeof(tv));
        // A zero byte in the text area makes a failed call read back an empty text.
        remote.Write(kTextOffset, text, 1);
        DWORD_PTR got = 0;
        SendMessageTimeoutA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote.at(0)),
                            SMTO_ABORTIFHUNG, 3000, &got);
        remote.Read(remote.at(0), &tv, sizeof(tv));
        remote.Read(remote.at(kTextOffset), text, sizeof(text) - 1);
        char value[16] = "null";
        int32_t attached = 0;
        // A nonzero lParam is read as a pointer to a 32-bit value in the program's memory; if that
        // read fails the value stays null.
        if (tv.lParam != 0 &&
            remote.Read(reinterpret_cast<const void*>(tv.lParam), &attached, sizeof(attached))) {
            snprintf(value, sizeof(value), "%d", static_cast<int>(attached));
        }
        char head[96];
        // out holds only "[" until the first node, so a size above 1 means a separator is needed.
        snprintf(head, sizeof(head), "%s{\"depth\": %d, \"value\": %s, \"selected\": %s, ",
                 out.size() > 1 ? ", " : "", depth, value,
                 (tv.state & TVIS_SELECTED) != 0 ? "true" : "false");
        out += head;
        out += "\"text\": " + JsonText(text) + "}";
        DWORD_PTR child = 0;
        SendMessageTimeoutA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item),
                            SMTO_ABORTIFHUNG, 3000, &child);
        // A node without children gives a null handle, and the recursive call then adds nothing.
        AddNodes(tree, remote, reinterpret_cast<HTREEITEM>(child), depth + 1, out);
        DWORD_PTR next = 0;
        SendMessageTimeoutA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item),
                            SMTO_ABORTIFHUNG, 3000, &next);
        item = reinterpret_cast<HTREEITEM>(next);
    }
}

// Prints "nodes": null when the form or its tree is missing, and [] when the program's memory is
// out of reach or the tree has no root.
void Tree() {
    HWND form = FindWindowA(kFormClass, nullptr);
    HWND tree = form != nullptr ? GetDlgItem(form, kIdTreeView1) : nullptr;
    if (tree == nullptr) {
        printf("{\"nodes\": null}\n");
        return;
    }
    RemoteBuffer remote(tree, 4096);
    std::string out = "[";
    if (remote.ok()) {
        DWORD_PTR root = 0;
        SendMessageTimeoutA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0, SMTO_ABORTIFHUNG, 3000, &root);
        AddNodes(tree, remote, reinterpret_cast<HTREEITEM>(root), 0, out);
    }
    printf("{\"nodes\": %s}\n", (out + "]").c_str());
}

// The service's registration as the service manager holds it.
void Service() {
    // Connect rights are enough to open a service for querying.
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr) {
        printf("{\"manager\": false, \"error\": %lu}\n", GetLastError());
        return;
    }
    SC_HANDLE service =
        OpenServiceA(manager, kServiceName, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS);
    if (service == nullptr) {
        printf("{\"manager\": true, \"exists\": false, \"error\": %lu}\n", GetLastError());
        CloseServiceHandle(manager);
        return;
    }
    // If the configuration needs more than 8192 bytes, the query fails and its fields print as 0
    // or empty; needed is not used to retry.
    std::vector<char> config(8192), description(8192);
    DWORD needed = 0;
    auto* c = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(config.data());
    const bool haveConfig = QueryServiceConfigA(service, c, config.size(), &needed) != 0;
    auto* d = reinterpret_cast<SERVICE_DESCRIPTIONA*>(description.data());
    const bool haveDescription =
        QueryServiceConfig2A(service, SERVICE_CONFIG_DESCRIPTION, reinterpret_cast<BYTE*>(d),
                             description.size(), &needed) != 0;
    SERVICE_STATUS status = {};
    // status starts zeroed, so a failed query prints state 0.
    QueryServiceStatus(service, &status);
    printf(
        "{\"manager\": true, \"exists\": true, \"type\": %lu, \"start\": %lu, \"error_control\": "
        "%lu, \"path\": %s, \"display\": %s, \"account\": %s, \"description\": %s, "
        "\"state\": %lu}\n",
        haveConfig ? c->dwServiceType : 0, haveConfig ? c->dwStartType : 0,
        haveConfig ? c->dwErrorControl : 0,
        JsonText(haveConfig && c->lpBinaryPathName ? c->lpBinaryPathName : "").c_str(),
        JsonText(haveConfig && c->lpDisplayName ? c->lpDisplayName : "").c_str(),
        JsonText(haveConfig && c->lpServiceStartName ? c->lpServiceStartName : "").c_str(),
        JsonText(haveDescription && d->lpDescription ? d->lpDescription : "").c_str(),
        status.dwCurrentState);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

// Whether a server offers the status pipe; the wait does not connect to it.
void Pipe() {
    // Waits at most 1 ms. If every instance is busy the wait fails with an error other than
    // ERROR_FILE_NOT_FOUND, and the pipe still counts as existing.
    const BOOL free = WaitNamedPipeA(kPipeName, 1);
    const DWORD error = free ? 0 : GetLastError();
    printf("{\"exists\": %s, \"error\": %lu}\n",
           free || error != ERROR_FILE_NOT_FOUND ? "true" : "false", error);
}

// Shared by the top-level list and the tray list. p points to a string that starts as "[", which
// the separator check relies on.
BOOL CALLBACK AddTopLevel(HWND hwnd, LPARAM p) {
    std::string& out = *reinterpret_cast<std::string*>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    RECT r;
    GetWindowRect(hwnd, &r);
    char head[64];
    snprintf(head, sizeof(head), "%s{\"pid\": %lu, ", out.size() > 1 ? ", " : "", pid);
    out += head;
    out += "\"class\": " + JsonText(ClassName(hwnd)) + ", \"text\": " + JsonText(WindowText(hwnd)) +
           ", \"visible\": " + (IsWindowVisible(hwnd) ? "true" : "false") +
           ", \"rect\": " + Rect(r) + "}";
    return TRUE;
}

// Only the two tray window classes are opened up, and their children are added to the tray list.
BOOL CALLBACK AddTrayWindow(HWND hwnd, LPARAM p) {
    const std::string name = ClassName(hwnd);
    if (name == "Shell_TrayWnd" || name == "__winex11_standalone_tray") {
        EnumChildWindows(hwnd, &AddTopLevel, p);
    }
    return TRUE;
}

// Every top-level window, and the windows of the notification area's icons (Wine shows them
// as children of its tray window).
void Windows() {
    std::string out = "[";
    EnumWindows(&AddTopLevel, reinterpret_cast<LPARAM>(&out));
    std::string tray = "[";
    EnumWindows(&AddTrayWindow, reinterpret_cast<LPARAM>(&tray));
    printf("{\"windows\": %s, \"tray\": %s}\n", (out + "]").c_str(), (tray + "]").c_str());
}

}  // namespace

// Prints ready first, so the driver knows the probe is up before sending commands.
int main() {
    char line[256];
    printf("{\"ready\": true}\n");
    fflush(stdout);
    while (fgets(line, sizeof(line), stdin) != nullptr) {
        // Strips CR and LF, so commands sent with Windows line endings still match. Lines over 255
        // characters arrive in pieces and match no command.
        line[strcspn(line, "\r\n")] = '\0';
        const std::string command = line;
        if (command == "found") {
            printf("{\"found\": %s}\n", FindWindowA(kFormClass, nullptr) ? "true" : "false");
        } else if (command == "window") {
            Window();
        } else if (command == "tree") {
            Tree();
        } else if (command == "service") {
            Service();
        } else if (command == "pipe") {
            Pipe();
        } else if (command == "windows") {
            Windows();
        } else if (command == "quit") {
            break;
        } else {
            printf("{\"error\": \"unknown command\"}\n");
        }
        // Each answer is flushed at once, so the driver reading line by line gets it without
        // waiting. End of input or "quit" ends the loop.
        fflush(stdout);
    }
    return 0;
}
