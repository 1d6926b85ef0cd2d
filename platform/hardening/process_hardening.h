#pragma once
// Called first thing in main() by both programs, before any file, connection
// or secret exists.

namespace orvelin::platform {

// POSIX: descriptors 0, 1 and 2, when closed, are opened on /dev/null, so the
// first file or connection opened later never becomes standard error; the
// core file size limit is set to 0 and the process is made non-dumpable,
// which also shuts /proc/PID/mem, /proc/PID/environ and ptrace to other
// processes of the same user (root keeps them).
// Windows: no error report box or Windows Error Reporting dump on a crash,
// and a process object that other processes of the user may not open for
// reading or writing its memory.
void hardenProcess();

}  // namespace orvelin::platform
