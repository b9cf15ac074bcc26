#include "platform/wayland/WaylandLogging.h"

Q_LOGGING_CATEGORY(waylandBackend, "tolvane.platform.wayland", QtWarningMsg)
