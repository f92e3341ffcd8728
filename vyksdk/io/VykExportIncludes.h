// What the export include options ask a writer to write: the animation, the
// deformers (skins among them), the cameras, the lights and the bind poses. A writer whose
// format holds one of these leaves it out when its option is off.
#pragma once

class VykIOSettings;
class VykNode;

struct VykExportIncludes
{
    bool animation = true;
    bool deformations = true;
    // On only while the deformations are: a skin is a deformer.
    bool skins = true;
    bool cameras = true;
    bool lights = true;
    bool bindPoses = true;

    // The options of the settings; a missing option, or no settings, counts as on.
    static VykExportIncludes Read(const VykIOSettings* settings);

    // Whether the node's default attribute is written: false for a camera
    // or light whose option is off, true for any other attribute.
    bool WritesAttributeOf(const VykNode* node) const;
    // Whether the node is left out of the file as well: its attribute is
    // left out and was all it held (no children, no other attribute).
    // A node with more stays, as a plain node, so that its children keep
    // their place.
    bool LeavesOutNode(const VykNode* node) const;
};
