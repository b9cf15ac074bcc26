#pragma once

#include <QLoggingCategory>

// The x11 backend's messages ("tolvane.platform.x11"): warnings show, the rest only when
// asked, e.g. QT_LOGGING_RULES="tolvane.platform.*=true".
Q_DECLARE_LOGGING_CATEGORY(x11Backend)
