#include "settings/StoreAccess.h"

#include "platform/Platform.h"
#include "platform/UserDefaults.h"

namespace settings {

platform::UserDefaults& store() {
    return *platform::Platform::current().defaults;
}

} // namespace settings
