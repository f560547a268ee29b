// Times a lap taken from outside until it is on screen: runs COMMAND and waits until the X server
// reports a redraw of WINDOW that reaches below Y (the lap list, under the time panel), which the
// running stopwatch's digits above never do. Prints one line:
//   on_screen_ms T command_ms C
// T: from the start of COMMAND to that redraw; C: until COMMAND ended. Gives up after 5 s
// (on_screen_ms -1).
//   lapsmith_lapprobe WINDOW Y COMMAND [ARG...]

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: lapsmith_lapprobe WINDOW Y COMMAND [ARG...]\n");
        return 2;
    }
    const auto window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const int below = std::atoi(argv[2]);
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "lapsmith_lapprobe: no X display\n");
        return 1;
    }
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present) {
        std::fprintf(stderr, "lapsmith_lapprobe: the X server has no DAMAGE extension\n");
        return 1;
    }
    std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(c);
    // What was drawn before the command does not count.
    const double settle = nowMs() + 30;
    while (nowMs() < settle) {
        if (xcb_generic_event_t *e = xcb_poll_for_event(c))
            std::free(e);
        else
            usleep(1000);
    }
    pid_t child = 0;
    const double t0 = nowMs();
    if (posix_spawnp(&child, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
        std::fprintf(stderr, "lapsmith_lapprobe: cannot start %s\n", argv[3]);
        return 1;
    }
    double onScreen = -1;
    double ended = -1;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (nowMs() - t0 < 5000 && (onScreen < 0 || ended < 0)) {
        if (ended < 0) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                ended = nowMs() - t0;
        }
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == ext->first_event + XCB_DAMAGE_NOTIFY && onScreen < 0) {
                const auto *d = reinterpret_cast<const xcb_damage_notify_event_t *>(e);
                if (d->area.y + d->area.height > below)
                    onScreen = nowMs() - t0;
            }
            std::free(e);
        }
        poll(&fd, 1, 1);
    }
    if (ended < 0) {
        int status = 0;
        waitpid(child, &status, 0);
        ended = nowMs() - t0;
    }
    std::printf("on_screen_ms %.1f command_ms %.1f\n", onScreen, ended);
    xcb_damage_destroy(c, damage);
    xcb_disconnect(c);
    return onScreen < 0 ? 1 : 0;
}
