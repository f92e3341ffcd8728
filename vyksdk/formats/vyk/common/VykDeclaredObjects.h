// What a VYK 7 or 6 file's "Definitions" promise of its "Objects" section.
#pragma once

class VykFieldIO;

// True when the open section's "Definitions" declare at least one object
// that the "Objects" section holds, while that section is absent. Writers
// put "Objects" right after "Definitions", so such a file ends early, e.g. a
// text file cut after the definitions' closing line. "GlobalSettings" (a
// section of its own in VYK 7) and "PluginParameters" (counting the
// manager's plug-in objects) do not count. Leaves the field iteration
// rewound.
bool VykLacksDeclaredObjects(VykFieldIO& io);
