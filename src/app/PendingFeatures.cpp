#include "app/AppDelegate.h"

// The sleep and wake observers registered at launch and the review request after the menu
// closes: called at their moments, they take no action.

void AppDelegate::onWakeNote() {}

void AppDelegate::onSleepNote() {}

void AppDelegate::promptForReviewIfDue() {}
