// The background kept as children of the mesh section: a bitmap, a solid
// colour, a three-colour vertical gradient and which of them is in use.
#pragma once

#include <cstdint>

struct Tk3dsDatabase;

struct Tk3dsBackground
{
    char* bitmapName; // owned, null when none
    float solidColor[3];
    float gradientMidpoint;
    float gradientColor1[3], gradientColor2[3], gradientColor3[3];
    int32_t use; // 0 none, 1 solid colour, 2 gradient, 3 bitmap
};

void InitBackground3ds(Tk3dsBackground** place);
// Frees the bitmap name and the record; a null argument does nothing.
void ReleaseBackground3ds(Tk3dsBackground** place);
void GetBackground3ds(Tk3dsDatabase* db, Tk3dsBackground** place);
void PutBackground3ds(Tk3dsDatabase* db, const Tk3dsBackground* background);
void CopyBackground3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source);
