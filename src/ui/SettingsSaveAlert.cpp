#include "ui/SettingsSaveAlert.h"

#include "platform/UserDefaults.h"
#include "ui/DVDialog.h"

void alertOnFailedSettingsSaves(platform::UserDefaults& defaults) {
    defaults.setSaveFailureObserver([](const platform::UserDefaults::SaveFailure& failure) {
        DVDialog::shared().showAlert("", "OK", "Tolvane could not save its settings",
                                     failure.reason + "\n\n" + failure.path +
                                         "\n\nChanges stay in effect until Tolvane quits.");
    });
}
