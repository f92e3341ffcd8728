// The check the VYK 5 reader and writer make of the document they are given:
// only a scene is read into or written.
#pragma once

class VykDocument;
class VykStatus;

// False, with code 1 "Invalid document handle" or "Document not supported"
// in the status (when given), for a null document or one that is no scene.
bool VykAcceptSceneDocument(const VykDocument* document, VykStatus* status);
