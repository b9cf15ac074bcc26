#pragma once

// Every key of the preferences store.
namespace keys {
inline constexpr const char* StartMessageAlertSuppression = "StartMessageAlertSuppression";
inline constexpr const char* FocusTintAlertSuppression = "FocusTintAlertSuppression";
inline constexpr const char* HideDesktopIconsAlertSuppression = "HideDesktopIconsAlertSuppression";
inline constexpr const char* SIPStatusAlertSuppression = "SIPStatusAlertSuppression";
inline constexpr const char* LaunchAtLoginEnabled = "LaunchAtLoginEnabled";
inline constexpr const char* FocusModeEnabled = "FocusModeEnabled";
inline constexpr const char* SelectedDimColor = "SelectedDimColor";
inline constexpr const char* SelectedOpacity = "SelectedOpacity";
inline constexpr const char* SelectedCustomDimColor = "SelectedCustomDimColor";
inline constexpr const char* TintScreenEnabled = "TintScreenEnabled";
inline constexpr const char* SelectedTintScreenColor = "SelectedTintScreenColor";
inline constexpr const char* SelectedIntensity = "SelectedIntensity";
inline constexpr const char* SelectedCustomTintScreenColor = "SelectedCustomTintScreenColor";
inline constexpr const char* HideDesktopIconsEnabled = "HideDesktopIconsEnabled";
inline constexpr const char* HighlightMouseClicksEnabled = "HighlightMouseClicksEnabled";
inline constexpr const char* SelectedHighlightColor = "SelectedHighlightColor";
inline constexpr const char* SelectedSize = "SelectedSize";
inline constexpr const char* PreventSleepEnabled = "PreventSleepEnabled";
inline constexpr const char* SelectedDuration = "SelectedDuration";
inline constexpr const char* AutoClearClipboardFormattingEnabled =
    "AutoClearClipboardFormattingEnabled";
inline constexpr const char* ClipboardEnabled = "ClipboardEnabled";
inline constexpr const char* ClipboardContent = "ClipboardContent";
inline constexpr const char* ClipboardBlacklistedApplications = "ClipboardBlacklistedApplications";
inline constexpr const char* KVUserApprovedFolderBookmarks = "KVUserApprovedFolderBookmarks";
inline constexpr const char* UninstalledApplications = "UninstalledApplications";
inline constexpr const char* ReviewPromptNextDate = "ReviewPromptNextDate";
} // namespace keys
