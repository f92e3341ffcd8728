// The lines of a BVH file, one operation per kind.
#include "vyksdk/formats/motion/VykBvhFile.h"

#include <cmath>

namespace vyk_bvh_file_writing_detail {

// Offsets within 1e-5 of zero are written as 0.
double BvhZeroed(double value)
{
    // A NaN fails the comparison and also becomes 0.
    return std::fabs(value) > 1e-5 ? value : 0.0;
}

} // namespace vyk_bvh_file_writing_detail

void VykBvhFile::WriteOffset(const VykVector4& offset, int32_t indent)
{
    using vyk_bvh_file_writing_detail::BvhZeroed;
    Print(indent, "%s %g %g %g\n", "OFFSET", BvhZeroed(offset[0]), BvhZeroed(offset[1]), BvhZeroed(offset[2]));
}

// The brace stays open: the caller writes the children or an end site next, then closes it with
// WriteJointEnd.
void VykBvhFile::WriteJointHeader(const char* name, bool isRoot, const VykVector4& offset, int32_t indent,
                                  bool rotationOnly)
{
    if (isRoot)
        Print(indent, "HIERARCHY\n");
    Print(indent, "%s %s\n", isRoot ? "ROOT" : "JOINT", name ? name : "");
    Print(indent, "{\n");
    WriteOffset(offset, indent + 1);
    // The root keeps its position channels even with rotationOnly. WriteFrameValues tests the same
    // condition and uses the same channel order, or the columns would not fit the declared
    // channels.
    if (isRoot || !rotationOnly)
        Print(indent + 1, "%s 6 %s %s %s %s %s %s\n", "CHANNELS", "Xposition", "Yposition", "Zposition", "Zrotation",
              "Xrotation", "Yrotation");
    else
        Print(indent + 1, "%s 3 %s %s %s\n", "CHANNELS", "Zrotation", "Xrotation", "Yrotation");
}

// This block closes itself and declares no channels, so it needs neither WriteJointEnd nor frame
// values.
void VykBvhFile::WriteEndSite(const VykVector4& offset, int32_t indent)
{
    Print(indent, "End Site\n");
    Print(indent, "{\n");
    WriteOffset(offset, indent + 1);
    Print(indent, "}\n");
}

void VykBvhFile::WriteJointEnd(int32_t indent)
{
    Print(indent, "}\n");
}

void VykBvhFile::WriteMotionHeader(int32_t frameCount, double frameTime)
{
    Print(0, "MOTION\n");
    Print(0, "%s\t%d\n", "Frames:", frameCount);
    // Six significant digits are kept: 1/30 is written as 0.0333333, and RoundedRate turns its
    // reciprocal, about 30.00003, back into 30.
    Print(0, "%s\t%g\n", "Frame Time:", frameTime);
}

void VykBvhFile::WriteFrameValues(bool isRoot, const VykVector4& translation, const VykVector4& rotation,
                                  bool rotationOnly)
{
    // Adding zero turns a negative zero of the decomposition into "0".
    const double z = rotation[2] + 0.0, x = rotation[1] + 0.0, y = rotation[0] + 0.0;
    // Values end in a space, not a newline, so the joints of one frame share a line and must
    // follow the order of their headers.
    if (!isRoot && rotationOnly)
        Print(0, "%g %g %g ", z, x, y);
    else
        Print(0, "%g %g %g %g %g %g ", translation[0] + 0.0, translation[1] + 0.0, translation[2] + 0.0, z, x, y);
}

void VykBvhFile::EndFrame()
{
    // Ends the line once all joints are written, since the reader fetches one line per frame.
    Print(0, "\n");
}
