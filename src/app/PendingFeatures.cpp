#include "app/AppDelegate.h"

// The sleep and wake observers registered at launch: called at their moments, they take no
// action.

void AppDelegate::onWakeNote() {}

void AppDelegate::onSleepNote() {}
