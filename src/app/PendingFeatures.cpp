#include "app/AppDelegate.h"

// Hooks the start-up and the menu already call, for tools that are not built yet: prevent
// sleep's sleep and wake observers.

void AppDelegate::onWakeNote() {}

void AppDelegate::onSleepNote() {}
