// A small X client that watches programs from the outside, for the benchmarks and the load test.
//
//   lapsmith_xprobe damage WINDOW SECONDS
//       Counts the redraws of WINDOW (decimal or 0x hex id) for SECONDS (0: until the window goes
//       or SIGTERM/SIGINT arrives), as the X server sees them: DamageNotify events, those less
//       than 3 ms apart taken as one redraw. Prints one line:
//         redraws N seconds S per_second R longest_gap_ms G ended 0|1
//       The longest gap includes the time from the start to the first redraw and from the last
//       one to the end, so a window that freezes shows it.
//
//   lapsmith_xprobe startup COMMAND [ARG...]
//       Starts COMMAND in a process group of its own and waits (up to 60 s) until the window
//       manager lists a new client window (_NET_CLIENT_LIST) that is mapped. Prints one line:
//         startup_ms T window 0xID pid P
//       and leaves the program running; the caller ends it (its process group is P). The
//       program's standard output goes to standard error.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

extern char **environ;

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int)
{
    stopRequested = 1;
}

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

template <typename T>
struct FreeDeleter
{
    void operator()(T *p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

int usage()
{
    std::fprintf(stderr, "usage: lapsmith_xprobe damage WINDOW SECONDS\n"
                         "       lapsmith_xprobe startup COMMAND [ARG...]\n");
    return 2;
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Waits up to timeoutMs for the next event; null on time-out, a stop signal or a lost connection.
xcb_generic_event_t *nextEvent(xcb_connection_t *c, double timeoutMs)
{
    if (xcb_generic_event_t *event = xcb_poll_for_event(c))
        return event;
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    const int waitMs = timeoutMs < 0 ? -1 : int(std::max(0.0, timeoutMs) + 0.999);
    if (poll(&fd, 1, waitMs) <= 0)
        return nullptr;
    return xcb_poll_for_event(c);
}

int countDamage(xcb_connection_t *c, xcb_window_t window, double seconds)
{
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 1;
    }
    Reply<xcb_damage_query_version_reply_t> version(xcb_damage_query_version_reply(
        c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    if (!version) {
        std::fprintf(stderr, "DAMAGE does not answer\n");
        return 1;
    }
    // Structure events tell when the window goes away.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (Reply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &mask)));
        error) {
        std::fprintf(stderr, "no window 0x%x\n", window);
        return 1;
    }
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // A new damage object reports the window's whole area at once; that is no redraw. The round
    // trip puts that report in the queue, where it is dropped.
    const uint8_t damageNotify = uint8_t(ext->first_event + XCB_DAMAGE_NOTIFY);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (xcb_generic_event_t *queued = xcb_poll_for_queued_event(c)) {
        const bool destroyed = (queued->response_type & 0x7f) == XCB_DESTROY_NOTIFY;
        std::free(queued);
        if (destroyed) {
            std::printf("redraws 0 seconds 0 per_second 0 longest_gap_ms 0 ended 1\n");
            return 0;
        }
    }
    constexpr double SameRedrawMs = 3.0;
    const double start = nowMs();
    const double end = seconds > 0 ? start + seconds * 1000.0 : -1;
    double last = start;
    double lastEvent = -1e9;
    double longestGap = 0;
    long redraws = 0;
    bool ended = false;
    while (!stopRequested && !ended) {
        const double left = end < 0 ? 200.0 : end - nowMs();
        if (end >= 0 && left <= 0)
            break;
        std::unique_ptr<xcb_generic_event_t, FreeDeleter<xcb_generic_event_t>> event(
            nextEvent(c, end < 0 ? 200.0 : left));
        if (!event) {
            if (xcb_connection_has_error(c))
                ended = true;
            continue;
        }
        const uint8_t type = event->response_type & 0x7f;
        if (type == damageNotify) {
            // Reports closer together than SameRedrawMs are one redraw; the longest gap is the
            // longest time without any report at all, so a window drawn without pause (reports
            // that never leave SameRedrawMs between them) shows no gap.
            const double t = nowMs();
            if (t - lastEvent >= SameRedrawMs)
                ++redraws;
            longestGap = std::max(longestGap, t - last);
            last = t;
            lastEvent = t;
        } else if (type == XCB_DESTROY_NOTIFY) {
            ended = true;
        }
    }
    const double finish = nowMs();
    longestGap = std::max(longestGap, finish - last);
    const double elapsed = (finish - start) / 1000.0;
    std::printf("redraws %ld seconds %.3f per_second %.1f longest_gap_ms %.1f ended %d\n", redraws, elapsed,
                elapsed > 0 ? double(redraws) / elapsed : 0.0, longestGap, ended ? 1 : 0);
    if (!ended)
        xcb_damage_destroy(c, damage);
    return 0;
}

std::vector<xcb_window_t> clientList(xcb_connection_t *c, xcb_window_t root, xcb_atom_t atom)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_WINDOW, 0, 65536), nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    return {ids, ids + xcb_get_property_value_length(reply.get()) / 4};
}

bool isViewable(xcb_connection_t *c, xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

int timeStartup(xcb_connection_t *c, xcb_window_t root, char **command)
{
    const xcb_atom_t clientListAtom = internAtom(c, "_NET_CLIENT_LIST");
    const uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    std::set<xcb_window_t> known;
    for (xcb_window_t w : clientList(c, root, clientListAtom))
        known.insert(w);
    xcb_flush(c);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    // The program's own output goes to standard error, so standard output carries only the figure.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t pid = 0;
    const double start = nowMs();
    const int rc = posix_spawnp(&pid, command[0], &actions, &attr, command, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", command[0], std::strerror(rc));
        return 1;
    }

    std::set<xcb_window_t> watched;
    const double deadline = start + 60000.0;
    // Looks at the client list, watches each new client for its MapNotify; true once one is mapped.
    auto lookAtClients = [&](xcb_window_t *found) {
        for (xcb_window_t w : clientList(c, root, clientListAtom)) {
            if (known.count(w) || watched.count(w))
                continue;
            watched.insert(w);
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
            if (isViewable(c, w)) {
                *found = w;
                return true;
            }
        }
        return false;
    };
    xcb_window_t window = XCB_WINDOW_NONE;
    bool done = lookAtClients(&window);
    while (!done && !stopRequested) {
        const double left = deadline - nowMs();
        if (left <= 0 || xcb_connection_has_error(c))
            break;
        std::unique_ptr<xcb_generic_event_t, FreeDeleter<xcb_generic_event_t>> event(nextEvent(c, left));
        if (!event)
            continue;
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto *e = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
            if (e->window == root && e->atom == clientListAtom)
                done = lookAtClients(&window);
        } else if (type == XCB_MAP_NOTIFY) {
            const auto *e = reinterpret_cast<const xcb_map_notify_event_t *>(event.get());
            if (watched.count(e->window)) {
                window = e->window;
                done = true;
            }
        }
    }
    const double elapsed = nowMs() - start;
    if (!done) {
        std::fprintf(stderr, "no window was mapped within 60 s; pid %d left running\n", int(pid));
        std::printf("startup_ms none window none pid %d\n", int(pid));
        return 1;
    }
    std::printf("startup_ms %.1f window 0x%x pid %d\n", elapsed, window, int(pid));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGCHLD, SIG_DFL);
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X server (DISPLAY)\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;

    int status = 2;
    const std::string mode = argv[1];
    if (mode == "damage" && argc == 4) {
        char *endp = nullptr;
        errno = 0;
        const unsigned long id = std::strtoul(argv[2], &endp, 0);
        const double seconds = std::strtod(argv[3], nullptr);
        if (errno || !endp || *endp || id == 0 || id > 0xffffffffUL || seconds < 0)
            status = usage();
        else
            status = countDamage(c, xcb_window_t(id), seconds);
    } else if (mode == "startup") {
        status = timeStartup(c, root, argv + 2);
    } else {
        status = usage();
    }
    std::fflush(stdout);
    xcb_disconnect(c);
    return status;
}
