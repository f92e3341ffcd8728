// The table of damaged HTR input that every read must refuse cleanly.
#pragma once

#include "VykHtrTestSupport.h"

#include <string>
#include <vector>

namespace vyk_htr_test {

// Builds broken HTR texts, each paired with a label for the test output. DamagedHtrCases renders
// one well-formed text and derives the cases from it, either by cutting it short or by swapping
// one piece through HtrReplaced; only the last case is written out by hand. The patterns must
// match the rendered text character for character, since HtrReplaced returns the text undamaged
// when it finds no match.
struct DamagedHtr
{
    const char* what;
    std::string text;
};

// text with the first occurrence of from replaced by to.
inline std::string HtrReplaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

inline std::vector<DamagedHtr> DamagedHtrCases()
{
    const std::string good = HtrText(HtrTestSkeleton(), HtrTestLayout(), {0, 1, 2});
    std::vector<DamagedHtr> cases;
    // Cut inside every section: header, hierarchy, base positions, each frame section.
    const char* cuts[] = {"NumFrames",   "Hips\tGLOBAL", "[BasePosition]", "Head\t0\t180",
                          "[Chest]\n1", "[Hips]\n1",     "[Head]\n1\t0"};
    // Each cut keeps half of its marker: NumFrames has nine characters, 9 / 2 = 4, so that text
    // ends in "NumF".
    for (const char* cut : cuts)
        cases.push_back({cut, good.substr(0, good.find(cut) + std::string(cut).size() / 2)});
    cases.push_back({"last frame line", good.substr(0, good.find("[EndOfFile]") - 8)});
    // 10^9 still fits a 32-bit int, so the number itself parses and the refusal has to come from a
    // later check or from running out of rows.
    cases.push_back({"10^9 segments", HtrReplaced(good, "NumSegments 3", "NumSegments 1000000000")});
    cases.push_back({"negative segments", HtrReplaced(good, "NumSegments 3", "NumSegments -3")});
    cases.push_back({"10^9 frames", HtrReplaced(good, "NumFrames 3", "NumFrames 1000000000")});
    cases.push_back({"scale factor 0", HtrReplaced(good, "ScaleFactor 1", "ScaleFactor 0")});
    cases.push_back({"scale factor -2", HtrReplaced(good, "ScaleFactor 1", "ScaleFactor -2")});
    // Parsing in the manner of strtod accepts inf, and a test for greater than zero alone lets it
    // pass.
    cases.push_back({"scale factor inf", HtrReplaced(good, "ScaleFactor 1", "ScaleFactor inf")});
    cases.push_back({"data type", HtrReplaced(good, "DataType HTRS", "DataType HTRX")});
    cases.push_back({"file type", HtrReplaced(good, "FileType htr", "FileType trc")});
    cases.push_back({"rotation order", HtrReplaced(good, "EulerRotationOrder ZYX", "EulerRotationOrder ZZY")});
    cases.push_back({"rotation units", HtrReplaced(good, "RotationUnits Degrees", "RotationUnits Grads")});
    cases.push_back({"bone axis", HtrReplaced(good, "BoneLengthAxis Y", "BoneLengthAxis W")});
    cases.push_back({"self parent", HtrReplaced(good, "Head\tChest", "Head\tHead")});
    cases.push_back({"parent cycle", HtrReplaced(good, "Chest\tHips", "Chest\tHead")});
    cases.push_back({"two roots", HtrReplaced(good, "Head\tChest", "Head\tNeck")});
    // Chest already hangs below Hips, so this also closes a loop, with no GLOBAL row left.
    cases.push_back({"no root", HtrReplaced(good, "Hips\tGLOBAL", "Hips\tChest")});
    cases.push_back({"base out of order", HtrReplaced(good, "[BasePosition]\nChest", "[BasePosition]\nHips")});
    cases.push_back({"base value", HtrReplaced(good, "Head\t0\t180", "Head\t0\tx")});
    cases.push_back({"no animation", good.substr(0, good.find("[Chest]")) + "[EndOfFile]\n"});
    cases.push_back({"hierarchy before header", HtrReplaced(good, "[Header]", "[SegmentNames&Hierarchy]")});
    cases.push_back({"unknown section", HtrReplaced(good, "[Head]", "[Neck]")});
    cases.push_back({"section twice", HtrReplaced(good, "[Head]", "[Hips]")});
    cases.push_back({"frame rotation", HtrReplaced(good, "[Hips]\n1\t0\t0\t0\t0", "[Hips]\n1\t0\t0\t0\tnan")});
    cases.push_back({"frame scaling", HtrReplaced(good, "\t1.5\n[Head]", "\t-\n[Head]")});
    cases.push_back({"duplicate names", HtrReplaced(good, "Head\tChest", "Chest\tHips")});
    cases.push_back({"name of 300 characters", HtrReplaced(good, "Head\tChest", std::string(300, 'h') + "\tChest")});
    // The explicit length of 12 keeps the leading zero byte; without it the literal would end
    // there and give an empty string.
    cases.push_back({"bytes", std::string("\0\xff[Header]\n\x01", 12)});
    return cases;
}

} // namespace vyk_htr_test
