#pragma once

#include <QLoggingCategory>

// The Wayland backend's messages: QT_LOGGING_RULES="tolvane.platform.wayland.info=true" shows
// them all; warnings show by default.
Q_DECLARE_LOGGING_CATEGORY(waylandBackend)
