#pragma once

#include "base/Date.h"
#include "cleanup/DVProtectPrivacy.h"
#include "clipboard/DVClipboard.h"
#include "platform/Workspace.h"
#include "settings/DVHideDesktopIcons.h"
#include "settings/DVHighlightMouseClicks.h"
#include "settings/DVPreventSleep.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DVTintScreen;
class DVFocusMode;
class DVUninstaller;
class DVClearClipboardFormatting;
class DVRingView;
class OpenWindow;
namespace platform {
class Menu;
struct MenuItem;
class MonitorToken;
class StatusItem;
class Timer;
class Window;
class WindowSnapshot;
} // namespace platform

// The root object: owns the status item, the menu, every feature's settings and live objects.
// Its operations are defined in the feature folders (effects/TintScreen.cpp defines the tint
// operations, and so on).
class AppDelegate {
public:
    AppDelegate();
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The one delegate of the process, while it lives.
    static AppDelegate* shared();

    // ---- Start-up, status item and lifecycle
    void applicationDidFinishLaunching();
    void applicationWillTerminate() {}
    void statusItemButtonClicked();
    // A second start of the program: the menu opens at the pointer, tray or not.
    void applicationShouldHandleReopen();
    // After a grace time at launch, tells the user when no tray shows the icon; starts afresh
    // when a tray comes that only a new start can show the icon in.
    void watchForTray();
    void alertIfNoTray();
    static std::vector<platform::RunningApplication>
    runningApplicationsWithBundleIdentifier(const std::vector<platform::RunningApplication>& apps,
                                            const std::string& bundleIdentifier);

    // ---- Status menu assembly
    void buildStatusMenu(bool startup);
    void menuDidClose();
    // Delivers a menu row's action to its handler, as the platform's action dispatch does.
    // Returns false when the row has no action this program knows.
    bool performAction(platform::MenuItem& sender);
    // Whether performAction answers rows of this action name.
    static bool hasHandlerForAction(const std::string& action);

    // ---- Links, auxiliary windows and review prompt
    void promptForReviewIfDue();
    void displayPreferences(platform::MenuItem& sender);
    void displayFocusModePreferences(platform::MenuItem& sender);
    void displayTintScreenPreferences(platform::MenuItem& sender);
    void visitDrevalo(platform::MenuItem& sender);
    void openTolvaneHelp(platform::MenuItem& sender);
    void openPrivacyPolicy(platform::MenuItem& sender);
    void rateOnAppStore(platform::MenuItem& sender);
    void openURLString(const std::string& address);

    // ---- Tint screen
    void tintScreenEnabled(platform::MenuItem& sender);
    void tintColorClicked(platform::MenuItem& sender);
    void intensityClicked(platform::MenuItem& sender);
    void applyTintScreen();
    void buildTintScreenMenu(bool startup);
    // The colour-choice routine shared by tint and focus.
    template <class Settings>
    void chooseFeatureColor(platform::MenuItem& sender, Settings& settings, const std::string& key,
                            void (AppDelegate::*reapply)());

    // ---- Focus mode
    void focusModeEnabled(platform::MenuItem& sender);
    void focusModeClicked(platform::MenuItem& sender);
    void opacityClicked(platform::MenuItem& sender);
    void applyFocusMode();
    void updateFocusWindowOrder();
    void buildFocusModeMenu(bool startup);
    void startRepeatingTimer(std::shared_ptr<platform::Timer>& field, double interval,
                             void (AppDelegate::*operation)());
    long frontmostWindowNumber();
    pid_t windowOwnerPID(long windowNumber);
    std::string windowName(long windowNumber);
    bool isFrontWindowCoveringScreen(long windowNumber);
    // The same queries answered from one reading of the window list (a re-stacking step's).
    long frontmostWindowNumber(const platform::WindowSnapshot& windows);
    pid_t windowOwnerPID(long windowNumber, const platform::WindowSnapshot& windows);
    std::string windowName(long windowNumber, const platform::WindowSnapshot& windows);
    bool isFrontWindowCoveringScreen(long windowNumber, const platform::WindowSnapshot& windows);

    // ---- Hide desktop icons
    void hideDesktopIconsEnabled(platform::MenuItem& sender);
    void spaceChanged();
    void applyHideDesktopIcons();
    void buildHideDesktopIconsMenu(bool startup);

    // ---- Highlight mouse clicks
    void highlightMouseClicksEnabled(platform::MenuItem& sender);
    void highlightColorClicked(platform::MenuItem& sender);
    void sizeClicked(platform::MenuItem& sender);
    void applyHighlightMouseClicks();
    void updateRingPosition();
    void buildHighlightMouseClicksMenu(bool startup);

    // ---- Free disk space
    void buildFreeDiskSpaceMenu();
    void freeDiskSpace(platform::MenuItem& sender);

    // ---- Privacy cleanup
    void buildProtectPrivacyMenu();
    void protectPrivacy(platform::MenuItem& sender);
    // The shared flow: grant, running check, confirmation, the cleaners with a progress window
    // titled after the row, the result.
    void performPrivacyCleanup(const std::vector<std::string>& cleaners,
                               const std::string& confirmation, const std::string& bundleIdentifier,
                               const std::string& runningMessage,
                               const std::string& runningInformative,
                               const std::string& successMessage,
                               const std::string& successInformative, const std::string& title);
    // Empties the system clipboard.
    void clearSystemClipboard();

    // ---- Uninstall menu and flow
    void buildUninstallMenu();
    // The rows of the "Uninstall Applications" submenu, made when it opens.
    void addUninstallRows(platform::Menu& submenu);
    void openApp(platform::MenuItem& sender);
    void uninstallApp(platform::MenuItem& sender);
    void showUninstalledApp(platform::MenuItem& sender);
    // "Reload Apps" (reloadApps) is declared with the clipboard menu, which shows the row too.

    // ---- Clipboard monitor and menu
    void clipboardEnabled(platform::MenuItem& sender);
    void clipboardClicked(platform::MenuItem& sender);
    void clipboardClearAll(platform::MenuItem& sender);
    void clipboardApplicationClicked(platform::MenuItem& sender);
    void reloadApps(platform::MenuItem& sender);
    void pollClipboard();
    // Told by the pasteboard of a change: the poll runs again if it rested.
    void clipboardChanged();
    void buildClipboardMenu(bool startup);
    // The rows of the "Clipboard" submenu and of its "Blacklist Apps" submenu, made when each
    // opens.
    void addClipboardRows(platform::Menu& submenu);
    void addBlacklistRows(platform::Menu& blacklist);
    static std::string historyRowTitle(const std::string& entry);

    // ---- Clear clipboard formatting
    void autoClearClipboardFormattingEnabled(platform::MenuItem& sender);
    void clearClipboardFormatting(platform::MenuItem& sender);
    void stripClipboardFormatting();
    void startAutoClearTimer();
    void buildClearFormattingMenu(bool startup);

    // ---- Prevent sleep and screen saver
    void preventSleepEnabled(platform::MenuItem& sender);
    void preventSleepClicked(platform::MenuItem& sender);
    void startScreenSaver(platform::MenuItem& sender);
    // The one-second tick of the countdown.
    void resetSleepWithTimer();
    void resetPreventSleepCounter();
    void startSleepTimer();
    void stopSleepTimer();
    void switchPreventSleepOff();
    void buildPreventSleepMenu(bool startup);
    // The sleep and wake observers registered at launch.
    void onWakeNote();
    void onSleepNote();

    // ---- File and shell utilities
    bool isApplicationRunning(const std::string& bundleIdentifier);

    // ---- What the desktop can give
    // Told by the desktop that what it can give has changed (its compositor went away): every
    // tool that is on and cannot work here any more turns off for this run, with one notice for
    // all of them. Their stored choices stay as the user left them, for the next start.
    void desktopLimitsChanged();

    // ---- Fields, in declaration order
    std::unique_ptr<platform::StatusItem> statusItem;
    std::shared_ptr<platform::Menu> mainMenu;
    // The open panes (views: see app/Windows.h), while their windows are open.
    OpenWindow* globalPreferences = nullptr;
    std::vector<std::string> systemApps;

    DVClipboard clipboardModel;
    long lastChangeCount = 0;
    std::shared_ptr<platform::Timer> clipboardTimer;
    // The pasteboard tells of each change: the poll rests while nothing changes.
    bool clipboardChangesTold = false;
    bool didClickClipboard = false;

    DVTintScreen& tintScreenModel;
    std::unique_ptr<platform::Window> tintWindow;
    OpenWindow* tintScreenPreferences = nullptr;

    DVFocusMode& focusModeModel;
    std::shared_ptr<platform::Timer> focusTimer;
    // The window server tells of every change of the windows: the step runs then, not on a timer.
    bool focusChangesTold = false;
    std::unique_ptr<platform::Window> focusWindow;
    double alpha = 0.8;
    long lastWindowNumber = 0;
    OpenWindow* focusModePreferences = nullptr;

    DVHideDesktopIcons hideDesktopIconsModel;
    std::unique_ptr<platform::Window> hideDesktopIconsWindow;

    DVPreventSleep preventSleepModel;
    std::shared_ptr<platform::Timer> sleepTimer;
    std::int64_t preventSleepCounter = 0; // seconds; -1 runs indefinitely
    std::optional<platform::Date> resignDate;

    DVHighlightMouseClicks highlightMouseClicksModel;
    std::unique_ptr<platform::Window> mouseWindow;
    std::shared_ptr<DVRingView> circularView;
    std::unique_ptr<platform::MonitorToken> eventHandlerObject;
    double circularViewSize = 30.0;

    DVProtectPrivacy protectPrivacyModel;
    // A cleanup is deleting: no other one may start meanwhile.
    bool isCleaningUp = false;
    DVUninstaller& uninstallerModel;
    DVClearClipboardFormatting& clearClipboardFormattingModel;
    std::shared_ptr<platform::Timer> autoClearClipboardFormattingTimer;

    // Registered once, when the desktop cover window is first made.
    std::optional<platform::ObserverId> spaceChangeObserver;
    // Workspace observers registered at launch.
    std::vector<platform::ObserverId> workspaceObservers;
};
