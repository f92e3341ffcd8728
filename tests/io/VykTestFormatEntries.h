// The built-in format entries with their real option fillers, for tests that
// need a complete option tree while the formats do not register themselves yet.
#pragma once

class VykFormatRegistry;

// Registers the 15 reader and 18 writer entries in the built-in order (their
// create callbacks are null), leaving out the leading formats whose entries
// the registry holds already.
void VykRegisterTestFormatEntries(VykFormatRegistry& registry);
