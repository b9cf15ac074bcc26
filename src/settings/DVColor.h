#pragma once

#include "base/Geometry.h"
#include "formats/PropertyList.h"

#include <optional>
#include <string>

// The colour catalogue: seven named colours; every other name is black.
class DVColor {
public:
    static DVColor& shared();
    platform::Color colorNamed(const std::string& name) const;
    // Whether the name is one of the seven ("Black Color" ... "White Color").
    bool isCatalogueColor(const std::string& name) const;
};

// The colour archive kept under the custom-colour keys: a small property-list dictionary of
// components ({"red","green","blue","alpha"} as reals), binary encoded.
platform::Bytes archiveColor(const platform::Color& color);
std::optional<platform::Color> unarchiveColor(const platform::Bytes& data);
// The archived colour stored under key; absent when missing or not a colour archive.
std::optional<platform::Color> colorForKey(const std::string& key);
