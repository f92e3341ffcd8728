// Every cut of a small motion file through the importer: the read is refused
// and leaves the scene as it was, or it brings back what the whole file
// brings, or it says that the file ends early. It never reads less as a
// plain success.
#include "VykAcclaimTestData.h"
#include "VykBvhDamagedCases.h"
#include "VykHtrTestSupport.h"

#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

#include <cstdio>

namespace vyk_motion_cut_test {

using vyk_bvh_test::kSix;
using vyk_bvh_test::kThree;
using vyk_bvh_test::SmallBvh;

// Three frames of two markers as the TRC writer lays them out.
const std::string kTrc = "PathFileType\t4\t(X/Y/Z)\tcut.trc\t\n"
                         "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\t"
                         "OrigNumFrames\t\n"
                         "30.00\t30.00\t3\t2\tmm\t30.00\t1\t3\t\n"
                         "Frame#\tTime\tA\t\t\tB\t\t\t\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\t\n\n"
                         "1\t0.000\t10.00000\t20.00000\t30.00000\t40.00000\t50.00000\t60.00000 \n"
                         "2\t0.033\t11.50000\t21.50000\t31.50000\t41.50000\t51.50000\t61.50000 \n"
                         "3\t0.067\t12.25000\t22.25000\t32.25000\t42.25000\t52.25000\t62.25000 \n";

// Three frames of two markers make six lines. No two numbers are alike, so a value that is dropped
// or shifted changes the dump.
const std::string kAoa = "frames = 3 markers = 2 Hz = 30\n"
                         "1.5 2.5 3.5\n4.5 5.5 6.5\n"
                         "7.25 8.25 9.25\n10.25 11.25 12.25\n"
                         "13.75 14.75 15.75\n16.75 17.75 18.75\n";

// The values differ from frame to frame (knee 13, 26, 39), so a lost or repeated frame cannot pass
// for the whole motion.
const std::string kAmc = ":SAMPLES-PER-SECOND 30\n:FRAME-RANGE 1-3\n:FULLY-SPECIFIED\n:DEGREES\n"
                         "1\nroot 1 0 0 0 0 0\nhip 0 0 5\nknee 13\n"
                         "2\nroot 2 0 0 0 0 0\nhip 0 0 10\nknee 26\n"
                         "3\nroot 3 0 0 0 0 0\nhip 0 0 15\nknee 39\n";

// One row of the test: a complete file and what its cuts may lead to.
struct Format
{
    const char* what;
    // The stem has to be cut, because the test looks the take up under that name to find the frame
    // times.
    std::string file; // the name every cut is read under
    std::string text;
    // AMC names bones but does not define them, so it needs the ASF skeleton in the scene first.
    const char* before; // a file imported first into each scene, or null
    int frames;
    // Checked in both directions: where this is false, no cut at all may be read with a notice.
    bool notices; // a cut inside the last value is read with the notice
};

class MotionCutFile : public vyk_bvh_test::BvhSceneTest
{
protected:
    // Node names and global transforms at the whole file's frame times,
    // and the takes' spans.
    std::string Dump(VykScene* scene, const std::vector<VykTime>& times)
    {
        std::string out;
        char line[256];
        for (int i = 0; i < scene->GetTakeInfoCount(); ++i) {
            const VykTakeInfo* take = scene->GetTakeInfo(i);
            std::snprintf(line, sizeof(line), "take %s %lld %lld\n", take->name.Buffer(),
                          static_cast<long long>(take->localTimeSpan.GetStart().Get()),
                          static_cast<long long>(take->localTimeSpan.GetStop().Get()));
            out += line;
        }
        // The list grows while the loop walks it, which gives the nodes level by level. The loop
        // goes by index because push_back may move the storage and would invalidate iterators.
        std::vector<VykNode*> nodes{scene->GetRootNode()};
        for (size_t n = 0; n < nodes.size(); ++n) {
            VykNode* node = nodes[n];
            out += node->GetName();
            for (const VykTime& time : times) {
                const VykAffineMatrix m = node->EvaluateGlobalTransform(time);
                // Three columns of each of the four rows, rounded to four decimals: smaller
                // differences do not count, while the take spans above are compared to the tick.
                for (int r = 0; r < 4; ++r) {
                    std::snprintf(line, sizeof(line), " %.4f %.4f %.4f", m.GetRow(r)[0], m.GetRow(r)[1],
                                  m.GetRow(r)[2]);
                    out += line;
                }
            }
            out += "\n";
            for (int c = 0; c < node->GetChildCount(); ++c)
                nodes.push_back(node->GetChild(c));
        }
        return out;
    }

    // A fresh scene holding what the format's first file brings.
    VykScene* Prepared(const Format& format, const std::string& beforePath)
    {
        // The caller owns the scene and destroys it; a new one for each cut keeps the result of
        // one read out of the next.
        VykScene* scene = VykScene::Create(mManager, "cut");
        if (format.before) {
            EXPECT_TRUE(Import(beforePath, scene)) << mStatus.GetErrorString();
        }
        return scene;
    }
};

TEST_F(MotionCutFile, EveryCutIsRefusedOrReadWholeOrNoticed)
{
    const Format formats[] = {
        {"TRC", "cut.trc", kTrc, nullptr, 3, true},
        {"AOA", "cut.aoa", kAoa, nullptr, 3, true},
        {"BVH", "cut.bvh", SmallBvh(kSix, kThree, "3",
                                    "1 2 3 10 20 30 5 6 7\n4 5 6 15 25 35 8 9 10\n7 8 9 20 30 40 11 12 13\n"),
         nullptr, 3, true},
        {"HTR", "cut.htr", vyk_htr_test::HtrText(vyk_htr_test::HtrTestSkeleton(), {}, {0, 1, 2}), nullptr, 3, true},
        {"ASF", "cut.asf", vyk_acclaim_test::kLegAsf, nullptr, 1, false},
        {"AMC", "cut.amc", kAmc, vyk_acclaim_test::kLegAsf, 3, true},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(format.what);
        const std::string beforePath = format.before ? mFolder.WriteFile("leg.asf", format.before) : "";

        // What the whole file brings, at its frames' times.
        VykScene* whole = Prepared(format, beforePath);
        ASSERT_TRUE(Import(mFolder.WriteFile(format.file, format.text), whole)) << mStatus.GetErrorString();
        // Time 0 stands in when the file brings no take named cut. Otherwise the frames are spread
        // evenly over the span: three frames give start, middle and stop. The single-frame case
        // avoids a division by zero.
        std::vector<VykTime> times{VykTime(0)};
        if (const VykTakeInfo* take = whole->FindTakeInfo("cut")) {
            const int64_t start = take->localTimeSpan.GetStart().Get();
            const int64_t stop = take->localTimeSpan.GetStop().Get();
            times.clear();
            for (int f = 0; f < format.frames; ++f)
                times.emplace_back(start + (format.frames > 1 ? (stop - start) / (format.frames - 1) * f : 0));
        }
        const std::string expected = Dump(whole, times);
        whole->Destroy();

        int refused = 0, noticed = 0, saidEarly = 0;
        // Starts at one byte and stops one short of the full length, so neither an empty file nor
        // the whole one is tried.
        for (size_t cut = 1; cut < format.text.size(); ++cut) {
            // Shows up to 20 characters before the cut: a cut at 25 shows characters 5 to 24, a
            // cut at 5 shows the first five.
            SCOPED_TRACE(testing::Message() << "cut at " << cut << ": ..."
                                            << format.text.substr(cut > 20 ? cut - 20 : 0, cut > 20 ? 20 : cut));
            // A new log for each cut, or a notice from an earlier one would count again. It is in
            // place before Prepared runs, so a detail logged for the first file would count too.
            VykIssueLog::Destroy(mManager);
            VykIssueLog* log = VykIssueLog::Create(mManager, VykString(), VykString());
            VykScene* scene = Prepared(format, beforePath);
            const std::string before = Dump(scene, times);
            const bool read = Import(mFolder.WriteFile(format.file, format.text.substr(0, cut)), scene);
            const VykIssueEntry* entry = log->GetEntry(VykIssueLog::eReadingOrWriting);
            const bool notice = entry && entry->GetDetailCount() > 0;
            if (!read) {
                ++refused;
                EXPECT_NE(mStatus.GetCode(), 0);
                EXPECT_STRNE(mStatus.GetErrorString(), "");
                // A refusal may give another reason, so this is only counted; at least one per
                // format must say it.
                if (std::string(mStatus.GetErrorString()).find("the file ends early") != std::string::npos)
                    ++saidEarly;
                EXPECT_EQ(Dump(scene, times), before);
            } else if (notice) {
                ++noticed;
                // The scene is not compared here, since a cut value can still be a number: "knee
                // 39" cut to "knee 3" reads as 3. The notice is what tells the caller.
                EXPECT_NE(std::string(entry->GetDetail(0)->Buffer()).find("ends early"), std::string::npos);
            } else {
                // Read without a word, so nothing may be missing, as when only the final line
                // break is cut off.
                EXPECT_EQ(Dump(scene, times), expected);
            }
            scene->Destroy();
        }
        // The counts show that the cuts really reached these outcomes; without them a format could
        // pass on silent full reads alone.
        EXPECT_GT(refused, 0);
        EXPECT_GT(saidEarly, 0);
        EXPECT_EQ(noticed > 0, format.notices);
        VykIssueLog::Destroy(mManager);
    }
}

} // namespace vyk_motion_cut_test
