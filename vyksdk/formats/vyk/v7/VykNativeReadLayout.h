// What the record layout of a file changes in the shared record readers:
// the VYK 7 layout, or the older one that VYK 5 and VYK 6 files share
// (property blocks of "Property" entries, objects named rather than
// numbered, geometry bodies inside their records, texture element records).
// Each member answers one question a record reader asks of the layout.
#pragma once

struct VykNativeReadLayout
{
    static VykNativeReadLayout Vyk5();
    static VykNativeReadLayout Vyk6();
    static VykNativeReadLayout Vyk7();

    // ---- Property blocks
    // The name of a block's entries: "Property" in the older layout, "P".
    const char* propertyEntryName = "P";
    // "Properties60" blocks, read when a record holds no "Properties70", and
    // read straight from the held bytes of a binary file.
    bool properties60 = false;
    // A node's block carries the entries of its attribute, flagged "N".
    bool attributeEntriesInNode = false;
    // An entry whose parent property is missing becomes a property of the
    // object under its whole name.
    bool orphanEntriesKept = false;
    // Entries carry the two flag groups (the "L" and "M" letters).
    bool propertyFlagGroups = true;
    // A blob value is sized only once the file shows its bytes; a size
    // below 1 is an empty value.
    bool blobBytesCheckedFirst = false;
    // User property limits in the older typed form: always present, as the
    // value's type, and an enum list ending at a trailing "~".
    bool typedUserLimits = false;
    // Thumbnail pixels may be stored as one int value per byte.
    bool thumbnailPixelInts = false;
    // A template without a property block is dropped.
    bool templatesNeedBlock = false;

    // ---- Objects and references
    // "References" entries name their objects without an id.
    bool referencesById = true;
    // Every referenced document is told, not only the named ones.
    bool allReferencedDocumentsTold = false;
    // Producer cameras and switcher nodes are connected to the scene too.
    bool producerNodesInScene = false;
    // Names the writer made unique come back to their own after the read.
    bool namesMadeUnique = false;

    // ---- Geometry
    // Mesh, patch, trimmed-surface and NURBS surface bodies carry their own
    // property block (an older-layout body leaves it to the record around it).
    bool geometryBodyProperties = true;
    // "Nurb" records of the older layout: both directions periodic without
    // "Form", an unknown form none, more knots than needed allowed, their
    // own messages.
    bool olderNurbsForms = false;
    // Shapes are "Shape" sub-records of their geometry.
    bool shapesInGeometry = false;
    // Shapes come whole from their records; otherwise they are expanded
    // from their sparse form after the read.
    bool shapesReadWhole = false;
    // A shape's weight may be named after its channel.
    bool shapeWeightByChannel = false;
    // Texture element records of their own beside the layer elements;
    // materials and textures named by index; subdivision meshes attached
    // after the read.
    bool textureElementRecords = false;
    bool layerElementsByIndex = false;
    bool subdivisionsAttached = false;

    // ---- Characters
    // Character poses hold a nested version-5 document whatever the version.
    bool nestedCharacterPoses = false;
};
