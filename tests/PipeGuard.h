#pragma once

// For tests of code that must never open a pipe: a call that would block in opening one for
// reading is released, so that such a regression fails instead of hanging the test run.

#include <QFile>
#include <QString>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Runs call on a thread of its own and tells whether it returned by itself. A call still running
// after a generous deadline is released by opening the pipe for writing (the reader then sees the
// end of the file at once).
inline bool returnsWithoutBlocking(const QString &pipe, const std::function<void()> &call,
                                   std::chrono::seconds deadline = std::chrono::seconds(10))
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&call, &done] {
        call();
        done.set_value();
    });
    bool blocked = false;
    while (finished.wait_for(deadline) != std::future_status::ready) {
        blocked = true;
        deadline = std::chrono::seconds(1);
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    worker.join();
    return !blocked;
}
