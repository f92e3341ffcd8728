// The start that the VYK 7, 6 and 5 document reads share: the main section
// opened or rewound, and the password checked, before the target changes.
#pragma once

#include <functional>

class VykDocument;
class VykFieldIO;
class VykIOSettings;
class VykManager;
class VykStatus;

// False only for a protected file that refuses the password.
bool VykCheckFilePassword(VykFieldIO* io, const char* password);

// Readies io for a document read. ownOpening is true when the reader opened
// io itself and false for a field IO the caller gives, which is taken as the
// caller left it: only a binary file of the reader's own opening must end
// with a footer, and only its password is checked (against
// "Import|AdvOptGrp|FileFormat|Vyk|Password"). An open main section is
// rewound for the reader's own file; a closed one is opened, and then
// mainSectionOpened, when given, runs for the reader's own file.
// False, with the status set, for no io (code UnknownError "File not
// opened"), a damaged or cut file or a main section that does not open (code
// InvalidFile "File is corrupted: <path>: it is cut off or damaged"; the
// importer posts its refusals to the issue log, so manager is not needed for
// it), or a wrong password (code InvalidPassword).
bool VykStartNativeRead(VykFieldIO* io, bool ownOpening, VykStatus* status, VykManager* manager,
                        const VykIOSettings* settings, const std::function<void()>& mainSectionOpened = {});

// False, with code UnknownError "Invalid document handle", for no document
// to read into.
bool VykCheckReadDocument(const VykDocument* document, VykStatus* status);

// VykStartNativeRead for the VYK 7 and 6 layouts, which also refuses as
// damaged (as above) a file of the reader's own opening whose "Definitions"
// declare objects while it has no "Objects" section: the file ends early,
// which a text file, having no end mark, shows only this way.
bool VykStartSectionedRead(VykFieldIO* io, bool ownOpening, VykStatus* status, VykManager* manager,
                           const VykIOSettings* settings);
