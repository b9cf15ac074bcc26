#pragma once

// Not loaded from the store: hide desktop icons starts off at every launch.
class DVHideDesktopIcons {
public:
    bool isHideDesktopIconsEnabled = false;
};
