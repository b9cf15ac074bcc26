#pragma once

#include "platform/FolderGrants.h"

#include <string>
#include <vector>

namespace platform::testing {

// The mount points a test sets, in order.
class MountPoints : public MountedVolumes {
public:
    std::vector<std::string> points;
    std::vector<std::string> mountPoints() const override { return points; }
};

} // namespace platform::testing
