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

    // The forms among `wanted` that an answer to "TARGETS" lists ("UTF8_STRING", "text/html",
    // ...). Only the wanted names are ever asked of the server and kept; the owner's own list
    // costs one pass over its atoms, however long.
    std::vector<std::string> offeredAmong(const std::string& targetsBytes,
                                          const std::vector<std::string>& wanted);
    // The data of one form, refused beyond maxBytes (an answer to "TARGETS" beyond maxTargets
    // forms). A transfer in pieces has the same deadline as the rest of the read, however
    // often the owner sends a piece.
    Reply fetch(const std::string& target, Clock::time_point deadline);
    // Several forms asked at once, so that all the answers cost one wait (and a silent owner
    // one timeout); the replies in the order asked.
    std::vector<Reply> fetchAll(const std::vector<std::string>& targets,
                                Clock::time_point deadline);

    // Requests sent to clipboard owners so far.
    std::size_t requestsSent() const { return requests_; }
    // Atom names this reader has asked the server for and keeps.
    std::size_t atomsKnown() const;

    // What one form may hold: twice the longest text the clipboard history keeps, so that
    // formatted text can still give that much plain text. What is kept in flight for one read
    // stays below it, and is returned when the read ends.
    static constexpr std::size_t maxBytes = 8u << 20;
    // No owner offers more forms than this; a longer list is an offer refused whole.
    static constexpr std::size_t maxTargets = 1024;

private:
    // The rest of a transfer in pieces whose marker was in the property (and may still be);
    // `spent` is set when it ended, so that the owner will not write to the property again.
    Reply readInPieces(std::uint32_t property, std::size_t limit, Clock::time_point deadline,
                       bool& spent);

    struct Connection;
    std::unique_ptr<Connection> x_;
    std::size_t requests_ = 0;
};

} // namespace platform::qtbackend
