// Small BVH texts built by the tests, and the table of damaged BVH input
// that every read must refuse cleanly.
#pragma once

#include <string>
#include <vector>

namespace vyk_bvh_test {

// A two-joint file; CHANNELS lines and rows are the caller's.
inline std::string SmallBvh(const std::string& rootChannels, const std::string& childChannels,
                            const std::string& frames, const std::string& rows, const char* eol = "\n")
{
    std::string text = std::string("HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS ") + rootChannels +
                       "\n  JOINT LeftHand\n  {\n    OFFSET 1 2 3\n    CHANNELS " + childChannels +
                       "\n    End Site\n    {\n      OFFSET 0 4 0\n    }\n  }\n}\nMOTION\nFrames: " + frames +
                       "\nFrame Time: 0.0333333\n" + rows;
    // The swap runs over the finished text, so line breaks inside rows turn into eol too and a CR
    // LF file has no bare LF left in it.
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += eol;
        else
            out += c;
    }
    return out;
}

// With kSix on the root and kThree on the child, a full row holds 9 values, the root's six first.
inline const std::string kSix = "6 Xposition Yposition Zposition Zrotation Xrotation Yrotation";
inline const std::string kThree = "3 Zrotation Xrotation Yrotation";

struct DamagedBvh
{
    // Also serves as a key: DamagedInputFailsCleanly compares it with "truncated" to ask for the
    // message about an early end.
    const char* what;
    std::string text;
};

inline std::vector<DamagedBvh> DamagedBvhCases()
{
    const std::string good = SmallBvh(kSix, kThree, "2", "0 0 0 0 0 0 0 0 0\n1 1 1 1 1 1 1 1 1\n");
    // 100001 joints nested in one another and never closed, enough to exhaust the stack of a
    // reader that recurses per joint without a limit.
    std::string deep = "HIERARCHY\nROOT R\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
    for (int i = 0; i < 100000; ++i)
        deep += "JOINT J\n{\nOFFSET 0 0 0\nCHANNELS 0\n";
    // In the bad channel cases the row length fits the declared counts, as in 7 + 3 = 10 values,
    // so the row cannot be the cause of the refusal. The NUL case passes its length, 20, because a
    // string built from the bare literal would stop at the NUL.
    std::vector<DamagedBvh> cases = {
        {"empty", ""},
        {"no hierarchy", "MOTION\n"},
        {"frames 2000000000 over two rows",
         SmallBvh(kSix, kThree, "2000000000", "0 0 0 0 0 0 0 0 0\n1 1 1 1 1 1 1 1 1\n")},
        {"short row", SmallBvh(kSix, kThree, "2", "0 0 0 0 0 0 0 0 0\n1 1 1\n")},
        {"non-finite value", SmallBvh(kSix, kThree, "1", "0 0 0 0 0 nan 0 0 0\n")},
        {"infinite value", SmallBvh(kSix, kThree, "1", "0 0 0 1e999 0 0 0 0 0\n")},
        {"channels 7", SmallBvh("7 Xposition Yposition Zposition Zrotation Xrotation Yrotation Xrotation", kThree,
                                "1", "0 0 0 0 0 0 0 0 0 0\n")},
        {"channels -1", SmallBvh("-1", kThree, "1", "0 0 0\n")},
        {"unknown channel", SmallBvh("1 Wrotation", kThree, "1", "0 0 0 0\n")},
        {"garbage row", SmallBvh(kSix, kThree, "1", "a b c\n")},
        {"nesting past the limit", deep},
        {"NUL bytes", std::string("HIERARCHY\nROOT \0A\n{\n", 20)},
        {"missing brace", "HIERARCHY\nROOT A\nOFFSET 0 0 0\n"},
        {"extra top-level line", "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\n}\nROOT B\n"},
    };
    // The cuts end at different stages: 10 keeps only the HIERARCHY line, 120 stops inside the
    // name LeftHand, 200 stops after "End", and 260 ends just after the Frames line. A change to
    // the text in SmallBvh moves these places.
    for (size_t cut : {10u, 40u, 120u, 200u, 260u})
        cases.push_back({"truncated", good.substr(0, cut)});
    return cases;
}

} // namespace vyk_bvh_test
