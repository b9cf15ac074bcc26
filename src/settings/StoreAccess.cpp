#include "settings/StoreAccess.h"

#include "platform/Platform.h"
#include "platform/UserDefaults.h"

namespace settings {

platform::UserDefaults& store() {
    return *platform::Platform::current().defaults;
}

bool storedBool(const std::string& key) {
    return store().boolForKey(key);
}

void storeBool(bool value, const std::string& key) {
    store().setBool(value, key);
}

void storeString(const std::string& value, const std::string& key) {
    store().setObject(platform::PlistValue(value), key);
}

} // namespace settings
