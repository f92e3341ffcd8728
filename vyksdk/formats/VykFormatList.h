// The formats the SDK carries itself, registered into every new format
// registry. A format is its folder below vyksdk/formats/ (its readers and
// writers, its option groups and paths, its VykFormatPlugins) and one row of
// the list in VykFormatList.cpp.
#pragma once

class VykFormatRegistry;

// Registers the built-in readers and then writers in the list's order (the
// order makes their format indexes), marks them built-in and sets the
// registry's native reader and writer indexes; called by the constructor.
void VykRegisterBuiltInFormats(VykFormatRegistry& registry);
