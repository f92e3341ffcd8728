// The formats the SDK carries itself, registered into every new format registry.
#pragma once

class VykFormatRegistry;

// Registers the built-in readers and then writers in their fixed order (the
// order makes their format indexes), marks them built-in and sets the
// registry's native reader and writer indexes; called by the constructor.
void VykRegisterBuiltInFormats(VykFormatRegistry& registry);
