#pragma once

#include <string>

// Title-to-value tables of the screen effects. Titles are matched exactly.

// Tint alpha: half the percentage ("90% Intensity" -> 0.45); any other title gives 0.3.
double intensityAlpha(const std::string& title);

// Dim alpha: the percentage itself ("80% Opacity" -> 0.8); any other title keeps `current`.
double opacityAlpha(const std::string& title, double current);

// Side of the ring's square frame: 20 plus 10 times the step ("5" -> 70); any other title keeps
// `current`.
double ringSideForSize(const std::string& title, double current);
