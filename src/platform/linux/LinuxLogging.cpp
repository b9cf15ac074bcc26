#include "platform/linux/LinuxLogging.h"

Q_LOGGING_CATEGORY(linuxBackend, "tolvane.platform.linux", QtWarningMsg)
