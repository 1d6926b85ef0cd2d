#include "platform/hardening/process_hardening.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace orvelin::platform {
namespace {

// No "program has stopped working" box, no box for a missing disk, and no
// Windows Error Reporting, which could keep a dump of our memory.
void noCrashReports() {
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

// A crash ends the process at once instead of reaching the error reporting
// that would otherwise write a dump of it.
LONG WINAPI endWithoutReport(EXCEPTION_POINTERS* exception) {
    TerminateProcess(GetCurrentProcess(), exception ? exception->ExceptionRecord->ExceptionCode : 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// The user's SID as text, from the process token.
std::wstring userSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    std::wstring result;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        LPWSTR text = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
            result = text;
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return result;
}

// By default every process of the user may open ours with full rights, read
// its memory and inject into it. Here the user (and the owner, whose implied
// right to change the list is taken away) may only wait for it, ask about it
// and end it; SYSTEM keeps what it has, as root does on Linux.
void shutMemoryToOtherProcesses() {
    const std::wstring user = userSid();
    if (user.empty()) return;
    constexpr const wchar_t* kLimited = L"0x101001";  // SYNCHRONIZE | QUERY_LIMITED_INFORMATION | TERMINATE
    const std::wstring sddl = std::wstring(L"D:P(A;;") + kLimited + L";;;" + user + L")(A;;" + kLimited +
                              L";;;OW)(A;;GA;;;SY)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present) {
        SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                        nullptr);
    }
    LocalFree(descriptor);
}

}  // namespace

void hardenProcess() {
    noCrashReports();
    SetUnhandledExceptionFilter(endWithoutReport);
    shutMemoryToOtherProcesses();
}

}  // namespace orvelin::platform
