#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::qtbackend {

// Reads the X11 CLIPBOARD selection of another program on a connection of its own, so that a
// slow or hung owner makes this reader wait at most until its deadline, and never stalls the
// connection the program's windows and clipboard ownership live on.
class SelectionReader {
public:
    using Clock = std::chrono::steady_clock;

    // A connection to $DISPLAY; isAvailable() is false when there is no X server.
    SelectionReader();
    ~SelectionReader();
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    bool isAvailable() const;

    enum class Outcome {
        Answered, // the owner sent the data
        Refused,  // the owner has no such form (or there is no owner)
        TimedOut, // the owner did not answer before the deadline
    };
    struct Reply {
        Outcome outcome = Outcome::Refused;
        std::string bytes;
    };

    // The names of the forms in an answer to "TARGETS" ("UTF8_STRING", "text/html", ...).
    std::vector<std::string> targetNames(const std::string& targetsBytes);
    // The data of one form. A transfer in pieces gets a fresh deadline of the same length for
    // each piece, and is refused beyond maxBytes.
    Reply fetch(const std::string& target, Clock::time_point deadline);
    // Several forms asked at once, so that all the answers cost one wait (and a silent owner
    // one timeout); the replies in the order asked.
    std::vector<Reply> fetchAll(const std::vector<std::string>& targets,
                                Clock::time_point deadline);

    // Requests sent to clipboard owners so far.
    std::size_t requestsSent() const { return requests_; }

    static constexpr std::size_t maxBytes = 64u << 20;

private:
    // The rest of a transfer in pieces whose start is in the property; `abandoned` is set when
    // the owner may still write to it.
    Reply readInPieces(std::uint32_t property, Clock::time_point deadline, bool& abandoned);

    struct Connection;
    std::unique_ptr<Connection> x_;
    std::size_t requests_ = 0;
};

} // namespace platform::qtbackend
