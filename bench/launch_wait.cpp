// launch_wait: starts a program and reports how long it took until its first top-level window was
// mapped, and its peak resident memory a moment later.
//   launch_wait <settle ms> <program> [args...]
// prints "<milliseconds from exec to map> <VmHWM kB>" and ends the program.
// It listens for MapNotify on the root window before the fork, so nothing is polled: the time is
// the one the X server reports the mapping at, seen by this client at once. Without a window
// manager (a bare Xvfb) every top-level window is a child of the root window.

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

long peakRssKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: launch_wait <settle ms> <program> [args...]\n");
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    // The server of a fresh xvfb-run may take a moment to accept connections.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    for (int tries = 0; xcb_connection_has_error(connection) && tries < 40; ++tries) {
        xcb_disconnect(connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        connection = xcb_connect(nullptr, nullptr);
    }
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "launch_wait: no X display\n");
        return 2;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    // A round trip, so the server applies the mask before the program can map anything.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("launch_wait: exec");
        _exit(127);
    }

    double ms = -1;
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        free(event);
        if (mapped) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        int status;
        if (waitpid(child, &status, WNOHANG) == child)
            break;
    }
    if (ms < 0) {
        std::fprintf(stderr, "launch_wait: no window was mapped\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long rss = peakRssKb(child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    xcb_disconnect(connection);
    std::printf("%.2f %ld\n", ms, rss);
    return 0;
}
