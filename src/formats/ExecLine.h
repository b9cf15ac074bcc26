#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DesktopEntry;

// One word of an Exec line, as the launcher hands it to the program once the codes are
// expanded.
struct ExecWord {
    // A field code ("%U" gives 'U') and where it stood in the literal text.
    struct FieldCode {
        std::size_t at = 0;
        char code = 0;

        bool operator==(const FieldCode&) const = default;
    };

    // The literal text, quoting undone ("%%" reads as "%"), the field codes left out.
    std::string text;
    std::vector<FieldCode> fieldCodes;
    // Some of the word stood in double quotes ("" is a word of its own: the empty argument).
    bool quoted = false;
    // A character the format reserves for quoted text (space aside: "'", "\\", ">", "<", "~",
    // "|", "&", ";", "$", "*", "?", "#", "(", ")" or "`") stood outside quotes.
    bool unquotedReserved = false;

    // The code of a word that is one field code and nothing else ("%U"; not "x%U" nor "\"%U\"").
    std::optional<char> soleFieldCode() const;
    // Whether the word is made of field codes only, unquoted: it stands for what they expand to.
    bool isOnlyFieldCodes() const;

    bool operator==(const ExecWord&) const = default;
};

// Splits an Exec value (the entry's own escapes already undone) into words: blanks outside
// quotes separate them; inside double quotes a backslash takes the next character as it is;
// "%%" is a "%" and "%x" a field code, in quotes too. The codes are the format's: f F u U i c k,
// and the deprecated d D n N v m. Absent when a quote is left open, a backslash ends a quoted
// word, or a "%" is followed by anything else: such a line is not run.
std::optional<std::vector<ExecWord>> tokenizeExecLine(std::string_view exec);

// The words with their field codes removed; a word made of codes alone is dropped.
std::optional<std::vector<std::string>> splitExecLine(const std::string& exec);

// The command an application entry starts when opened without files: its Exec split into
// arguments, with the field codes expanded ("%i" alone gives "--icon" and the Icon, "%c" the
// localised Name, "%k" the entry's path; the file and URL codes and the deprecated ones give
// nothing, and a word they alone make is dropped). Absent when there is no Exec, its quoting is
// broken or it names no program.
std::optional<std::vector<std::string>> launchArguments(const DesktopEntry& entry,
                                                        const std::string& entryPath);

} // namespace platform
