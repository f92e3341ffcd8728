// The document a zipped COLLADA archive (".zae") holds for import: the one
// its manifest names, else its only ".dae" file.
#pragma once

#include <string>

class VykZipExtraction;

// The full path of the extracted root document: the file that "manifest.xml"
// at the top of the archive names in its "dae_root" element (a URI relative
// to the archive's top: percent escapes decoded, never an absolute name or one
// climbing out of the extraction folder), or, without a manifest naming one,
// the only extracted file ending in ".dae". Empty, with the reason in why,
// when the manifest names a file that was not extracted or there is not
// exactly one ".dae" file.
std::string VykZipRootDocument(const VykZipExtraction& extraction, std::string& why);
