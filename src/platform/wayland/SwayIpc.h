#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

class QSocketNotifier;

namespace platform::wayland {

// One message of the i3/sway IPC: the magic "i3-ipc", the payload's length and the message type
// (32-bit, the host's byte order), then the JSON payload.
struct IpcMessage {
    std::uint32_t type = 0;
    std::string payload;
};

// The bytes of one request.
std::string ipcMessage(std::uint32_t type, std::string_view payload);

// Cuts the byte stream of the socket into messages, keeping a message that came in pieces until
// the rest arrives. A stream that does not begin with the magic, or announces a payload larger
// than `maxPayload`, is broken: nothing more is taken from it and nothing is kept of it.
class IpcFramer {
public:
    static constexpr std::size_t headerSize = 14;
    // A full tree of a busy desktop is a few hundred kilobytes.
    static constexpr std::uint32_t defaultMaxPayload = 16u << 20;

    explicit IpcFramer(std::uint32_t maxPayload = defaultMaxPayload) : maxPayload_(maxPayload) {}
    void feed(const char* data, std::size_t size);
    // The next whole message, if one has arrived.
    std::optional<IpcMessage> next();
    bool broken() const { return broken_; }
    // Bytes held for a message not yet whole.
    std::size_t held() const { return buffer_.size() - start_; }

private:
    std::uint32_t maxPayload_;
    std::string buffer_;
    std::size_t start_ = 0;
    bool broken_ = false;
};

// A connection to the IPC socket of sway (or i3), read on the main thread when the socket has
// something (a socket notifier of the Qt event loop). Requests are answered in the order they
// were sent; events come between the answers.
class SwayIpc {
public:
    enum MessageType : std::uint32_t {
        RunCommand = 0,
        Subscribe = 2,
        GetTree = 4,
        GetVersion = 7,
        GetConfig = 9,
    };
    static constexpr std::uint32_t EventBit = 0x80000000u;
    enum EventType : std::uint32_t {
        WorkspaceEvent = EventBit | 0,
        OutputEvent = EventBit | 1,
        WindowEvent = EventBit | 3,
    };

    // The socket sway names in SWAYSOCK (or i3 in I3SOCK) when `socketPath` is empty.
    explicit SwayIpc(std::string socketPath = {});
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    // Connected and not lost since.
    bool isConnected() const { return fd_ >= 0; }
    const std::string& socketPath() const { return path_; }
    // The compositor's process, from the socket's credentials; 0 when unknown.
    pid_t peerPid() const { return peerPid_; }

    // Sends one request; its answer comes to onMessage. False when the connection is gone.
    bool send(std::uint32_t type, std::string_view payload = {});
    // Waits, reading the socket, until `replies` answers have come (every message read on the way
    // goes to onMessage), or `timeout` has passed. False when they did not come.
    bool waitForReplies(int replies, std::chrono::milliseconds timeout);
    // Reads what the socket has without waiting and hands each whole message to onMessage.
    void readAvailable();

    // Every message, answers and events alike, on the main thread.
    std::function<void(const IpcMessage&)> onMessage;
    // The compositor closed the socket, or sent what is no IPC message.
    std::function<void()> onLost;

    // One request on a connection of its own, waited for: the answer's payload, or nothing when
    // no answer came in time.
    static std::optional<std::string> ask(const std::string& socketPath, std::uint32_t type,
                                          std::string_view payload,
                                          std::chrono::milliseconds timeout);

private:
    // Reads once; false when the connection was lost.
    bool readOnce(int& replies);
    void lose();

    std::string path_;
    int fd_ = -1;
    pid_t peerPid_ = 0;
    IpcFramer framer_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace platform::wayland
