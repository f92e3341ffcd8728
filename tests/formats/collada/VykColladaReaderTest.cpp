// The reader plug-in: opening, reading, the asset, versions, the scene
// element, clips and the messages of each.
#include "VykColladaTestScene.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

#include "tests/support/VykTestLocale.h"

#include <cstring>

namespace vyk_collada_reader_test {

using namespace vyk_collada_test;

TEST_F(ColladaTest, RefusesWhatCannotBeOpenedOrParsed)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* status;
        // What FileOpen returns. When true, the document is well-formed XML and it is Read that
        // must refuse it, as with the lower-case root.
        bool opened;
    };
    const Case cases[] = {
        {"not well formed", "<COLLADA><asset>", "Unable to parse xml/dae file", false},
        {"lower-case root", "<collada version='1.4.1'/>", "Unable to parse xml/dae file", true},
        {"entity declaration", "<!DOCTYPE COLLADA [<!ENTITY e 'x'>]><COLLADA version='1.4.1'/>",
         "Unable to parse xml/dae file", false},
        {"deep nesting", std::string(2000, '\0'), "Unable to parse xml/dae file", false},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // A leading null character is just a marker for the nested case. The text is then built
        // here: 1000 node elements inside each other under the root, 1001 levels deep, and well
        // formed, so that depth is the one thing to refuse.
        if (text[0] == '\0') {
            text = "<COLLADA>";
            for (int i = 0; i < 1000; ++i)
                text += "<node>";
            for (int i = 0; i < 1000; ++i)
                text += "</node>";
            text += "</COLLADA>";
        }
        // Each case has a reader of its own, so a status left by one refusal cannot pass for that
        // of the next.
        VykColladaReader reader(mManager, 0);
        EXPECT_EQ(reader.FileOpen(mFolder.WriteFile("bad.dae", text).c_str()), c.opened) << c.what;
        if (c.opened) {
            EXPECT_FALSE(reader.Read(mScene)) << c.what;
        }
        // The refusal is the status's; the importer posts it to the log.
        EXPECT_STREQ(reader.GetStatus()->GetErrorString(), c.status) << c.what;
        EXPECT_FALSE(HasDetail("Unable to parse xml/dae file")) << c.what;
    }

    VykColladaReader reader(mManager, 0);
    const std::string absent = mFolder.Path() + "/absent.dae";
    EXPECT_FALSE(reader.FileOpen(absent.c_str()));
    // The message joins the path and the system's wording for a missing file, so this comparison
    // holds where the platform words it this way.
    EXPECT_EQ(std::string(reader.GetStatus()->GetErrorString()), "File not opened: " + absent + ": No such file or directory");
    // Closing reports failure when the open before it failed.
    EXPECT_FALSE(reader.FileClose());
    // Read without a parsed document.
    VykColladaReader unopened(mManager, 0);
    EXPECT_FALSE(unopened.Read(mScene));
    EXPECT_STREQ(unopened.GetStatus()->GetErrorString(), "File not opened");
    // This reader has no open document either, yet the message is about the scene: the null scene
    // is checked before the missing document.
    VykColladaReader nothing(mManager, 0);
    EXPECT_FALSE(nothing.Read(nullptr));
    EXPECT_STREQ(nothing.GetStatus()->GetErrorString(), "Invalid document handle");
}

// libxml2 parses one element in time quadratic in its attributes: a document
// that may hold more on one element than the reader reads is refused before
// the parse, with its message.
TEST_F(ColladaTest, RefusesMoreAttributesOnOneElementThanItReads)
{
    // The limit is taken from the reader's own constant, so the cases and the expected message
    // follow when it changes.
    const int most = static_cast<int>(VykColladaXmlTree::kMaxAttributes);
    // The root with version and count - 1 attributes more.
    auto root = [](int count, const std::string& doctype = "") {
        std::string text = doctype + "<COLLADA version='1.4.1'";
        // Counting starts at 1 because version is already one attribute: root(3) gives version, a1
        // and a2.
        for (int i = 1; i < count; ++i)
            text += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
        return text + "/>";
    };
    auto utf16 = [](const std::string& text) {
        // The two bytes are the byte order mark of little-endian UTF-16. Following each character
        // with a zero byte is a correct encoding for ASCII only, which is what root writes.
        // Attributes must be counted in this encoding too, not just in single-byte text.
        std::string bytes = "\xFF\xFE";
        for (char c : text) {
            bytes += c;
            bytes += '\0';
        }
        return bytes;
    };
    std::string defaults = "<!DOCTYPE COLLADA [<!ATTLIST COLLADA";
    // The loop includes most, so the DTD declares most + 1 attributes with default values. The
    // root itself writes only version: the excess comes from the declarations, which an XML parser
    // may add to the element.
    for (int i = 0; i <= most; ++i)
        defaults += " d" + std::to_string(i) + " CDATA 'x'";
    defaults += ">]>";
    const struct
    {
        const char* what;
        std::string text;
        bool opened;
    } kCases[] = {
        {"as many as it reads", root(most), true},
        {"one more", root(most + 1), false},
        {"64000 on one element", root(64000), false},
        {"64000 in UTF-16", utf16(root(64000)), false},
        {"a DTD declaring more for one element", root(1, defaults), false},
    };
    const std::string message = "The document may hold more than " + std::to_string(most) +
                                " attributes on one element, more than the COLLADA reader reads";
    for (const auto& c : kCases) {
        VykColladaReader reader(mManager, 0);
        EXPECT_EQ(reader.FileOpen(mFolder.WriteFile("many.dae", c.text).c_str()), c.opened) << c.what;
        if (c.opened)
            continue;
        // The refusal is the status's; the importer posts it to the log.
        EXPECT_EQ(reader.GetStatus()->GetErrorString(), message) << c.what;
        EXPECT_FALSE(HasDetail(message)) << c.what;
    }
}

TEST_F(ColladaTest, WarnsAboutVersionsAndTheSceneElement)
{
    struct Case
    {
        std::string text;
        const char* detail;  // null: no message
    };
    const char* old = "Old Collada format (%s). This format is weakly supported and could cause read errors. "
                      "There is strong support for Collada format 1.4.*.";
    auto format = [](const char* pattern, const char* version) {
        // The pattern is under 150 characters, so 300 bytes hold it with any version used here;
        // snprintf would cut a longer text short.
        char text[300];
        std::snprintf(text, sizeof(text), pattern, version);
        return std::string(text);
    };
    // The cases keep bare pointers to their messages, so the formatted strings need names that
    // live as long as the table; the c_str of a temporary would dangle.
    const std::string oldEmpty = format(old, "");
    const std::string old130 = format(old, "1.3.0");
    // The last four documents follow the chain from the root to the visual scene, each adding the
    // element the one before lacked: no scene, no instance, no library, then no visual scene with
    // the ID. The url #S is reported as S, without its hash.
    const Case cases[] = {
        {Document("", "", "1.4.1"), nullptr},
        {Document("", "", "1.4"), nullptr},
        {Document("", "", "1.3.0"), old130.c_str()},
        {"<COLLADA><scene/></COLLADA>", oldEmpty.c_str()},
        {Document("", "", "1.5.0"),
         "Collada format (1.5.0)  newer than supported format 1.4.*. Might be weakly supported."},
        {"<COLLADA version='1.4.1'/>", "There is no <scene> element in this COLLADA file."},
        {"<COLLADA version='1.4.1'><scene/></COLLADA>",
         "There is no <instance_visual_scene> element in the <scene> element."},
        {"<COLLADA version='1.4.1'><scene><instance_visual_scene url='#S'/></scene></COLLADA>",
         "There is no <library_visual_scene> element in this COLLADA file."},
        {"<COLLADA version='1.4.1'><library_visual_scenes/><scene><instance_visual_scene url='#S'/></scene></COLLADA>",
         "There is no <visual_scene> element with ID \"S\"."},
    };
    for (const Case& c : cases) {
        // A new log for each case keeps the messages of one document from satisfying, or spoiling,
        // the check of the next.
        NewLog();
        EXPECT_TRUE(ImportText(c.text)) << c.text;  // the read goes on
        const std::vector<std::string> details = Details();
        if (!c.detail) {
            EXPECT_TRUE(details.empty()) << c.text;
        } else {
            // The message is looked for among those posted and need not be alone: the document
            // without a version also lacks an instance_visual_scene. The first message is printed
            // on failure if there is one.
            EXPECT_TRUE(HasDetail(c.detail)) << c.text << "\n" << (details.empty() ? "" : details[0]);
        }
    }
}

// The libraries and scene instances of the newer version that the reader
// does not read are named, one warning each kind.
TEST_F(ColladaTest, NamesTheLibrariesItPassesOver)
{
    std::string text = Document("<library_kinematics_models><kinematics_model id='k'/></library_kinematics_models>"
                                "<library_joints><joint id='j'/></library_joints><library_joints/>"
                                "<library_physics_scenes/><library_formulas/>",
                                "", "1.5.0");
    // The two scene instances are put in just before the closing scene tag that Document writes.
    // If that tag were absent, find would give npos and replace would throw.
    text.replace(text.find("</scene>"), std::strlen("</scene>"),
                 "<instance_kinematics_scene url='#ks'/><instance_physics_scene url='#ps'/></scene>");
    ASSERT_TRUE(ImportText(text));
    int warnings = 0;
    for (const char* name :
         {"library_kinematics_models", "library_joints", "library_physics_scenes", "library_formulas"}) {
        EXPECT_TRUE(HasDetail(std::string("<") + name + "> is not supported: what it holds is passed over."))
            << name;
    }
    for (const char* name : {"instance_kinematics_scene", "instance_physics_scene"}) {
        EXPECT_TRUE(HasDetail(std::string("<") + name +
                              "> of <scene> is not supported: the scene it names is passed over."))
            << name;
    }
    // HasDetail cannot tell one warning from two, so they are counted. Four kinds of library and
    // two kinds of instance make 6, although library_joints stands twice in the document.
    for (const std::string& detail : Details())
        warnings += detail.find("passed over") != std::string::npos;
    EXPECT_EQ(warnings, 6);
}

TEST_F(ColladaTest, ASceneOnlyMissingWhereTheDocumentInstancesOneIsAnError)
{
    // A document that instances no visual scene reads, as an empty scene,
    // with a warning; one whose instanced visual scene is missing reads the
    // same way but with an error. The status and the log agree either way.
    struct Case
    {
        const char* text;
        // The number of errors expected in the log. Each document draws one message in all, so the
        // number of warnings is 1 minus this.
        int errors;
    };
    const Case cases[] = {
        {"<COLLADA version='1.4.1'><asset><up_axis>Z_UP</up_axis></asset></COLLADA>", 0},
        {"<COLLADA version='1.4.1'><scene/></COLLADA>", 0},
        {"<COLLADA version='1.4.1'><scene><instance_visual_scene url='#S'/></scene></COLLADA>", 1},
    };
    for (const Case& c : cases) {
        NewLog();
        EXPECT_TRUE(ImportText(c.text)) << c.text;
        // The code is 0 even for the document whose instanced visual scene is missing: the import
        // succeeds, and the log alone carries the error.
        EXPECT_EQ(mStatus.GetCode(), 0) << c.text;
        EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0) << c.text;
        const VykIssueList errors(*mLog, eVykIssueError, VykIssueList::eByPosting, false);
        EXPECT_EQ(errors.GetCount(), c.errors) << c.text;
        const VykIssueList warnings(*mLog, eVykIssueWarning, VykIssueList::eByPosting, false);
        EXPECT_EQ(warnings.GetCount(), 1 - c.errors) << c.text;
    }
}

TEST_F(ColladaTest, ReadsTheAssetIntoSettingsAndDocumentInformation)
{
    const std::string text =
        "<COLLADA version='1.4.1'><asset><contributor><author>A  Writer</author><comments>B</comments></contributor>"
        "<title> Two words </title><up_axis>Z_UP</up_axis><unit meter='0.01'/></asset></COLLADA>";
    VykColladaReader reader(mManager, 0);
    ASSERT_TRUE(reader.FileOpen(mFolder.WriteFile("asset.dae", text).c_str()));
    VykAxisSystem axes;
    VykSystemUnit unit;
    // Axes and unit can be asked for once the file is open, before Read. The scale factor counts
    // centimetres, so a unit of 0.01 metres gives 1.0.
    ASSERT_TRUE(reader.GetAxisInfo(&axes, &unit));
    EXPECT_TRUE(axes == VykAxisSystem(3, -2, 0));
    EXPECT_DOUBLE_EQ(unit.GetScaleFactor(), 1.0);
    ASSERT_TRUE(reader.Read(mScene));
    EXPECT_DOUBLE_EQ(mScene->GetGlobalSettings()->GetSystemUnit().GetScaleFactor(), 1.0);
    EXPECT_TRUE(mScene->GetGlobalSettings()->GetAxisSystem() == VykAxisSystem(3, -2, 0));
    const VykDocumentInfo* info = mScene->GetDocumentInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->mAuthor.Buffer(), "A  Writer");  // texts are kept whole
    EXPECT_STREQ(info->mComment.Buffer(), "B");
    // Spaces around a text are dropped while those within it stay: the title loses its outer ones,
    // and the author above keeps both inner ones.
    EXPECT_STREQ(info->mTitle.Buffer(), "Two words");
    // One stack "Take 001" with "Layer0" even without animation.
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    ASSERT_EQ(mScene->GetMemberCount(stacks), 1);
    VykAnimStack* stack = static_cast<VykAnimStack*>(mScene->GetMember(stacks, 0));
    EXPECT_STREQ(stack->GetName(), "Take 001");
    EXPECT_STREQ(stack->GetLayer(0)->GetName(), "Layer0");

    struct Case
    {
        const char* asset;
        double centimetres;
        // Null means that the log is not examined, not that it must be empty.
        const char* warning;
    };
    // Each document here ends at 100 centimetres, the default metre. The text 1e400 is beyond the
    // range of a double, whose largest value is about 1.8e308, so it counts as not finite.
    const Case cases[] = {
        {"", 100.0, nullptr},  // no unit: one metre
        {"<unit meter='NaN'/>", 100.0,
         "The unit of the document is not a positive finite number of metres; it is ignored."},
        {"<unit meter='1e400'/>", 100.0,
         "The unit of the document is not a positive finite number of metres; it is ignored."},
        {"<unit meter='-2'/>", 100.0,
         "The unit of the document is not a positive finite number of metres; it is ignored."},
        {"<up_axis>W_UP</up_axis>", 100.0, "Unrecognized up_axis value: W_UP"},
    };
    for (const Case& c : cases) {
        NewLog();
        VykColladaReader other(mManager, 0);
        ASSERT_TRUE(other.FileOpen(
            mFolder.WriteFile("u.dae", std::string("<COLLADA version='1.4.1'><asset>") + c.asset + "</asset></COLLADA>")
                .c_str()));
        // This reader is not asked to Read, so the warnings must have been posted by now. The
        // variable unit still holds 1.0 from the first document, so 100 shows that the call wrote
        // the default into it.
        ASSERT_TRUE(other.GetAxisInfo(&axes, &unit));
        EXPECT_DOUBLE_EQ(unit.GetScaleFactor(), c.centimetres) << c.asset;
        if (c.warning) {
            EXPECT_TRUE(HasDetail(c.warning)) << c.asset;
        }
    }
}

TEST_F(ColladaTest, ClipsBecomeTakesAndStacks)
{
    // Every placeholder stands for the animation's id except the last, which is the axis. The ids
    // are built from it, so three animations can share a document without clashing.
    const std::string animation =
        "<animation id='%s'><source id='%s-t'><float_array id='%s-ta' count='2'>0 1</float_array></source>"
        "<source id='%s-v'><float_array id='%s-va' count='2'>0 5</float_array></source>"
        "<sampler id='%s-s'><input semantic='INPUT' source='#%s-t'/><input semantic='OUTPUT' source='#%s-v'/></sampler>"
        "<channel source='#%s-s' target='Box/translate.%s'/></animation>";
    // Fills in the id everywhere first and then corrects the end of the target: make("ax", "X")
    // first gives Box/translate.ax and then Box/translate.X.
    auto make = [&](const char* id, const char* axis) {
        std::string text;
        for (size_t i = 0; i < animation.size(); ++i) {
            if (animation.compare(i, 2, "%s") == 0) {
                const size_t before = text.size();
                text += id;
                (void)before;
                // Steps over the s of the placeholder; the loop's own increment steps over the
                // percent sign.
                ++i;
            } else {
                text += animation[i];
            }
        }
        // The last %s is the axis.
        const size_t last = text.rfind(std::string("translate.") + id);
        text.replace(last, std::strlen("translate.") + std::strlen(id), std::string("translate.") + axis);
        return text;
    };
    // The clip walk holds the X animation and run the Y animation, while the Z animation belongs
    // to no clip. That leftover is why three stacks are expected from two clips.
    const std::string text = Document(
        "<library_animation_clips><animation_clip id='walk'><instance_animation url='#ax'/></animation_clip>"
        "<animation_clip id='run'><instance_animation url='#ay'/></animation_clip></library_animation_clips>"
        "<library_animations>" + make("ax", "X") + make("ay", "Y") + make("az", "Z") + "</library_animations>",
        "<node id='Box' name='Box'><translate sid='translate'>0 0 0</translate></node>");
    VykColladaReader reader(mManager, 0);
    ASSERT_TRUE(reader.FileOpen(mFolder.WriteFile("clips.dae", text).c_str()));
    // The takes are available before Read and list the clips alone, in document order; the stack
    // for the Z animation is not among them.
    VykArray<VykTakeInfo*>* takes = reader.GetTakeInfo();
    ASSERT_EQ(takes->GetCount(), 2);
    EXPECT_STREQ((*takes)[0]->name.Buffer(), "walk");
    EXPECT_STREQ((*takes)[1]->name.Buffer(), "run");
    ASSERT_TRUE(reader.Read(mScene));
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    ASSERT_EQ(mScene->GetMemberCount(stacks), 3);
    VykNode* box = Node("Box");
    ASSERT_NE(box, nullptr);
    const VykProperty translation = box->FindProperty("Lcl Translation");
    for (int s = 0; s < 3; ++s) {
        VykAnimStack* stack = static_cast<VykAnimStack*>(mScene->GetMember(stacks, s));
        const char* name = stack->GetName();
        // The channel is chosen by the stack's name, so the order of the stacks does not matter. A
        // stack named neither walk nor run is taken to be the one for Z.
        const char* channel = std::strcmp(name, "walk") == 0 ? "X" : std::strcmp(name, "run") == 0 ? "Y" : "Z";
        VykAnimCurve* curve = translation.GetCurve(stack->GetLayer(0), "Lcl Translation", channel);
        ASSERT_NE(curve, nullptr) << name;
        EXPECT_EQ(curve->GetKeyCount(), 2) << name;
    }
}

// The escapes, clash suffixes and namespaces a read undoes are undone on
// every object of the scene: those it held before the read as well.
TEST_F(ColladaTest, DecodesTheNamesOfTheObjectsHeldAndRead)
{
    struct Case
    {
        const char* name;
        const char* nameSpace;
        const char* decoded;
    };
    // VYKASC032 becomes a space, which is character 32 in ASCII. The _ncl1_2 ending is dropped,
    // and a namespace is cleared while the name stays. The last entry shows that an ordinary name
    // is left alone.
    const Case held[] = {
        {"heldVYKASC032node", "", "held node"},
        {"Held_ncl1_2", "", "Held"},
        {"plain", "ns", "plain"},
        {"untouched", "", "untouched"},
    };
    // The nodes are kept by pointer because the read renames them, and a search by the old name
    // would fail. Entry i here belongs to held[i].
    std::vector<VykNode*> nodes;
    for (const Case& c : held) {
        nodes.push_back(VykNode::Create(static_cast<VykObject*>(mScene), c.name));
        nodes.back()->SetNamespace(c.nameSpace);
    }
    // The same rules for nodes that come from the document, with one more ending that is dropped:
    // a number in parentheses.
    const Case read[] = {
        {"readVYKASC032node", "", "read node"},
        {"Box_ncl1_3", "", "Box"},
        {"Take(12)", "", "Take"},
        {"kept", "", "kept"},
    };
    std::string body;
    // The names go into the attribute unescaped, so a new case must not contain an apostrophe, an
    // ampersand or a less-than sign.
    for (const Case& c : read)
        body += std::string("<node name='") + c.name + "'/>";
    ASSERT_TRUE(ImportText(Document("", body)));
    for (size_t i = 0; i < std::size(held); ++i) {
        EXPECT_STREQ(nodes[i]->GetName(), held[i].decoded) << held[i].name;
        EXPECT_STREQ(nodes[i]->GetNamespace(), "") << held[i].name;
    }
    for (const Case& c : read)
        EXPECT_NE(Node(c.decoded), nullptr) << c.name;
}

TEST_F(ColladaTest, LeavesTheCallersLocaleAsItWas)
{
    VykDecimalCommaLocale comma;
    // A machine without such a locale installed cannot show the effect, so the test is skipped
    // there rather than passed.
    if (!comma.IsActive())
        GTEST_SKIP() << "no decimal-comma locale";
    // The first document is read and the second, with its lower-case root, is refused, so the
    // locale must be put back on both ways out.
    for (const std::string& text : {Document("", "<node id='n'><translate>1.5 2.5 3.5</translate></node>"),
                                    std::string("<collada/>")}) {
        // With a null argument uselocale returns the calling thread's locale and changes nothing.
        const locale_t before = uselocale(static_cast<locale_t>(nullptr));
        ImportText(text);
        EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), before);
    }
    VykNode* node = Node("n");
    ASSERT_NE(node, nullptr);
    // The node comes from the first document and is still there after the refused one. If the
    // decimal comma were in force while reading, the number could end at the point and give 1
    // rather than 1.5.
    EXPECT_EQ(node->FindProperty("Lcl Translation").GetDouble3()[0], 1.5);
}

TEST_F(ColladaTest, IsTheRegistrysDaeReader)
{
    VykImporter* importer = VykImporter::Create(mManager, "importer");
    const std::string path = kFixtures + "sphere.dae";
    // Only the path is given, with no format named, so the importer has to find the reader for it
    // by itself.
    ASSERT_TRUE(importer->Initialize(path.c_str()));
    // A failure here does not end the test, so the importer is still destroyed on the next line.
    EXPECT_TRUE(importer->Import(mScene));
    importer->Destroy();
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 1);
}

} // namespace vyk_collada_reader_test
