#pragma once

#include <QLoggingCategory>

// The linux backend's messages ("tolvane.platform.linux"): warnings show, the rest only when
// asked, e.g. QT_LOGGING_RULES="tolvane.platform.*=true".
Q_DECLARE_LOGGING_CATEGORY(linuxBackend)
