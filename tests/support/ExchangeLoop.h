#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// Exchanges two names in a folder atomically (renameat2 with RENAME_EXCHANGE); -1 on failure.
int exchangeNames(int folderFd, const char* a, const char* b);

// A child process that exchanges pairs of names in folders in a loop, atomically and without
// pause, for races against the code under test. The folders are opened when the loop is made,
// so a step keeps acting on the real folder whatever the swaps do to the paths; each pass runs
// every step once, in order. The child stays stopped but while round() runs an operation.
class ExchangeLoop {
public:
    struct Step {
        std::string folder, name, otherName;
    };

    explicit ExchangeLoop(const std::vector<Step>& steps);
    ~ExchangeLoop();
    ExchangeLoop(const ExchangeLoop&) = delete;
    ExchangeLoop& operator=(const ExchangeLoop&) = delete;

    // Whether the child runs; false when it could not be started.
    bool started() const { return child_ > 0; }
    // The folder of the given step, open for reading.
    int folderFd(std::size_t step) const { return fds_[step]; }

    // Lets the swapping loose, waits until it is under way (so that the two really overlap),
    // runs the operation and stops the swapping again.
    void round(const std::function<void()>& operation);

private:
    void pause();

    std::vector<Step> steps_;
    std::vector<int> fds_;
    int child_ = -1;
    std::atomic<long>* passes_ = nullptr;
};

} // namespace testing_support
