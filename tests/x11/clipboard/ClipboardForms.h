#pragma once

// The forms a clipboard owner offers, as the tests hand them to the owner program: one line of
// "type=bytes" pairs, both sides in hexadecimal.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace clip {

using Forms = std::vector<std::pair<std::string, std::string>>; // (type, bytes)

inline std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

inline std::string unhex(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string encodeForms(const Forms& forms) {
    std::string line;
    for (const auto& [type, bytes] : forms)
        line += (line.empty() ? "" : " ") + hex(type) + "=" + hex(bytes);
    return line;
}

inline Forms decodeForms(const std::string& line) {
    Forms forms;
    std::istringstream in(line);
    std::string item;
    while (in >> item) {
        const auto eq = item.find('=');
        if (eq != std::string::npos)
            forms.emplace_back(unhex(item.substr(0, eq)), unhex(item.substr(eq + 1)));
    }
    return forms;
}

} // namespace clip
