#include "platform/LoginItems.h"
#include "platform/UserNotifications.h"

namespace platform {

std::shared_ptr<LoginItems> makeNoLoginItems() {
    return std::make_shared<NoLoginItems>();
}

std::shared_ptr<UserNotifications> makeNoUserNotifications() {
    return std::make_shared<NoUserNotifications>();
}

} // namespace platform
