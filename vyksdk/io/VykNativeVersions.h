// The file versions the two VYK writers can write, newest first: version
// identifiers, display labels and compatibility texts, each list ending with
// null. The writers' info callbacks answer from them, and the VYK export
// options list them.
#pragma once

// The VYK 7 writer's lists (8 versions) and the VYK 6 writer's (3 versions).
extern const char* const kVykNative7Versions[];
extern const char* const kVykNative7UILabels[];
extern const char* const kVykNative7CompatibilityTexts[];
extern const char* const kVykNative6Versions[];
extern const char* const kVykNative6UILabels[];
extern const char* const kVykNative6CompatibilityTexts[];

// The list that answers an info request of the VYK 7 (major 7) or VYK 6
// (major 6) writer: eVersions, eCompatibilityTexts or eUILabels. Null for any
// other request or major version.
const char* const* VykGetNativeVersionList(int major, int request);
