#include "app/AppDelegate.h"
#include "app/LinkAddresses.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/Timers.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotifications.h"
#include "settings/PreferenceKeys.h"

namespace {

constexpr double firstReviewDelay = 604800;     // 7 days
constexpr double laterReviewDelay = 2 * 604800; // 14 days

// This desktop has no review service: the request is a notification whose button opens the
// store page.
void requestReview() {
    auto& platform = platform::Platform::current();
    platform::UserNotification request;
    request.title = "Enjoying Tolvane?";
    request.body = "A rating helps others find Tolvane. It takes a moment.";
    request.actions = {{"rate", "Rate"}};
    platform.userNotifications->deliver(request, [](const std::string& action) {
        if (action != "rate")
            return;
        if (auto* delegate = AppDelegate::shared())
            delegate->openURLString(links::storePage());
    });
}

} // namespace

void AppDelegate::promptForReviewIfDue() {
    auto& platform = platform::Platform::current();
    auto& defaults = *platform.defaults;
    const std::optional<platform::Date> due = defaults.dateForKey(keys::ReviewPromptNextDate);
    const platform::Date now = platform.clock->now();
    if (!due) {
        defaults.setObject(now.addingTimeInterval(firstReviewDelay), keys::ReviewPromptNextDate);
        return;
    }
    if (*due >= now)
        return;
    // Outside the menu's own handling of its closing.
    platform.mainQueue->async([] {
        auto& current = platform::Platform::current();
        requestReview();
        current.defaults->setObject(current.clock->now().addingTimeInterval(laterReviewDelay),
                                    keys::ReviewPromptNextDate);
    });
}
