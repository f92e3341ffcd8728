// A 3DS camera's lens gives its horizontal angle of view; the SDK's cameras
// keep a vertical one in their default aperture mode. The two convert
// through the film's aspect (aperture width / height times the squeeze).
#pragma once

// A vertical field of view (degrees) as the horizontal one of the aperture;
// the angle as it is for a zero aperture height.
double Vyk3dsHorizontalFieldOfView(double vertical, double apertureWidth, double apertureHeight, double squeeze);
// The inverse: a horizontal field of view as the vertical one.
double Vyk3dsVerticalFieldOfView(double horizontal, double apertureWidth, double apertureHeight, double squeeze);
