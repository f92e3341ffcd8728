// The node records of a VYK write: "Model" records (version, shading,
// culling), the "NodeAttribute" and "Geometry" records with their subtype,
// and the attribute bodies by attribute type (null, marker, skeleton,
// camera, stereo camera, switcher, light); geometry bodies are written by
// the geometry and shape writers.
#pragma once

class VykCamera;
class VykCameraStereo;
class VykCameraSwitcher;
class VykDocument;
class VykNativeWriter7Impl;
class VykNode;
class VykNodeAttribute;
class VykObject;

class VykNodeRecordWriter
{
public:
    explicit VykNodeRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The records of every savable node, or node attribute, of the document
    // but passOn; false when cancelled or without document.
    bool WriteNodes(VykDocument* document, const VykObject* passOn);
    bool WriteNodeAttributes(VykDocument* document, const VykObject* passOn);
    bool WriteModel(VykNode* node);
    // The type a node's "Model" record names: its attribute's, "Null"
    // without one or when the include switches left it out.
    const char* WrittenTypeName(const VykNode* node) const;

    // Attribute bodies the older layout writes in its own order too.
    void WriteTypeFlags(const VykObject* object);
    void WriteNullAttribute(const VykNodeAttribute* attribute);
    bool WriteCamera(const VykCamera* camera);
    void WriteCameraStereo(const VykCameraStereo* stereo);
    void WriteCameraSwitcher(const VykCameraSwitcher* switcher);
    void WriteLight(const VykNodeAttribute* light);

private:
    void WriteNodeAttributeBody(VykNodeAttribute* attribute);

    VykNativeWriter7Impl& mRecords;
};
