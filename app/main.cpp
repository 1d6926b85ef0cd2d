// Program entry: one copy per logon session, the three windows in their fixed
// order, the session code dialog first in front, then the message loop.
#include "display_check.h"
#include "startup.h"

#include "FormLook.h"
#include "platform/guard/instance_guard.h"
#include "platform/hardening/process_hardening.h"
#include "platform/hardening/terminal_text.h"
#include "platform/ui/application.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace {

using orvelin::app::Forms;

// A failure while the windows are created or the dialog is first shown is
// reported, and the program then ends.
bool startForms(Forms& forms) {
    bool started = false;
    orvelin::platform::runHandler([&] {
        orvelin::app::createForms(forms);
        orvelin::app::showSessionCodeDialog();
        started = true;
    });
    return started;
}

void runForms() {
    Forms forms;
    if (startForms(forms)) orvelin::platform::Application::exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything else: the standard descriptors (the X connection must
    // never become standard error), core files, and other processes' access
    // to our memory, ahead of the code.
    orvelin::platform::hardenProcess();
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);  // past the file size limit a save fails with an error instead of killing us
#endif
    // Checked first: without a display nothing below could run, and the
    // toolkit would abort rather than say so.
    const std::string displayProblem = orvelin::app::displayProblem(argc, argv);
    if (!displayProblem.empty()) {
        std::fputs(orvelin::platform::withControlsEscaped(displayProblem).c_str(), stderr);
        return 1;
    }
    orvelin::platform::InstanceGuard guard(orvelin::platform::sessionGuardPlace());
    if (guard.state() == orvelin::platform::InstanceGuard::State::AlreadyRunning) return 0;
    {
        orvelin::platform::Application application(argc, argv);
        orvelin::platform::Application::setWindowIcon(orvelin::forms::applicationIcon());
        runForms();
    }
    guard.release();
    return 0;
}
