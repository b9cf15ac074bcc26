#include "app/AppDelegate.h"

// Hooks the menu already calls, for tools that are not built yet: the review request after the
// menu closes.

void AppDelegate::promptForReviewIfDue() {}
