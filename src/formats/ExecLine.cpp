#include "formats/ExecLine.h"

#include "formats/DesktopEntry.h"

namespace platform {

namespace {

struct Word {
    std::string text;
    // The word was a bare field code ("%i"): expanded as a whole, or dropped.
    std::optional<char> soleCode;
};

// Splits at unquoted blanks and undoes the quoting; "%x" pairs stay in the text for the
// expansion. A word that is one bare field code is marked as such.
std::optional<std::vector<Word>> splitWords(const std::string& exec) {
    std::vector<Word> words;
    Word current;
    bool inWord = false, quoted = false, wasQuoted = false;
    const auto finish = [&] {
        if (inWord) {
            const std::string& t = current.text;
            if (!wasQuoted && t.size() == 2 && t[0] == '%' && t[1] != '%')
                current.soleCode = t[1];
            words.push_back(std::move(current));
        }
        current = Word{};
        inWord = quoted = wasQuoted = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\') {
                if (i + 1 == exec.size())
                    return std::nullopt;
                current.text.push_back(exec[++i]);
            } else {
                current.text.push_back(c);
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            finish();
            continue;
        }
        inWord = true;
        if (c == '"') {
            quoted = wasQuoted = true;
        } else {
            current.text.push_back(c);
        }
    }
    if (quoted)
        return std::nullopt;
    finish();
    return words;
}

// Codes inside a longer word: %c and %k expand in place, the rest vanish.
std::string expandInside(const std::string& text, const std::string& name,
                         const std::string& entryPath) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        const char code = text[++i];
        if (code == '%')
            out.push_back('%');
        else if (code == 'c')
            out += name;
        else if (code == 'k')
            out += entryPath;
    }
    return out;
}

} // namespace

std::optional<std::vector<std::string>> launchArguments(const DesktopEntry& entry,
                                                        const std::string& entryPath) {
    const auto exec = entry.string("Exec");
    if (!exec)
        return std::nullopt;
    auto words = splitWords(*exec);
    if (!words)
        return std::nullopt;
    const std::string name = entry.localeString("Name").value_or("");
    const std::string icon = entry.string("Icon").value_or("");
    std::vector<std::string> arguments;
    for (const Word& word : *words) {
        if (word.soleCode) {
            if (*word.soleCode == 'i' && !icon.empty()) {
                arguments.push_back("--icon");
                arguments.push_back(icon);
            } else if (*word.soleCode == 'c') {
                arguments.push_back(name);
            } else if (*word.soleCode == 'k') {
                arguments.push_back(entryPath);
            }
            continue;
        }
        arguments.push_back(expandInside(word.text, name, entryPath));
    }
    if (arguments.empty() || arguments.front().empty())
        return std::nullopt;
    return arguments;
}

} // namespace platform
