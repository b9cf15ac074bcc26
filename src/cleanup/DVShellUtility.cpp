#include "cleanup/DVShellUtility.h"

#include "base/OpenFolder.h"
#include "base/SharedInstance.h"
#include "base/UnicodeText.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

class SpawnActions {
public:
    SpawnActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_)
            ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

} // namespace

DVShellUtility& DVShellUtility::shared() {
    return platform::SharedInstance<DVShellUtility>::get();
}

std::optional<std::string>
DVShellUtility::runShellCommand(const std::string& commandLine,
                                const std::optional<std::string>& workingFolder) const {
    // An empty working folder names no place: never fall back to wherever the program runs.
    if (workingFolder && workingFolder->empty())
        return std::nullopt;
    return run(commandLine, workingFolder ? &*workingFolder : nullptr, -1, nullptr);
}

std::optional<std::string>
DVShellUtility::runShellCommand(const std::string& commandLine,
                                const platform::OpenFolder& workingFolder, bool& succeeded) const {
    succeeded = false;
    if (!workingFolder.isOpen())
        return std::nullopt;
    return run(commandLine, nullptr, workingFolder.descriptor(), &succeeded);
}

std::optional<std::string> DVShellUtility::run(const std::string& commandLine,
                                               const std::string* folderPath, int folderDescriptor,
                                               bool* succeeded) const {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;

    SpawnActions actions;
    bool prepared = actions.ok() && ::posix_spawn_file_actions_adddup2(actions.get(), pipeFds[1],
                                                                       STDOUT_FILENO) == 0;
    if (prepared && folderPath)
        prepared = ::posix_spawn_file_actions_addchdir_np(actions.get(), folderPath->c_str()) == 0;
    // The child enters the folder before it runs anything; the descriptor closes at exec.
    if (prepared && folderDescriptor >= 0)
        prepared = ::posix_spawn_file_actions_addfchdir_np(actions.get(), folderDescriptor) == 0;

    pid_t child = -1;
    if (prepared) {
        std::string shell = "/bin/sh";
        std::string flag = "-c";
        std::string line = commandLine;
        char* argv[] = {shell.data(), flag.data(), line.data(), nullptr};
        if (::posix_spawn(&child, "/bin/sh", actions.get(), nullptr, argv, environ) != 0)
            child = -1;
    }
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }

    std::string output;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got > 0)
            output.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);

    // The child must not linger as a zombie; its status matters only to callers that ask.
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (succeeded)
        *succeeded = waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;

    if (!platform::isWellFormedUtf8(output))
        return std::nullopt;
    return output;
}
