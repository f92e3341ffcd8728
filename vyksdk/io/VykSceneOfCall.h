// The document check that opens a format's Read or Write: the call needs a
// scene and an open file.
#pragma once

class VykDocument;
class VykScene;
class VykStatus;

// The document as a scene; null with code 1 and "Invalid document handle"
// (no document) or "Document not supported" (no scene), or with the
// open-failure code and "File not opened" when fileOpen is false.
VykScene* VykSceneOfCall(VykDocument* document, bool fileOpen, VykStatus* status);
