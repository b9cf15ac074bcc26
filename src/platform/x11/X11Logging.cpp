#include "platform/x11/X11Logging.h"

Q_LOGGING_CATEGORY(x11Backend, "tolvane.platform.x11", QtWarningMsg)
