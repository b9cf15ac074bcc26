#pragma once

// A helper process must not outlive the test that started it, whatever way that test ends.

#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace testing_support {

// Has the kernel kill this process when the process `parent` ends, and ends it at once when that
// already happened. Only async-signal-safe calls: usable between fork and exec.
inline void endWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(126);
}

// The same, for a program that starts as the child of the process it serves.
inline void endWithParent() {
    endWithParent(getppid());
}

} // namespace testing_support
