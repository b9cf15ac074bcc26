#pragma once

#include <QLoggingCategory>

// The qt backend's messages ("tolvane.platform.qt"): warnings show, the rest only when
// asked, e.g. QT_LOGGING_RULES="tolvane.platform.*=true".
Q_DECLARE_LOGGING_CATEGORY(qtBackend)
