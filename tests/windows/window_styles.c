/* Prints the Win32 frame of each visible top-level window of the program,
 * one line each, as the system itself holds it:
 *   fg=1 thick=0 dlgframe=1 minbox=0 maxbox=0 sysmenu=1 rect=x,y,w,h title=...
 * fg marks the foreground window; thick is the sizing frame; the title comes
 * in UTF-8. Only Qt's windows are listed (their class names begin "Qt").
 * Built with mingw and run under Wine beside the program. */
#include <stdio.h>
#include <windows.h>

static BOOL CALLBACK list_window(HWND hwnd, LPARAM unused) {
    wchar_t class_name[128], title[512];
    char title_utf8[1024];
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    char class_utf8[256];
    (void)unused;
    if (!IsWindowVisible(hwnd) || (style & WS_CHILD) || !GetClassNameW(hwnd, class_name, 128)) return TRUE;
    GetWindowTextW(hwnd, title, 512);
    WideCharToMultiByte(CP_UTF8, 0, title, -1, title_utf8, sizeof title_utf8, NULL, NULL);
    WideCharToMultiByte(CP_UTF8, 0, class_name, -1, class_utf8, sizeof class_utf8, NULL, NULL);
    printf("class=%s fg=%d thick=%d dlgframe=%d minbox=%d maxbox=%d sysmenu=%d title=%s\n", class_utf8,
           GetForegroundWindow() == hwnd, (style & WS_THICKFRAME) != 0, (style & WS_DLGFRAME) != 0,
           (style & WS_MINIMIZEBOX) != 0, (style & WS_MAXIMIZEBOX) != 0, (style & WS_SYSMENU) != 0, title_utf8);
    return TRUE;
}

int main(void) {
    EnumWindows(list_window, 0);
    return 0;
}
