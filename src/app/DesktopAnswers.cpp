#include "app/DesktopAnswers.h"

#include "platform/Platform.h"
#include "platform/Timers.h"
#include "platform/Workspace.h"
#include "ui/DVDialog.h"

namespace desktop {

namespace {

// After the click's own handling, never inside the desktop's answer.
void sayLater(std::string title, std::string text) {
    platform::Platform::current().mainQueue->async(
        [title, text] { DVDialog::shared().showAlert("", "OK", title, text); });
}

bool isWebAddress(const std::string& address) {
    return address.starts_with("https:") || address.starts_with("http:");
}

} // namespace

void sayAddressNotOpened(const std::string& address) {
    if (isWebAddress(address))
        sayLater("The Page Could Not Be Opened",
                 "No web browser on this desktop opened " + address +
                     ". Choose a default web browser in the desktop's settings, or open the "
                     "address in a browser yourself.");
    else
        sayLater("The Link Could Not Be Opened",
                 "No program on this desktop opens " + address +
                     ". Install a program that handles such links, then try again.");
}

void openAddress(const std::string& address) {
    platform::Platform::current().workspace->openURLThen(address, [address](bool shown) {
        if (!shown)
            sayAddressNotOpened(address);
    });
}

void revealFile(const platform::Url& file) {
    const std::string path = file.path();
    platform::Platform::current().workspace->activateFileViewerSelectingURLsThen(
        {file}, [path](bool shown) {
            if (!shown)
                sayLater("The File Could Not Be Shown",
                         "No file manager on this desktop showed " + path +
                             ". Choose a default file manager in the desktop's settings, then "
                             "try again.");
        });
}

void previewFile(const std::string& path, std::function<void()> ownPreview) {
    platform::Platform::current().workspace->showPreviewThen(
        path, [ownPreview = std::move(ownPreview)](bool shown) {
            if (!shown && ownPreview)
                ownPreview();
        });
}

} // namespace desktop
