#include "platform/qt/QtLogging.h"

Q_LOGGING_CATEGORY(qtBackend, "tolvane.platform.qt", QtWarningMsg)
