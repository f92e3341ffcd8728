// Tree lookups, names and parameter scopes shared by the COLLADA reader and writer.
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/formats/collada/VykColladaNodeChild.h"
#include "vyksdk/formats/collada/VykColladaParamScope.h"
#include "vyksdk/formats/collada/VykColladaRenamer.h"
#include "vyksdk/foundation/VykXml.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace vyk_collada_dom_test {

// A parsed document freed with the holder.
class Tree
{
public:
    explicit Tree(const std::string& text) : mRoot(VykXmlReadMemory(text.c_str(), 0)) {}
    // The whole document goes, reached through its root, so pointers taken from Root or Child must
    // not outlive the holder. Keep one holder to a document.
    ~Tree() { VykXmlFreeDocumentOf(mRoot); }
    xmlNodePtr Root() const { return mRoot; }
    // The n-th element child of the root.
    xmlNodePtr Child(int n) const
    {
        // The root is read here without a test, so the text given to the constructor has to be one
        // that parses.
        xmlNodePtr child = mRoot->children;
        // The index starts at -1 because it is raised before it is compared: the first element
        // child makes it 0. The type test comes first, so text and comment nodes are passed over
        // without being counted.
        for (int i = -1; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE && ++i == n)
                return child;
        }
        // An index past the last element ends here, so a test that miscounts its children gets
        // null and not some other element.
        return nullptr;
    }

private:
    xmlNodePtr mRoot;
};

TEST(ColladaDom, ReadsReferences)
{
    Tree tree("<r><i url='other.dae#Box' source='#src' target='Box/translate.X'/>"
              "<i url='#local' source='nohash' target='doc#Box/rotateZ.ANGLE'/><i/></r>");
    // The old text shows that the call overwrites its output. The second call then has to clear
    // "other.dae", as "#local" names no document, and the third one meets an element without any
    // url.
    VykString document("old");
    EXPECT_STREQ(VykColladaDom::GetUrlId(tree.Child(0), document).Buffer(), "Box");
    EXPECT_STREQ(document.Buffer(), "other.dae");
    EXPECT_STREQ(VykColladaDom::GetUrlId(tree.Child(1), document).Buffer(), "local");
    EXPECT_STREQ(document.Buffer(), "");
    EXPECT_STREQ(VykColladaDom::GetUrlId(tree.Child(2), document).Buffer(), "");
    EXPECT_STREQ(VykColladaDom::GetSourceId(tree.Child(0)).Buffer(), "src");
    // A source counts as a reference only with its '#', so "nohash" gives an empty id. Targets
    // differ: the part up to '#' is dropped if there is one, and a target without it is kept
    // whole.
    EXPECT_STREQ(VykColladaDom::GetSourceId(tree.Child(1)).Buffer(), "");
    EXPECT_STREQ(VykColladaDom::GetTargetId(tree.Child(0)).Buffer(), "Box/translate.X");
    EXPECT_STREQ(VykColladaDom::GetTargetId(tree.Child(1)).Buffer(), "Box/rotateZ.ANGLE");
    EXPECT_STREQ(VykColladaDom::GetTargetId(tree.Child(2)).Buffer(), "");
    // A null element is allowed and reads as an empty id, so callers can pass on the result of a
    // failed lookup.
    EXPECT_EQ(VykColladaDom::GetUrlId(nullptr).GetLen(), 0u);
    // The text in the tree reads as the copy does.
    for (xmlNodePtr element : {tree.Child(0), tree.Child(1), tree.Child(2), static_cast<xmlNodePtr>(nullptr)})
        EXPECT_STREQ(VykColladaDom::PeekUrlId(element), VykColladaDom::GetUrlId(element).Buffer());
}

TEST(ColladaDom, FindsChildrenTechniquesAndInputs)
{
    // Counted as Child counts them: 0 and 2 are the <a> elements, 1 is <b>, 3 and 4 the
    // techniques, 5 and 6 the inputs, 7 the source "s" and 8 is <deep>. Inserting an element
    // shifts the numbers used below.
    Tree tree("<r><a/><b id='x'/><a id=''/><technique/><technique profile='P'/>"
              "<input semantic='POSITION' source='#missing'/><input semantic='POSITION' source='#s'/>"
              "<source id='s'/><deep><source id='t'/><x><source/></x></deep></r>");
    xmlNodePtr root = tree.Root();
    EXPECT_EQ(VykColladaDom::FindChild(root, "a"), tree.Child(0));
    // The third argument is the child to search after. It is left out of the search itself, so
    // passing each result back in walks through all children of one name.
    EXPECT_EQ(VykColladaDom::FindChild(root, "a", tree.Child(0)), tree.Child(2));
    EXPECT_EQ(VykColladaDom::FindChildByAttribute(root, "id", "x"), tree.Child(1));
    // A child without the attribute matches the empty value.
    EXPECT_EQ(VykColladaDom::FindChildByAttribute(root, "id", ""), tree.Child(0));
    EXPECT_EQ(VykColladaDom::FindTechnique(root, "P"), tree.Child(4));
    // An empty profile finds the technique that has no profile attribute, by the same rule as the
    // empty id above.
    EXPECT_EQ(VykColladaDom::FindTechnique(root, ""), tree.Child(3));
    std::vector<xmlNodePtr> sources;
    // The three are "s" directly under the root, "t" one level down and the one inside <x>, so the
    // search goes through all depths and not just the children.
    VykColladaDom::CollectDescendants(root, "source", sources);
    EXPECT_EQ(sources.size(), 3u);
    // Only the first input with the semantic counts, even when a later one resolves.
    VykColladaSourceIndex index{{"s", tree.Child(7)}};
    EXPECT_EQ(VykColladaDom::FindInputSource(root, "POSITION", index), nullptr);
    EXPECT_EQ(VykColladaDom::FindChild(nullptr, "a"), nullptr);
}

TEST(ColladaDom, TellsMappableTransformStacks)
{
    struct Case
    {
        const char* children;
        bool mappable;
    };
    // A stack is mappable when its elements fit the slots there are. Two translations can share
    // the translation slot but three cannot, and a scale takes the scaling slot whatever its sid,
    // so two scales collide. The rotateAxis and post-rotation sids go to one slot, as the next
    // test shows, which makes four rotations for it in the longest list. An unknown sid on a
    // rotate or translate, or a <matrix>, rules the stack out, while <lookat>, <skew> and
    // <perspective> do not.
    const Case cases[] = {
        {"<translate/><translate/><translate/>", false},  // three plain translations
        {"<matrix/>", false},
        {"<rotate sid='spin'/>", false},
        {"<translate sid='offset'/>", false},
        {"<lookat/><skew/><perspective/>", true},
        {"<scale/><translate/><rotate/><rotate/><rotate/>", true},
        {"<translate sid='origin'/><translate sid='translate'/>", true},
        {"<rotate sid='jointOrientX'/><rotate sid='rotateAxisY'/><rotate sid='post-rotationZ'/>", true},
        {"<rotate sid='rotateAxisX'/><rotate sid='rotateAxisY'/><rotate sid='rotateAxisZ'/>"
         "<rotate sid='post-rotationX'/>",
         false},
        {"<scale sid='s'/><scale/>", false},
        {"<translate sid='rotatePivot'/><translate sid='rotatePivot'/>", false},
    };
    for (const Case& c : cases) {
        Tree tree(std::string("<node>") + c.children + "</node>");
        EXPECT_EQ(VykColladaDom::IsTransformStackMappable(tree.Root()), c.mappable) << c.children;
    }
}

// A mappable stack has each transform element's slot written, by its kind
// and sid; other children keep none.
TEST(ColladaDom, WritesTheSlotOfEachElementOfAMappableStack)
{
    using Slot = VykColladaTransformSlot;
    Tree tree("<node><translate sid='location'/><translate sid='rotatePivotTranslation'/>"
              "<translate sid='rotatePivot'/><rotate sid='jointOrientX'/><rotate sid='rotateZ'/>"
              "<rotate sid='rotateAxisY'/><rotate sid='post-rotationX'/><translate sid='rotatePivotInverse'/>"
              "<translate sid='scalePivotTranslation'/><translate sid='scalePivot'/><scale sid='any'/>"
              "<translate sid='scalePivotInverse'/><instance_geometry sid='location'/><translate/></node>");
    // In document order. The rotateAxis and post-rotation sids both give PostRotation, and a
    // translate without a sid gives Translation like "location". The instance_geometry carries the
    // sid "location" and still gets None, as the kind of element is judged before its sid.
    const Slot expected[] = {Slot::Translation,  Slot::RotationOffset,       Slot::RotationPivot,
                             Slot::JointOrient,  Slot::Rotation,             Slot::PostRotation,
                             Slot::PostRotation, Slot::RotationPivotInverse, Slot::ScalingOffset,
                             Slot::ScalingPivot, Slot::Scaling,              Slot::ScalingPivotInverse,
                             Slot::None,         Slot::Translation};
    std::vector<VykColladaClassifiedChild> children;
    // This loop takes all child nodes, not just elements, so the text above must have no white
    // space between its tags or the count below would not match.
    for (xmlNodePtr child = tree.Root()->children; child; child = child->next)
        children.push_back({child, VykClassifyNodeChild(child), VykColladaDom::PeekAttribute(child, "sid")});
    // Has to be an ASSERT: the loop at the end indexes the expected slots by the number of
    // children.
    ASSERT_EQ(children.size(), std::size(expected));
    // More than a check: this call writes the slot of each child, which the initializers above
    // leave out, so it must come before the comparison.
    ASSERT_TRUE(VykColladaDom::IsTransformStackMappable(children.data(), children.size()));
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(children[i].slot, expected[i]) << "child " << i;
}

TEST(ColladaDom, ReadsUnitsAndNamesObjects)
{
    Tree tree("<r><unit meter='0.01'/><unit/><unit meter='huge'/></r>");
    // The factor is in centimetres: 0.01 metres is 1. Without the attribute the unit is one metre,
    // hence 100, and a text that is no number gives 0 instead of that default.
    EXPECT_DOUBLE_EQ(VykColladaDom::ReadUnit(tree.Child(0)).GetScaleFactor(), 1.0);
    EXPECT_DOUBLE_EQ(VykColladaDom::ReadUnit(tree.Child(1)).GetScaleFactor(), 100.0);
    EXPECT_DOUBLE_EQ(VykColladaDom::ReadUnit(tree.Child(2)).GetScaleFactor(), 0.0);

    VykManager* manager = VykManager::Create(VykFormatsKernelRoles());
    VykNode* node = VykNode::Create(manager, "");
    // With no name the id serves as the name, and it is kept in the COLLADA_ID property as well. A
    // name that is given wins, as the second call shows.
    VykColladaDom::SetObjectNameAndId(node, "", "Box-id");
    EXPECT_STREQ(node->GetName(), "Box-id");
    EXPECT_STREQ(node->FindProperty("COLLADA_ID").GetString().Buffer(), "Box-id");
    VykColladaDom::SetObjectNameAndId(node, "Box", "");
    EXPECT_STREQ(node->GetName(), "Box");
    // The node belongs to the manager and goes with it, so its name and properties have to be
    // compared before this.
    manager->Destroy();
}

TEST(ColladaDom, TellsTheKindsOfNodeChildrenByTheirWholeName)
{
    struct Case
    {
        const char* name;
        VykColladaNodeChild kind;
    };
    // The prefix "instance_" alone is enough for InstanceOther, even with nothing after it, while
    // "instanc" falls one step short and is Other. The other names must match as a whole and in
    // case.
    const Case cases[] = {
        {"translate", VykColladaNodeChild::Translate},
        {"rotate", VykColladaNodeChild::Rotate},
        {"scale", VykColladaNodeChild::Scale},
        {"skew", VykColladaNodeChild::Skew},
        {"matrix", VykColladaNodeChild::Matrix},
        {"lookat", VykColladaNodeChild::Lookat},
        {"perspective", VykColladaNodeChild::Perspective},
        {"node", VykColladaNodeChild::Node},
        {"extra", VykColladaNodeChild::Extra},
        {"asset", VykColladaNodeChild::Asset},
        {"boundingbox", VykColladaNodeChild::Boundingbox},
        {"instance_geometry", VykColladaNodeChild::InstanceGeometry},
        {"instance_controller", VykColladaNodeChild::InstanceController},
        {"instance_camera", VykColladaNodeChild::InstanceCamera},
        {"instance_light", VykColladaNodeChild::InstanceLight},
        {"instance_node", VykColladaNodeChild::InstanceNode},
        // Near misses: a prefix, a longer name, another case, an unknown instance.
        {"instance_", VykColladaNodeChild::InstanceOther},
        {"instance_cam", VykColladaNodeChild::InstanceOther},
        {"instance_nodes", VykColladaNodeChild::InstanceOther},
        {"instance_effect", VykColladaNodeChild::InstanceOther},
        {"instanc", VykColladaNodeChild::Other},
        {"translates", VykColladaNodeChild::Other},
        {"sc", VykColladaNodeChild::Other},
        {"Node", VykColladaNodeChild::Other},
        {"", VykColladaNodeChild::Other},
    };
    // The quotes in the message keep the case of the empty name visible when it fails.
    for (const Case& c : cases)
        EXPECT_EQ(VykClassifyNodeChildName(c.name), c.kind) << '"' << c.name << '"';
}

TEST(ColladaParamScope, FindsTheInnermostDeclaration)
{
    // The attribute n tells the declarations of "p" apart, so the test can see which of them a
    // lookup returned.
    Tree tree("<r><outer><newparam sid='p' n='1'/><setparam ref='q' n='1'/></outer>"
              "<inner><newparam sid='p' n='2'/><newparam sid='p' n='3'/></inner><none/></r>");
    VykColladaParamScope scope;
    scope.Push(tree.Child(0));
    scope.Push(tree.Child(1));
    // Two rules in one result: the inner scope hides n='1' of the outer one, and within a scope
    // the later declaration, 3, wins over 2.
    EXPECT_STREQ(VykColladaDom::GetAttribute(scope.FindNewParam("p"), "n").Buffer(), "3");
    scope.Push(tree.Child(2));  // no parameters: changes nothing once popped
    scope.Pop();
    scope.Pop();
    EXPECT_STREQ(VykColladaDom::GetAttribute(scope.FindNewParam("p"), "n").Buffer(), "1");
    EXPECT_EQ(scope.GetSetParamCount(), 1);
    // Both ways to reach a setparam must give the same element of the tree and not a copy.
    EXPECT_EQ(scope.GetSetParam(0), scope.FindSetParam("q"));
    EXPECT_EQ(scope.FindNewParam("absent"), nullptr);
    // Takes away the last scope; a lookup in an empty stack gives null.
    scope.Pop();
    EXPECT_EQ(scope.FindSetParam("q"), nullptr);
}

TEST(ColladaRenamer, LegalizesAndRestoresNames)
{
    struct Case
    {
        const char* name;
        const char* legal;
    };
    // In this order through one renamer: uniqueness is case-sensitive.
    const Case cases[] = {
        {"Box", "Box"},
        {"Box", "Box_ncl1_1"},
        {"box", "box"},
        {"Box", "Box_ncl1_2"},
        {"Box_ncl1_1", "Box_ncl1_1_ncl1_1"},
        {"1st", "VYKASC049st"},
        {"a b", "aVYKASC032b"},
        {"ns:name", "nsVYKASC058name"},
        {"-dash", "VYKASC045dash"},  // a leading '-' or '.' cannot start an XML name
        {".dot", "VYKASC046dot"},
        {"_under.score-x", "_under.score-x"},
        {"\xc3\xa9t\xc3\xa9", "VYKASC195VYKASC169tVYKASC195VYKASC169"},
    };
    // One encoder serves all the cases because it remembers the names it has given out. With a new
    // one for each case no name would get a suffix.
    VykColladaRenamer encoder;
    VykColladaRenamer decoder;
    for (const Case& c : cases) {
        VykNameRecord record(c.name);
        encoder.EncodeName(record, false);
        EXPECT_STREQ(record.GetCurrentName(), c.legal) << c.name;
        EXPECT_STREQ(record.GetNamespace(), "") << c.name;
        // Decoding starts from a new record that holds just the legal name, so nothing kept in the
        // first record can help to restore it.
        VykNameRecord back(record.GetCurrentName());
        decoder.DecodeName(back);
        // The decoder cannot tell a suffix that was in the name from one the encoder added, so a
        // name that held one to begin with is not expected back.
        if (std::string(c.name).find("_ncl1_") == std::string::npos) {
            EXPECT_STREQ(back.GetCurrentName(), c.name) << c.name;
        }
    }
    // A number in brackets is dropped as a suffix; brackets that hold anything but digits are part
    // of the name.
    for (const auto& [name, restored] : {std::pair{"Take(12)", "Take"}, std::pair{"Take(x1)", "Take(x1)"}}) {
        VykNameRecord record(name);
        decoder.DecodeName(record);
        EXPECT_STREQ(record.GetCurrentName(), restored) << name;
    }
}

TEST(ColladaRenamer, RenamesTheObjectsOfAScene)
{
    VykManager* manager = VykManager::Create(VykFormatsKernelRoles());
    VykScene* scene = VykScene::Create(manager, "scene");
    // The cast picks the Create that takes an object, which puts the nodes into the scene that the
    // renamer goes through.
    VykNode* first = VykNode::Create(static_cast<VykObject*>(scene), "my node");
    VykNode* second = VykNode::Create(static_cast<VykObject*>(scene), "my node");
    VykColladaRenamer().EncodeScene(scene);
    EXPECT_STREQ(first->GetName(), "myVYKASC032node");
    EXPECT_STREQ(second->GetName(), "myVYKASC032node_ncl1_1");
    // A new renamer does the decoding, so the names are restored from their own text and not from
    // anything remembered while encoding. Both nodes end with the same name: uniqueness is not
    // kept on the way back.
    VykColladaRenamer().DecodeScene(scene);
    EXPECT_STREQ(first->GetName(), "my node");
    EXPECT_STREQ(second->GetName(), "my node");
    EXPECT_STREQ(second->GetNamespace(), "");
    manager->Destroy();
}

// Names read from a document: only those holding an escape, a suffix or a
// record change, and every namespace ends empty, whatever the name.
TEST(ColladaRenamer, DecodesTheNamesOfASceneThatHoldWhatDecodingUndoes)
{
    struct Case
    {
        const char* name;
        const char* nameSpace;
        const char* decoded;
    };
    // In "x(7)y" all the text from the bracket on is dropped, not just the number. "VYKlike"
    // begins as an escape does but is none, and the second "plain" has a namespace to clear though
    // its name needs no change.
    const Case cases[] = {
        {"plain", "", "plain"},
        {"myVYKASC032node", "", "my node"},
        {"Box_ncl1_3", "", "Box"},
        {"Take(12)", "", "Take"},
        {"Take(x1)", "", "Take(x1)"},
        {"x(7)y", "", "x"},
        {"plain", "ns", "plain"},
        {"VYKlike", "", "VYKlike"},
    };
    VykManager* manager = VykManager::Create(VykFormatsKernelRoles());
    VykScene* scene = VykScene::Create(manager, "scene");
    std::vector<VykNode*> nodes;
    for (const Case& c : cases) {
        // Nodes are added in the order of the cases, so that one index finds both in the loop
        // below.
        nodes.push_back(VykNode::Create(static_cast<VykObject*>(scene), c.name));
        nodes.back()->SetNamespace(c.nameSpace);
    }
    VykColladaRenamer().DecodeScene(scene);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_STREQ(nodes[i]->GetName(), cases[i].decoded) << cases[i].name;
        EXPECT_STREQ(nodes[i]->GetNamespace(), "") << cases[i].name;
    }
    manager->Destroy();
}

} // namespace vyk_collada_dom_test
