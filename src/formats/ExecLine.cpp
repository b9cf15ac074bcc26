#include "formats/ExecLine.h"

#include "formats/DesktopEntry.h"

#include <cstring>

namespace platform {

namespace {

bool isFieldCodeLetter(char c) {
    return c != 0 && std::strchr("fFuUickdDnNvm", c) != nullptr;
}

bool isReserved(char c) {
    return c != 0 && std::strchr("'\\><~|&;$*?#()`", c) != nullptr;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Builds one word; a word is there once anything of it was read, even an empty quote.
class WordBuilder {
public:
    void literal(char c) {
        started_ = true;
        word_.text.push_back(c);
    }
    void fieldCode(char code) {
        started_ = true;
        word_.fieldCodes.push_back({word_.text.size(), code});
    }
    void quote() {
        started_ = true;
        word_.quoted = true;
    }
    void reserved() { word_.unquotedReserved = true; }
    void finishInto(std::vector<ExecWord>& words) {
        if (started_)
            words.push_back(std::move(word_));
        word_ = ExecWord{};
        started_ = false;
    }

private:
    ExecWord word_;
    bool started_ = false;
};

} // namespace

std::optional<char> ExecWord::soleFieldCode() const {
    if (quoted || !text.empty() || fieldCodes.size() != 1)
        return std::nullopt;
    return fieldCodes.front().code;
}

bool ExecWord::isOnlyFieldCodes() const {
    return !quoted && text.empty() && !fieldCodes.empty();
}

std::optional<std::vector<ExecWord>> tokenizeExecLine(std::string_view exec) {
    std::vector<ExecWord> words;
    WordBuilder word;
    bool inQuotes = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == '%') {
            // A "%" that ends the line has nothing to name: it is kept as written.
            if (i + 1 == exec.size()) {
                word.literal('%');
                continue;
            }
            const char code = exec[++i];
            if (code == '%')
                word.literal('%');
            else if (isFieldCodeLetter(code))
                word.fieldCode(code);
            else
                return std::nullopt;
            continue;
        }
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else if (c == '\\') {
                if (i + 1 == exec.size())
                    return std::nullopt;
                word.literal(exec[++i]);
            } else {
                word.literal(c);
            }
            continue;
        }
        if (isBlank(c)) {
            word.finishInto(words);
        } else if (c == '"') {
            inQuotes = true;
            word.quote();
        } else {
            if (isReserved(c))
                word.reserved();
            word.literal(c);
        }
    }
    if (inQuotes)
        return std::nullopt;
    word.finishInto(words);
    return words;
}

std::optional<std::vector<std::string>> splitExecLine(const std::string& exec) {
    auto words = tokenizeExecLine(exec);
    if (!words)
        return std::nullopt;
    std::vector<std::string> arguments;
    for (ExecWord& word : *words)
        if (!word.isOnlyFieldCodes())
            arguments.push_back(std::move(word.text));
    return arguments;
}

std::optional<std::vector<std::string>> launchArguments(const DesktopEntry& entry,
                                                        const std::string& entryPath) {
    const auto exec = entry.string("Exec");
    if (!exec)
        return std::nullopt;
    const auto words = tokenizeExecLine(*exec);
    if (!words)
        return std::nullopt;
    const std::string name = entry.localeString("Name").value_or("");
    const std::string icon = entry.string("Icon").value_or("");
    std::vector<std::string> arguments;
    for (const ExecWord& word : *words) {
        if (const auto code = word.soleFieldCode()) {
            if (*code == 'i' && !icon.empty()) {
                arguments.push_back("--icon");
                arguments.push_back(icon);
            } else if (*code == 'c') {
                arguments.push_back(name);
            } else if (*code == 'k') {
                arguments.push_back(entryPath);
            }
            continue;
        }
        // Inside a longer word %c and %k expand in place; the other codes vanish.
        std::string text;
        std::size_t from = 0;
        for (const ExecWord::FieldCode& code : word.fieldCodes) {
            text.append(word.text, from, code.at - from);
            from = code.at;
            if (code.code == 'c')
                text += name;
            else if (code.code == 'k')
                text += entryPath;
        }
        text.append(word.text, from);
        if (text.empty() && word.isOnlyFieldCodes())
            continue;
        arguments.push_back(std::move(text));
    }
    if (arguments.empty() || arguments.front().empty())
        return std::nullopt;
    return arguments;
}

} // namespace platform
