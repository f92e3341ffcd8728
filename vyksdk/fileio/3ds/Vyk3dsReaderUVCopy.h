// The UV copy the 3DS reader gives a second texture layer: the destination
// takes over the source's direct array (two doubles per entry) and index array.
#pragma once

class VykLayerElementUV;

void Vyk3dsCopyUVElement(VykLayerElementUV* destination, VykLayerElementUV* source);
