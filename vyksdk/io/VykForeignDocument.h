// The refusal of a read into a document of another manager than the one the
// read makes its objects in: objects of two managers are never connected
// (each manager destroys its own, so either teardown would reach objects the
// other has freed).
#pragma once

class VykDocument;
class VykManager;
class VykStatus;

// True, with code 1 and a text that says why in the status (when given), when
// the document and the manager are both given and the document belongs to
// another manager.
bool VykRefuseForeignDocument(const VykDocument* document, const VykManager* manager, VykStatus* status);
