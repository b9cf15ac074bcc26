#include "app/AppDelegate.h"

// Hooks the start-up and the menu already call, for tools that are not built yet: prevent
// sleep's sleep and wake observers and the review request after the menu closes.

void AppDelegate::onWakeNote() {}

void AppDelegate::onSleepNote() {}

void AppDelegate::promptForReviewIfDue() {}
