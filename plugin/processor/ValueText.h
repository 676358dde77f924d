#pragma once

#include "plugin/processor/Parameters.h"

#include <optional>

// The text a user may give for a parameter's value: typed on the panel, or after the renderer's
// --set. One grammar for both, in any letter case, with or without a space before a unit:
// - a number in the parameter's own unit, or with its unit: "50 %" (percent), "250ms" or
//   "0.25 s" (milliseconds), "3kHz", "3 k" or "250 Hz" (the cut filters, which also take "Off");
// - a pan as a signed number, "C", or a number with "L" or "R" ("40 L" is -40);
// - a choice by its index or its name, a switch as 0 or 1, "Off" or "On".
// The value must lie within the parameter's range. Returns the message saying why the text is no
// value of the parameter.
std::optional<juce::String> valueFromText(const ParameterRow& r, const juce::String& text, float& value);
