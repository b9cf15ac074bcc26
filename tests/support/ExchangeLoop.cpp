#include "support/ExchangeLoop.h"

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <new>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

int exchangeNames(int folderFd, const char* a, const char* b) {
    return static_cast<int>(::syscall(SYS_renameat2, folderFd, a, folderFd, b, RENAME_EXCHANGE));
}

ExchangeLoop::ExchangeLoop(const std::vector<Step>& steps) : steps_(steps) {
    for (const Step& step : steps_)
        fds_.push_back(::open(step.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    void* shared = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return;
    passes_ = new (shared) std::atomic<long>(0);
    child_ = ::fork();
    if (child_ == 0) {
        for (;;) { // only system calls here: the parent may have threads
            for (std::size_t i = 0; i < steps_.size(); ++i)
                exchangeNames(fds_[i], steps_[i].name.c_str(), steps_[i].otherName.c_str());
            passes_->fetch_add(1, std::memory_order_relaxed);
        }
    }
    pause();
}

ExchangeLoop::~ExchangeLoop() {
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    for (int fd : fds_)
        if (fd >= 0)
            ::close(fd);
    if (passes_)
        ::munmap(passes_, sizeof(std::atomic<long>));
}

void ExchangeLoop::round(const std::function<void()>& operation) {
    if (!started()) {
        operation();
        return;
    }
    const long before = passes_->load();
    ::kill(child_, SIGCONT);
    while (passes_->load() < before + 2)
        ::sched_yield();
    operation();
    pause();
}

void ExchangeLoop::pause() {
    if (child_ <= 0)
        return;
    ::kill(child_, SIGSTOP);
    int status = 0;
    ::waitpid(child_, &status, WUNTRACED);
}

} // namespace testing_support
