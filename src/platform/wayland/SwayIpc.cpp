#include "platform/wayland/SwayIpc.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::wayland {

namespace {

constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t magicSize = sizeof magic;

int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

int connectTo(const std::string& path) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A local socket connects at once or not at all.
        close(fd);
        return -1;
    }
    return fd;
}

// Writes all of `bytes` to a non-blocking socket, waiting for room at most until the deadline.
bool writeAll(int fd, std::string_view bytes, std::chrono::steady_clock::time_point deadline) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            const int ms = remainingMs(deadline);
            if (ms == 0 || poll(&p, 1, ms) <= 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

std::string defaultSocket() {
    for (const char* name : {"SWAYSOCK", "I3SOCK"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return {};
}

} // namespace

std::string ipcMessage(std::uint32_t type, std::string_view payload) {
    std::string bytes(magic, magicSize);
    const auto length = static_cast<std::uint32_t>(payload.size());
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    bytes.append(payload);
    return bytes;
}

void IpcFramer::feed(const char* data, std::size_t size) {
    if (broken_)
        return;
    // What was taken already is dropped before the buffer grows.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > (1u << 16) && start_ > buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(data, size);
}

std::optional<IpcMessage> IpcFramer::next() {
    if (broken_)
        return std::nullopt;
    const std::size_t have = buffer_.size() - start_;
    const char* head = buffer_.data() + start_;
    // A wrong magic shows in its first bytes, before the header is whole.
    if (std::memcmp(head, magic, std::min(have, magicSize)) != 0) {
        broken_ = true;
        buffer_.clear();
        start_ = 0;
        return std::nullopt;
    }
    if (have < headerSize)
        return std::nullopt;
    std::uint32_t length = 0;
    std::uint32_t type = 0;
    std::memcpy(&length, head + magicSize, sizeof length);
    std::memcpy(&type, head + magicSize + sizeof length, sizeof type);
    if (length > maxPayload_) {
        broken_ = true;
        buffer_.clear();
        buffer_.shrink_to_fit();
        start_ = 0;
        return std::nullopt;
    }
    if (have - headerSize < length)
        return std::nullopt;
    IpcMessage message{type, std::string(head + headerSize, length)};
    start_ += headerSize + length;
    return message;
}

SwayIpc::SwayIpc(std::string socketPath)
    : path_(socketPath.empty() ? defaultSocket() : std::move(socketPath)) {
    fd_ = connectTo(path_);
    if (fd_ < 0)
        return;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0)
        peerPid_ = credentials.pid;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readAvailable(); });
}

SwayIpc::~SwayIpc() {
    *alive_ = false;
    notifier_.reset();
    if (fd_ >= 0)
        close(fd_);
}

void SwayIpc::lose() {
    if (fd_ < 0)
        return;
    // The loss may be found while the notifier tells of the socket: it goes once that is over.
    notifier_->setEnabled(false);
    notifier_.release()->deleteLater();
    close(fd_);
    fd_ = -1;
    if (onLost)
        onLost();
}

bool SwayIpc::send(std::uint32_t type, std::string_view payload) {
    if (fd_ < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    if (!writeAll(fd_, ipcMessage(type, payload), deadline)) {
        lose();
        return false;
    }
    return true;
}

bool SwayIpc::readOnce(int& replies) {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n <= 0) {
            lose();
            return false;
        }
        framer_.feed(chunk, static_cast<std::size_t>(n));
        const std::weak_ptr<bool> alive = alive_;
        while (auto message = framer_.next()) {
            if (!(message->type & EventBit))
                ++replies;
            if (onMessage)
                onMessage(*message);
            if (alive.expired() || !*alive.lock() || fd_ < 0)
                return false;
        }
        if (framer_.broken()) {
            lose();
            return false;
        }
        if (static_cast<std::size_t>(n) < sizeof chunk)
            return true;
    }
}

void SwayIpc::readAvailable() {
    if (fd_ < 0)
        return;
    int replies = 0;
    readOnce(replies);
}

bool SwayIpc::waitForReplies(int replies, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int got = 0;
    while (got < replies) {
        if (fd_ < 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        const int ms = remainingMs(deadline);
        if (ms == 0)
            return false;
        const int ready = poll(&p, 1, ms);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        if (!readOnce(got))
            return got >= replies;
    }
    return true;
}

std::optional<std::string> SwayIpc::ask(const std::string& socketPath, std::uint32_t type,
                                        std::string_view payload,
                                        std::chrono::milliseconds timeout) {
    const int fd = connectTo(socketPath);
    if (fd < 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<std::string> answer;
    if (writeAll(fd, ipcMessage(type, payload), deadline)) {
        IpcFramer framer;
        char chunk[65536];
        while (!answer && !framer.broken()) {
            pollfd p{fd, POLLIN, 0};
            const int ms = remainingMs(deadline);
            if (ms == 0 || poll(&p, 1, ms) <= 0)
                break;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break;
            framer.feed(chunk, static_cast<std::size_t>(n));
            while (auto message = framer.next())
                if (message->type == type) {
                    answer = std::move(message->payload);
                    break;
                }
        }
    }
    close(fd);
    return answer;
}

} // namespace platform::wayland
