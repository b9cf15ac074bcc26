#include "platform/PowerAssertions.h"

#include <algorithm>

namespace platform {

PowerAssertionChain::PowerAssertionChain(std::vector<std::shared_ptr<PowerAssertions>> backends)
    : backends_(std::move(backends)) {
    std::erase(backends_, nullptr);
}

bool PowerAssertionChain::isAvailable() const {
    return std::any_of(backends_.begin(), backends_.end(),
                       [](const auto& backend) { return backend->isAvailable(); });
}

std::optional<AssertionId> PowerAssertionChain::createAssertion(const std::string& type, int level,
                                                                const std::string& name) {
    Held held;
    for (const auto& backend : backends_)
        if (backend->isAvailable())
            if (auto id = backend->createAssertion(type, level, name))
                held.parts.emplace_back(backend.get(), *id);
    if (held.parts.empty())
        return std::nullopt;
    held.id = nextId_++;
    if (nextId_ == 0)
        nextId_ = 1;
    held_.push_back(std::move(held));
    return held_.back().id;
}

void PowerAssertionChain::releaseAssertion(AssertionId id) {
    auto entry =
        std::find_if(held_.begin(), held_.end(), [id](const Held& held) { return held.id == id; });
    if (entry == held_.end())
        return;
    for (auto [backend, part] : entry->parts)
        backend->releaseAssertion(part);
    held_.erase(entry);
}

bool PowerAssertionChain::startScreenSaver() {
    for (const auto& backend : backends_)
        if (backend->isAvailable() && backend->startScreenSaver())
            return true;
    return false;
}

} // namespace platform
