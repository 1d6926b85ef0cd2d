#include "display_check.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif
#if defined(ORVELIN_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace orvelin::app {

namespace {

#if defined(__linux__)

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool platformChosenOnCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    return false;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

#if defined(ORVELIN_HAVE_XCB)
// Held open until the program ends: an X server that has no other client
// (Xvfb started for this program alone) resets when its last client leaves,
// and the toolkit connecting during that reset would find no display.
struct HeldConnection {
    xcb_connection_t* connection = nullptr;
    ~HeldConnection() {
        if (connection) xcb_disconnect(connection);
    }
};
#endif

bool xServerAnswers(const std::string& display) {
#if defined(ORVELIN_HAVE_XCB)
    static HeldConnection held;
    // A server resetting as another client leaves refuses for a moment.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (held.connection) xcb_disconnect(held.connection);
        held.connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(held.connection) == 0) return true;
        usleep(100 * 1000);
    }
    return false;
#else
    (void)display;
    return true;  // nothing to ask with: let the toolkit try
#endif
}

// A Wayland compositor listens on a socket: the name as given when it is a
// path, else in the runtime folder.
bool compositorAnswers(const std::string& name) {
    const std::string path = name.front() == '/' ? name : variable("XDG_RUNTIME_DIR") + "/" + name;
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    const bool answers = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(socket);
    return answers;
}

const char* const kHowToStart = "; start it from a desktop session, or under a virtual display: xvfb-run -a orvelin\n";

#endif

}  // namespace

std::string displayProblem(int argc, char** argv) {
#if defined(__linux__)
    if (platformChosenOnCommandLine(argc, argv)) return {};
    const std::string platform = variable("QT_QPA_PLATFORM");
    const bool x11 = platform.empty() || startsWith(platform, "xcb");
    const bool wayland = platform.empty() || startsWith(platform, "wayland");
    if (!x11 && !wayland) return {};  // offscreen, vnc and the like need no display server

    const std::string display = x11 ? variable("DISPLAY") : std::string();
    const std::string compositor = wayland ? variable("WAYLAND_DISPLAY") : std::string();
    if (!display.empty() && xServerAnswers(display)) return {};
    if (!compositor.empty() && compositorAnswers(compositor)) {
        // The toolkit would try X11 first and abort without it: a Wayland
        // desktop with no X11 beside it is where the program runs natively.
        if (platform.empty()) ::setenv("QT_QPA_PLATFORM", "wayland", 1);
        return {};
    }

    if (!display.empty())
        return "orvelin: the display " + display + " does not answer (no X server runs there)" + kHowToStart;
    if (!compositor.empty())
        return "orvelin: the Wayland display " + compositor + " does not answer (no compositor runs there)" +
               kHowToStart;
    return std::string("orvelin: no display found (DISPLAY and WAYLAND_DISPLAY are not set)") + kHowToStart;
#else
    (void)argc;
    (void)argv;
    return {};
#endif
}

}  // namespace orvelin::app
