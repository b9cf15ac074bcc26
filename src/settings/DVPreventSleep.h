#pragma once

#include <string>

class DVPreventSleep {
public:
    DVPreventSleep(); // loads from the store at the end
    void loadFromStore();

    bool isPreventSleepEnabled = false;
    std::string selectedDuration;
};
