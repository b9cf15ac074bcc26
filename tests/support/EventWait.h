#pragma once

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <functional>

namespace testing_support {

// Runs the event loop until the condition holds or the time is up; whether it held.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(10);
    }
}

} // namespace testing_support
