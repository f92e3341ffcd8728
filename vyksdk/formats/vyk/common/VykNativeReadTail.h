// The end that the VYK 7, 6 and 5 document reads share once their sections
// are read: the scene check, the version's node fix-ups, the media folder and
// the document-name prefixes, and the refusal of a read that left an
// invalid-file status.
#pragma once

#include <functional>

class VykDocument;
class VykFieldIO;
class VykIOSettings;
class VykScene;
class VykStatus;

// What the versions' reads differ in once their sections are read.
struct VykNativeReadTail
{
    // The folder embedded media went to is recorded in the document's
    // information (VYK 7 and 6).
    bool recordsMediaFolder = true;
    // Objects of sub-documents lose their document's name prefix (VYK 7 and
    // 6; a VYK 5 file holds no sub-document).
    bool removesDocumentPrefixes = true;
    // A strict read checks the hierarchy for cycles and fails when it left
    // code InvalidFile in the status.
    bool strict = true;
    // The version's read knows the hierarchy it made holds no cycle: the
    // strict read's cycle check has nothing to find.
    bool acyclic = false;
    // The version's passes over the nodes of a scene, run after the check.
    std::function<void(VykScene*)> nodeFixups;
};

// Whether reads under settings are strict: not when
// "Import|AdvOptGrp|FileFormat|Vyk|RelaxedVykCheck" is on.
bool VykNativeReadIsStrict(const VykIOSettings* settings);

// After the sections of a read with outcome ok: the scene check (strict reads
// only) and the node fix-ups of a scene, then, for a read that succeeded,
// what tail asks for. Returns the outcome; nothing after the check changes a
// document whose read failed.
bool VykFinishNativeRead(const VykNativeReadTail& tail, VykDocument* document, VykScene* scene, VykFieldIO* io,
                         bool ok, VykStatus* status, const VykIOSettings* settings);

// The final outcome: a strict read that left code InvalidFile in the status
// fails even though its steps succeeded.
bool VykRefuseInvalidFile(const VykNativeReadTail& tail, bool ok, const VykStatus* status);

// Objects of nested documents lose "<document name>::" from their names.
void VykRemoveDocumentNamePrefixes(VykDocument* document);
