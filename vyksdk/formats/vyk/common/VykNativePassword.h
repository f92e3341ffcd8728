// The password a VYK writer protects its file with. An encrypted file always
// carries one; a binary file carries one when the caller enables it. A file
// that asks for a password and is given none is refused before anything is
// written to it, so that no caller takes an unprotected file for a
// protected one.
#pragma once

#include "vyksdk/foundation/VykString.h"

class VykFieldIO;
class VykIOSettings;
class VykManager;
class VykStatus;

// The password a file of fileType (0 ASCII, 1 binary, 2 encrypted binary)
// carries: "Export|AdvOptGrp|Vyk|Password" for an encrypted file, or when
// "Export|AdvOptGrp|Vyk|Password_Enable" is on (or missing); empty for none.
VykString VykNativeFilePassword(const VykIOSettings* settings, int fileType);

// True, with status (code InvalidPassword) and manager's issue log given "No
// password given for an encrypted file: <path> (set ...)", when a file of
// fileType asks for a password (encrypted, or "Password_Enable" set on) and
// "Password" is empty; io names the file. False when the write may go on.
bool VykRefuseMissingPassword(VykManager* manager, VykStatus* status, const VykIOSettings* settings,
                              int fileType, const VykFieldIO* io);
