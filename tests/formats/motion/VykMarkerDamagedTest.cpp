/*
 * Imports damaged TRC, AOA, MCD and C3D marker files from a temporary folder and checks that a
 * refused file leaves no node below the scene's root. The text formats come from a table of cases,
 * some built by small helpers that vary the declared counts or the size, and all of them must
 * fail. The C3D files come from a shared list that states for each one whether it can still be
 * imported. The text test creates and destroys its own manager, while the C3D test runs on the
 * scene fixture of the marker tests.
 */
#include "tests/formats/motion/VykC3dDamagedCases.h"
#include "tests/formats/motion/VykMarkerTestSupport.h"

#include "vyksdk/formats/VykFormatsStartup.h"

namespace vyk_marker_damaged_test {

using namespace vyk_marker_test;

// The type line and the field-name line only. A case appends its own values line in the order of
// these fields, so it can change one value, such as the rate, and keep the rest sound.
const std::string kTrcV4Head = "PathFileType\t4\t(X/Y/Z)\tx.trc\n"
                               "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\t"
                               "OrigDataStartFrame\tOrigNumFrames\n";
// Names and labels for exactly two markers, to go with a NumMarkers of 2.
const std::string kTrcNames = "Frame#\tTime\tA\t\t\tB\t\t\t\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n";

// The counts are texts so that values such as -1 can be declared as they are. The body stays one
// frame line with 2 * 3 coordinates: declaring 3 frames leaves two lines missing.
std::string TrcWithCounts(const std::string& frames, const std::string& markers)
{
    return kTrcV4Head + "100\t100\t" + frames + "\t" + markers + "\tmm\t100\t1\t2\n" + kTrcNames +
           "1\t0.0\t1\t2\t3\t4\t5\t6\n";
}

// Many markers declared with names for all of them, then many frame lines
// that hold none: the keys would far outgrow the file.
std::string TrcExpandingKeys()
{
    // 400 markers over 4000 frames would make 1.6 million positions, from a text of about 31 KB.
    const int markers = 400, frames = 4000;
    std::string text = kTrcV4Head + "100\t100\t" + std::to_string(frames) + "\t" + std::to_string(markers) +
                       "\tmm\t100\t1\t" + std::to_string(frames) + "\nFrame#\tTime";
    for (int i = 0; i < markers; ++i)
        text += "\tM" + std::to_string(i);
    text += "\n";
    for (int i = 0; i < markers; ++i)
        text += "X\tY\tZ\t";
    text += "\n";
    // Each line holds just the frame number and a time of 0, with no field for a marker.
    for (int i = 0; i < frames; ++i)
        text += std::to_string(i + 1) + "\t0\n";
    return text;
}

struct DamagedCase
{
    const char* behaviour;
    // The name matters as well as the text: AOA and MCD share one syntax, and the extension tells
    // them apart.
    const char* file;
    std::string text;
};

TEST(VykMarkerDamagedInput, FailsCleanlyOnEveryDamagedFile)
{
    // Counts and data disagree in many of these cases: 2 frames of 2 AOA markers need four lines
    // and get three. With 0 frames and 10^9 markers the product is 0, so a limit on the product
    // alone would let the marker count through. The 210,000 tabs are three columns for each of
    // 70,000 markers. The cases with rate 0 or nan carry a complete frame, which leaves the rate
    // as the reason to refuse.
    const DamagedCase cases[] = {
        {"TRC cut in the first line", "a.trc", "PathFileType\t4"},
        {"TRC of another version", "a.trc", "PathFileType\t5\t(X/Y/Z)\tx.trc\n"},
        {"TRC cut in the field names", "a.trc", "PathFileType\t4\t(X/Y/Z)\tx.trc\nDataRate\tCameraRate\n"},
        {"TRC cut in the values", "a.trc", kTrcV4Head + "100\t100\t1\t2\n"},
        {"TRC cut in the names", "a.trc", kTrcV4Head + "100\t100\t1\t2\tmm\t100\t1\t1\nFrame#\tTime\tA\n"},
        {"TRC cut in the labels", "a.trc",
         kTrcV4Head + "100\t100\t1\t2\tmm\t100\t1\t1\nFrame#\tTime\tA\tB\nX1\tY1\tZ1\tX2\n"},
        {"TRC with a wrong label", "a.trc",
         kTrcV4Head + "100\t100\t1\t2\tmm\t100\t1\t1\nFrame#\tTime\tA\tB\nX1\tY1\tZ1\tX2\tQ2\tZ2\n1\t0\t1\n"},
        {"TRC cut in the frames", "a.trc", TrcWithCounts("3", "2")},
        {"TRC frame without a time", "a.trc",
         kTrcV4Head + "100\t100\t1\t2\tmm\t100\t1\t1\n" + kTrcNames + "1\n"},
        {"TRC of 10^9 markers", "a.trc", TrcWithCounts("1", "1000000000")},
        {"TRC of 2^31 - 1 frames", "a.trc", TrcWithCounts("2147483647", "2")},
        {"TRC of negative counts", "a.trc", TrcWithCounts("-1", "2")},
        {"TRC with rate 0", "a.trc",
         kTrcV4Head + "0\t100\t1\t2\tmm\t100\t1\t1\n" + kTrcNames + "1\t0\t1\t2\t3\t4\t5\t6\n"},
        {"TRC with rate nan", "a.trc",
         kTrcV4Head + "nan\t100\t1\t2\tmm\t100\t1\t1\n" + kTrcNames + "1\t0\t1\t2\t3\t4\t5\t6\n"},
        {"TRC whose keys outgrow the file", "a.trc", TrcExpandingKeys()},
        {"TRC of 70,000 extra columns", "a.trc",
         kTrcV4Head + "100\t100\t1\t2\tmm\t100\t1\t1\n" + kTrcNames + "1\t0\t" + std::string(210000, '\t') + "\n"},
        {"AOA without a header", "a.aoa", "1 2 3\n4 5 6\n"},
        {"AOA cut in the header", "a.aoa", "frames = 2 markers ="},
        {"AOA cut in the frames", "a.aoa", "frames = 2 markers = 2 Hz = 60\n1 2 3\n4 5 6\n7 8 9\n"},
        {"AOA line cut short", "a.aoa", "frames = 1 markers = 1 Hz = 60\n1 2\n"},
        {"AOA of 10^9 markers", "a.aoa", "frames = 2 markers = 1000000000 Hz = 60\n1 2 3\n"},
        {"AOA of 10^9 markers and no frames", "a.aoa", "frames = 0 markers = 1000000000 Hz = 60\n"},
        {"AOA of 2^31 - 1 frames and markers", "a.aoa", "frames = 2147483647 markers = 2147483647 Hz = 60\n1 2 3\n"},
        {"AOA with rate nan", "a.aoa", "frames = 1 markers = 1 Hz = nan\n1 2 3\n"},
        {"AOA with an infinite position", "a.aoa", "frames = 1 markers = 1 Hz = 60\n1 inf 3\n"},
        {"MCD cut in the frames", "a.mcd", "frames = 3 markers = 1 Hz = 60\n1 2 3\n"},
        {"MCD empty", "a.mcd", ""},
    };
    VykTestTempFolder folder("vyk-marker");
    VykManager* manager = VykManager::Create(VykFormatsKernelRoles());
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // A new scene for each case keeps the child count below from seeing nodes of an earlier
        // one; manager, settings and folder are shared.
        VykScene* scene = VykScene::Create(manager, "scene");
        VykImporter* importer = VykImporter::Create(manager, "importer");
        const std::string path = folder.WriteFile(c.file, c.text);
        // Either step may refuse the file, and Import runs only if Initialize accepted it.
        const bool imported = importer->Initialize(path.c_str(), -1, settings) && importer->Import(scene);
        // EXPECT rather than ASSERT lets a failed case still reach its Destroy calls and the loop
        // go on to the next file.
        EXPECT_FALSE(imported);
        EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 0);
        importer->Destroy();
        scene->Destroy();
    }
    manager->Destroy();
}

using MarkerDamagedC3d = MarkerSceneTest;

// Every damaged C3D file through the importer: a refused one leaves the
// scene as it was; one with sound frames imports whatever its records hold.
TEST_F(MarkerDamagedC3d, FailsCleanlyOrImportsEveryDamagedFile)
{
    for (const vyk_c3d_test::DamagedC3d& c : vyk_c3d_test::DamagedC3dCases()) {
        SCOPED_TRACE(c.what);
        mScene->Clear();
        // Building the string from the iterator range keeps zero bytes, which a C string would end
        // at.
        const std::string path = mFolder.WriteFile("damaged.c3d", std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(Import(path), c.importable) << mStatus.GetErrorString();
        if (c.importable) {
            // An importable file has to give one segment node with both of its markers. ASSERT
            // stops the test before GetChild(0) is used on an empty root.
            ASSERT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
            EXPECT_EQ(mScene->GetRootNode()->GetChild(0)->GetChildCount(), 2);
        } else {
            EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
            // The whole message is compared, path included, so a refusal for another reason fails
            // here.
            EXPECT_EQ(mStatus.GetErrorString(), std::string(kCorrupted) + ": " + path);
        }
    }
}

} // namespace vyk_marker_damaged_test
