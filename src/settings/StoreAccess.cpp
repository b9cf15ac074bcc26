#include "settings/StoreAccess.h"

#include "platform/Platform.h"
#include "platform/UserDefaults.h"

namespace settings {

const platform::UserDefaults* store() {
    if (!platform::Platform::isInstalled())
        return nullptr;
    return platform::Platform::current().defaults.get();
}

} // namespace settings
