#pragma once

#include <optional>
#include <string>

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
};
