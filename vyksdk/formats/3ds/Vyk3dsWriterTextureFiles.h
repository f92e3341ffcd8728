// Texture files of a 3DS export: the short names that fit the map name
// field, and the copies of the files beside the 3DS file under those names.
#pragma once

#include <string>

class VykManager;
struct Vyk3dsExportContext;

// Shortens a file name to a true 8.3 name in place: at most eight characters
// before the last dot (other dots become '_') and three after it. True when
// the name was already such a name and is left unchanged.
bool Vyk3dsMakeShortFileName(std::string& name);

// The short name of a texture file (absolute name) for this export: its file
// part made 8.3, with "~n" in the stem when another file of the export has
// that short name already. The same file always gets the same name, which
// both the map and the copy use. changed tells whether it differs from the
// file part.
std::string Vyk3dsShortTextureName(Vyk3dsExportContext& context, const std::string& fileName, bool* changed);

// Copies the texture file into the 3DS file's folder under its short name,
// unless a file of that name is there already. A file that cannot be read,
// a destination that cannot be made or a write that fails posts a notice,
// removes a partial copy and gives false.
bool Vyk3dsCopyTextureFile(Vyk3dsExportContext& context, const std::string& fileName);

// Adds a detail to the "Reading or writing file." entry of the manager's issue
// log; nothing without one.
void Vyk3dsPostNotice(VykManager* manager, const std::string& text);
// The same for what 3DS cannot hold (a name cut, a texture renamed, keys
// dropped), under the log's conversion-limit entry.
void Vyk3dsPostLimit(VykManager* manager, const std::string& text);
