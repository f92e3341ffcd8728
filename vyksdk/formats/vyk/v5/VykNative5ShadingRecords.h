// The texture and material records of the VYK 5 layout, shared by its writer
// and reader and by the readers of older documents nested in other files.
// The layout knows one fixed material (ambient, diffuse, specular and
// emissive colours, shininess, alpha, reflectivity): the writer folds the
// colour-and-factor properties of a surface material into these values.
#pragma once

#include "vyksdk/foundation/VykString.h"

class VykFieldIO;
class VykFileTexture;
class VykSurfaceMaterial;
class VykTexture;

// The fixed material of the layout.
struct VykNative5MaterialValues
{
    VykString shadingModel;
    double ambient[3] = {0.0, 0.0, 0.0};
    double diffuse[3] = {0.0, 0.0, 0.0};
    double specular[3] = {0.0, 0.0, 0.0};
    double emissive[3] = {0.0, 0.0, 0.0};
    double shininess = 0.0;
    double alpha = 1.0;
    double reflectivity = 0.0;
};

// Folds the material into the fixed values: a Phong material's colours times
// their factors, its "ShininessExponent" and "ReflectionFactor"; a Lambert's
// without specular, shininess and reflectivity; any other class by property
// names looked up ignoring case (a missing factor counts as 1, a missing
// colour stays 0). Alpha is 1 - mean of "TransparentColor" times
// "TransparencyFactor" (either alone when the other is missing). Returns the
// reflectivity.
double VykComputeNative5Material(const VykSurfaceMaterial* material, VykNative5MaterialValues& out);

// "Texture" with the prefixed name and its block; the animated-member lists
// name the texture's keyed "Translation", "Rotation", "Scaling" and alpha.
void VykWriteNative5Texture(VykFieldIO& io, VykTexture* texture);
// "Material" with the prefixed name and its block of folded values.
void VykWriteNative5Material(VykFieldIO& io, VykSurfaceMaterial* material);

// The old layout's "Texture" field, begun and its values unread: the name,
// then the block's fields. Values outside the word tables read as 0.
void VykReadNative5Texture(VykFieldIO& io, VykFileTexture* texture);
// The old layout's "Material" field, begun and its values unread. Colours
// come with factor 1, "Alpha" as transparency, "Shininess" of sections older
// than version 3000 divided by 1.28.
void VykReadNative5Material(VykFieldIO& io, VykSurfaceMaterial* material);
