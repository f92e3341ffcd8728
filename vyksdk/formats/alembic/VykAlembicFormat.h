// The Alembic format as the built-in format list registers it: its reader,
// which has no options.
#pragma once

struct VykFormatPlugins;

extern const VykFormatPlugins kVykAlembicFormat;
