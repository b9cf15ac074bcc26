#pragma once

#include <optional>
#include <string>

namespace platform {
class OpenFolder;
}

// Runs fixed command lines of the program through "/bin/sh". Stateless; reached through shared().
class DVShellUtility {
public:
    static DVShellUtility& shared();

    // Runs "/bin/sh" "-c" commandLine, in workingFolder when one is given, and returns what the
    // command wrote on standard output once it has closed it. No text when the output is not
    // UTF-8 or the command cannot be started (also when the working folder cannot be entered).
    // The command line must be a fixed text of the program, never built from outside input.
    std::optional<std::string>
    runShellCommand(const std::string& commandLine,
                    const std::optional<std::string>& workingFolder = std::nullopt) const;
    // The same, started in an open folder (entered through its descriptor, so no link on the way
    // to it is followed). `succeeded` tells whether the command ran and exited with status 0.
    std::optional<std::string> runShellCommand(const std::string& commandLine,
                                               const platform::OpenFolder& workingFolder,
                                               bool& succeeded) const;

private:
    std::optional<std::string> run(const std::string& commandLine, const std::string* folderPath,
                                   int folderDescriptor, bool* succeeded) const;
};
