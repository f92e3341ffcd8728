// The zip format as the built-in format list registers it: the readers of
// zip archives and of zipped COLLADA (.zae), which have no options.
#pragma once

struct VykFormatPlugins;

extern const VykFormatPlugins kVykZipFormat;
