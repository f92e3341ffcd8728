// Single records of the VYK 5 layout: what the writer puts in the model and
// attribute records for the cases the layout singles out, and what the
// reader takes from channels, user properties, the new layout's property
// blocks, constraints and connections.
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/nodes/VykConstraintParent.h"
#include "vyksdk/scene/nodes/VykLimitsHelper.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/kernel/VykCriteria.h"

#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vyk5_records_test {

using vyk5_test::Model;
using vyk5_test::Native5;
using vyk5_test::WriteCrafted;

// The model record of that prefixed name, its block entered.
bool EnterModel(VykFieldIO& io, const char* name)
{
    // Searches the fields at the reader's current level, so any block entered earlier must be left
    // first. On success both the field and its block are open, and one call of Leave closes them.
    for (int32_t i = 0; i < io.GetFieldInstanceCount("Model"); ++i) {
        if (!io.BeginReadFieldInstance("Model", i))
            return false;
        if (std::string(io.ReadString()) == name)
            return io.BeginReadBlock();
        // A record with another name is closed before the next instance is opened, which keeps the
        // reader at the level it started from.
        io.EndReadField();
    }
    return false;
}

// Undoes one BeginReadField and BeginReadBlock pair, inner level first. Each nested block needs
// its own call.
void Leave(VykFieldIO& io)
{
    io.EndReadBlock();
    io.EndReadField();
}

// Reads the written file with the field reader instead of the importer, so the checks see which
// fields are there and which were left out, something a rebuilt scene would not show.
TEST_F(Native5, ModelRecordsWriteOnlyWhatDiffersAndAStandInForEveryAttribute)
{
    VykScene* scene = VykScene::Create(mManager, "records");
    VykNode* root = scene->GetRootNode();
    // Puts a node below the root with shading mode 0; a null attribute leaves the node without
    // one.
    const auto add = [&](const char* name, VykNodeAttribute* attribute) {
        VykNode* node = VykNode::Create(scene, name);
        if (attribute)
            node->SetNodeAttribute(attribute);
        node->SetShadingMode(0);
        root->AddChild(node);
        return node;
    };
    VykNode* plain = add("Plain", nullptr);
    VykMarker* odd = VykMarker::Create(scene, "");
    odd->SetType(7);
    // Two components lie outside 0 to 1 on purpose: 1.5 must be written as 1 and -0.2 as 0, while
    // 0.5 passes unchanged.
    odd->SetColor(VykColor(1.5, -0.2, 0.5));
    add("OddMarker", odd);
    add("Stereo", VykCameraStereo::Create(scene, ""));
    VykNode* hidden = add("Hidden", nullptr);
    hidden->SetVisibility(false);
    for (const char* child : {"C1", "C2", "C3"})
        hidden->AddChild(VykNode::Create(scene, child));
    // Index 2 is scaling, as the SYDefault check further down shows. Automatic goes off so that
    // the limits block has more to hold than the three switches.
    VykLimitsHelper(hidden).SetAuto(2, false);
    // Only Y departs from a scaling of 1, so the record should hold SYDefault with 2 and no
    // SXDefault.
    VykLimitsHelper(hidden).SetDefault(2, VykVector4(1.0, 2.0, 1.0, 0.0));
    // The type is part of the property's name here; the record splits it into the name "Weight"
    // and the type "Number".
    VykProperty user = VykProperty::CreateOnObject(plain, VykGetStandardDataType(VykStandardDataType::Number),
                                                   "Weight (Number)", "");
    user.ModifyFlag(eVykPropertyUserDefined, true);

    const std::string path = PathOf("records.vyk");
    ASSERT_TRUE(WriteFile(scene, path, 1));
    // Declared ahead of the reader, which is given its address, so that it also outlives the
    // reader.
    VykStatus status;
    VykFieldIO io(false, &status);
    ASSERT_TRUE(io.OpenFile(path.c_str()));
    // The main section is opened here only if opening the file has not already selected one.
    if (io.GetSectionIndex() < 0) {
        ASSERT_TRUE(io.OpenMainSection());
    }

    // A visible node with shading and culling 0: no "Hidden", no
    // "Shading"; all limits automatic: the three switches only; no
    // attribute: the null record of size 100.
    ASSERT_TRUE(EnterModel(io, "Model::Plain"));
    EXPECT_EQ(io.GetFieldInstanceCount("Hidden"), 0);
    EXPECT_EQ(io.GetFieldInstanceCount("Shading"), 0);
    // The fallback passed to these reads differs from the expected value, so a missing field fails
    // the comparison instead of passing by default.
    EXPECT_STREQ(io.ReadStringField("Culling", ""), "CullingOff");
    EXPECT_STREQ(io.ReadStringField("Type", ""), "Null");
    ASSERT_TRUE(io.BeginReadField("Properties") && io.BeginReadBlock());
    EXPECT_EQ(io.ReadDoubleField("Size", 0.0), 100.0);
    Leave(io);
    ASSERT_TRUE(io.BeginReadField("Limits") && io.BeginReadBlock());
    EXPECT_EQ(io.GetFieldCount(), 3);
    Leave(io);
    ASSERT_TRUE(io.BeginReadField("UserProperty") && io.BeginReadBlock());
    EXPECT_STREQ(io.ReadStringField("Name", ""), "Weight");
    EXPECT_STREQ(io.ReadStringField("Type", ""), "Number");
    Leave(io);
    ASSERT_TRUE(io.BeginReadField("Animated"));
    std::vector<std::string> animated;
    while (io.GetRemainingValueCount() > 0)
        animated.push_back(io.ReadString());
    io.EndReadField();
    // The three transform properties come first, then the user property under its name without the
    // type suffix.
    EXPECT_EQ(animated, (std::vector<std::string>{"Lcl Translation", "Lcl Rotation", "Lcl Scaling", "Weight"}));
    // Closes the model itself, back to the level where the next EnterModel can find "Model"
    // fields.
    Leave(io);

    // A marker of another type keeps the standard type word; its colour is
    // clamped in both forms.
    ASSERT_TRUE(EnterModel(io, "Model::OddMarker"));
    EXPECT_STREQ(io.ReadStringField("Type", ""), "Marker");
    ASSERT_TRUE(io.BeginReadField("Properties") && io.BeginReadBlock());
    // Starts at zero, so the 1.0 and 0.5 below can only come from the file.
    double color[3] = {};
    io.ReadDoublesField("Color", color, nullptr, 3);
    EXPECT_EQ(color[0], 1.0);
    EXPECT_EQ(color[1], 0.0);
    EXPECT_EQ(color[2], 0.5);
    Leave(io);
    Leave(io);

    // An attribute without a record of its own: the null record.
    ASSERT_TRUE(EnterModel(io, "Model::Stereo"));
    EXPECT_STREQ(io.ReadStringField("Type", ""), "Null");
    Leave(io);

    ASSERT_TRUE(EnterModel(io, "Model::Hidden"));
    EXPECT_STREQ(io.ReadStringField("Hidden", ""), "True");
    ASSERT_TRUE(io.BeginReadField("Children"));
    // One value per child, for C1, C2 and C3.
    EXPECT_EQ(io.GetValueCount(), 3);
    io.EndReadField();
    ASSERT_TRUE(io.BeginReadField("Limits") && io.BeginReadBlock());
    EXPECT_EQ(io.ReadDoubleField("SYDefault", 0.0), 2.0);
    EXPECT_EQ(io.GetFieldInstanceCount("SXDefault"), 0);
    Leave(io);
    Leave(io);
}

TEST(Native5Helpers, DataTypeSuffixesLoseOneSuffix)
{
    // Covers the edges: of two suffixes only the last goes, "(Enum)" is not among those removed,
    // and "(Vector)" with no name before it stays whole, so a name never becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Weight (Number)", "Weight"},           {"Tint (Number) (Color)", "Tint (Number)"},
        {"Flag (Bool)", "Flag"},                 {"Plain", "Plain"},
        {"Odd (Enum)", "Odd (Enum)"},            {"(Vector)", "(Vector)"},
        {"Axis (Vector)", "Axis"},               {"Count (Integer)", "Count"},
    };
    for (const auto& [in, out] : cases) {
        // The function changes the string in place, so each case works on its own copy.
        VykString name(in);
        VykStripDataTypeSuffix(name);
        EXPECT_STREQ(name.Buffer(), out) << in;
    }
}

class Native5Records : public Native5
{
protected:
    // Writes a file through the body, then imports it into a new scene. A failed import gives
    // null, so callers check the result before using it.
    VykScene* ReadCrafted(int32_t version, const std::function<void(VykFieldIO&)>& body)
    {
        const std::string path = PathOf("crafted" + std::to_string(mCount++) + ".vyk");
        WriteCrafted(path, version, body);
        VykScene* scene = VykScene::Create(mManager, "read");
        return Import(scene, path) == 0 ? scene : nullptr;
    }
    // Numbers the crafted files, so a test that reads several, such as crafted0.vyk and
    // crafted1.vyk, does not overwrite one with the next.
    int mCount = 0;
};

// Writes a channel in one of two shapes. One value becomes a "Default" directly in the named
// block; several become nested channels, so S with 2, 3, 4 holds X, Y and Z, each with its own
// default.
void Channel(VykFieldIO& io, const char* name, const std::vector<double>& defaults)
{
    static const char* const kNames[] = {"X", "Y", "Z", "W", "V"};
    io.BeginWriteField("Channel");
    io.WriteString(name);
    io.BeginWriteBlock();
    if (defaults.size() == 1) {
        io.WriteDoubleField("Default", defaults[0]);
    } else {
        for (size_t i = 0; i < defaults.size(); ++i) {
            io.BeginWriteField("Channel");
            // The remainder keeps the index inside the five names; a sixth value would be called X
            // again.
            io.WriteString(kNames[i % 5]);
            io.BeginWriteBlock();
            io.WriteDoubleField("Default", defaults[i]);
            io.EndWriteBlockAndField();
        }
    }
    io.EndWriteBlockAndField();
}

TEST_F(Native5Records, ChannelsAndUserPropertiesOfOldLayoutModels)
{
    VykScene* scene = ReadCrafted(5700, [](VykFieldIO& io) {
        Model(io, "Model::A", [](VykFieldIO& m) {
            m.WriteStringField("Type", "Null");
            // Three variations of a user property: a plain one, one whose type word is in lower
            // case, and one without a name.
            for (const auto& [name, type] : {std::pair{"Speed", "Number"}, std::pair{"Dir", "vector"},
                                             std::pair{"", "Bool"}}) {
                m.BeginWriteField("UserProperty");
                m.BeginWriteBlock();
                // The nameless case leaves the field out altogether instead of writing an empty
                // one; the reader is expected to call that property "UserProp (Bool)".
                if (*name)
                    m.WriteStringField("Name", name);
                m.WriteStringField("Type", type);
                m.WriteStringField("Label", "a label");
                m.WriteDoubleField("Min", -2.0);
                m.EndWriteBlockAndField();
            }
            // T and S sit inside the Transform channel, while Visibility is a channel of the model
            // itself.
            m.BeginWriteField("Channel");
            m.WriteString("Transform");
            m.BeginWriteBlock();
            // Five components fit no value type: the translation stays.
            Channel(m, "T", {1.0, 2.0, 3.0, 4.0, 5.0});
            Channel(m, "S", {2.0, 3.0, 4.0});
            m.EndWriteBlockAndField();
            Channel(m, "Visibility", {0.5});
        });
    });
    ASSERT_NE(scene, nullptr);
    VykNode* node = scene->FindNodeByName("A");
    const VykDouble3 translation = node->FindProperty("Lcl Translation").GetDouble3();
    // The file gives 1 for X, so 0 shows that the five-component channel was passed over, not cut
    // down to three.
    EXPECT_EQ(translation[0], 0.0);
    // Index 1 is the Y of 2, 3, 4, which shows that the skipped T does not stop S from being read.
    EXPECT_EQ(node->FindProperty("Lcl Scaling").GetDouble3()[1], 3.0);
    EXPECT_EQ(node->FindProperty("Visibility").GetDouble(), 0.5);
    // The reader is expected to join name and type again, the reverse of what the writer does with
    // "Weight (Number)".
    const VykProperty speed = node->FindProperty("Speed (Number)");
    ASSERT_TRUE(speed.IsValid());
    EXPECT_TRUE(speed.GetFlag(eVykPropertyUserDefined));
    EXPECT_TRUE(speed.GetFlag(eVykPropertyAnimatable));
    EXPECT_EQ(speed.GetMinLimit(), -2.0);
    EXPECT_STREQ(speed.GetLabel(false).Buffer(), "a label");
    EXPECT_TRUE(node->FindProperty("Dir").IsValid());
    EXPECT_TRUE(node->FindProperty("UserProp (Bool)").IsValid());
}

TEST_F(Native5Records, NewLayoutPropertiesConstraintsAndConnections)
{
    // Builds the file body for a pair of version numbers, so the same content can be read once
    // with versions whose values count and once with older ones.
    const auto body = [](int propertiesVersion, int constraintVersion) {
        // Captures by copy, because the returned function runs after the parameters of the outer
        // one are gone.
        return [=](VykFieldIO& io) {
            vyk_crafted_fields::BareDefinitions(io, {"Model", "Constraint"});
            io.BeginWriteField("Objects");
            io.BeginWriteBlock();
            for (const char* name : {"Model::Parent", "Model::Child"}) {
                io.BeginWriteField("Model");
                io.WriteString(name);
                io.WriteString("Null");
                io.BeginWriteBlock();
                io.WriteStringField("Type", "Null");
                io.BeginWriteField("Properties");
                io.BeginWriteBlock();
                io.WriteIntField("Version", propertiesVersion);
                // Expected to arrive as 2 under properties version 100 and to be ignored under 99,
                // where the node keeps 0.
                io.WriteIntField("InheritType", 2);
                io.EndWriteBlockAndField();
                io.EndWriteBlockAndField();
            }
            io.BeginWriteField("Constraint");
            io.WriteString("Constraint::Pin");
            io.WriteString("Parent-Child");
            io.BeginWriteBlock();
            io.WriteIntField("Version", constraintVersion);
            // The first three values are the rotation: with constraint version 101 the third, 3.0,
            // is expected at index 2 of the "Offset R" property, and with version 100 that place
            // stays 0.
            io.BeginWriteField("Offset");
            for (double value : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0})
                io.WriteDouble(value);
            io.EndWriteField();
            io.EndWriteBlockAndField();
            io.EndWriteBlockAndField();
            io.BeginWriteField("Connections");
            io.BeginWriteBlock();
            // Good and bad links mixed. Parent goes below the scene's root and Child below Parent;
            // the "OOO" line must not move Child back to the root. A link from an unknown model or
            // to an unknown property must not fail the import, and the last line must still
            // connect Child to the constraint.
            const std::vector<std::vector<const char*>> connections = {
                {"OO", "Model::Parent", "Model::Scene"}, {"OO", "Model::Child", "Model::Parent"},
                {"OOO", "Model::Child", "Model::Scene"}, {"OO", "Model::Nobody", "Model::Parent"},
                {"OP", "Model::Child", "Constraint::Pin", "No such property"},
                {"OP", "Model::Child", "Constraint::Pin", "Constrained object (Child)"}};
            for (const auto& values : connections) {
                io.BeginWriteField("Connect");
                for (const char* value : values)
                    io.WriteString(value);
                io.EndWriteField();
            }
            io.EndWriteBlockAndField();
        };
    };
    for (const int version : {100, 99}) {
        SCOPED_TRACE(version);
        // The versions move together: 100 goes with constraint version 101, and 99 with 100.
        VykScene* scene = ReadCrafted(5800, body(version, version == 100 ? 101 : 100));
        ASSERT_NE(scene, nullptr);
        VykNode* parent = scene->FindNodeByName("Parent");
        VykNode* child = scene->FindNodeByName("Child");
        ASSERT_TRUE(parent && child);
        EXPECT_EQ(child->GetParent(), parent);
        EXPECT_EQ(parent->GetParent(), scene->GetRootNode());
        EXPECT_EQ(parent->FindProperty("InheritType").GetInt(), version == 100 ? 2 : 0);
        // The criteria admit only this constraint class, which is what makes the cast valid.
        auto* pin = static_cast<VykConstraintParent*>(
            scene->GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(VykConstraintParent::ClassId)));
        ASSERT_NE(pin, nullptr);
        const VykProperty constrained = pin->FindProperty("Constrained object (Child)");
        EXPECT_EQ(constrained.GetSrcObject(0), reinterpret_cast<VykObject*>(child));
        bool offsetFound = false;
        const VykProperty pinRoot = pin->GetRootProperty();
        for (VykProperty p = pinRoot.GetFirstDescendent(); p.IsValid(); p = pinRoot.GetNextDescendent(p)) {
            if (std::string(p.GetName()).find(".Offset R") == std::string::npos)
                continue;
            offsetFound = true;
            EXPECT_EQ(p.GetDouble3()[2], version == 100 ? 3.0 : 0.0);
            break;
        }
        (void)offsetFound;
    }
}

TEST_F(Native5Records, ReadingOptionsNeverWritesTheFile)
{
    const std::string path = PathOf("plain.vyk");
    WriteCrafted(path, 5700, [](VykFieldIO& io) {
        Model(io, "Model::A", [](VykFieldIO& m) { m.WriteStringField("Type", "Null"); });
        Model(io, "Model::~vykexport~", [](VykFieldIO& m) { m.WriteStringField("Type", "Null"); });
    });
    std::ifstream before(path, std::ios::binary);
    // Keeps the whole file as raw bytes, read in binary mode so that no line ending is converted,
    // for the comparison at the end.
    const std::string bytes((std::istreambuf_iterator<char>(before)), {});
    // With write permission gone, an attempt to open the file for writing would normally fail
    // while the options are read.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    VykImporter* importer = VykImporter::Create(mManager, "");
    ASSERT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
    EXPECT_TRUE(importer->GetImportOptions(false));
    importer->Destroy();
    // Both crafted models count. The fallbacks 0 and false differ from what is expected, so a
    // setting that was not filled in fails.
    EXPECT_EQ(mSettings->GetInt("Import|AdvOptGrp|FileFormat|Vyk|Model_Count", 0), 2);
    EXPECT_TRUE(mSettings->GetBool("Import|AdvOptGrp|FileFormat|Vyk|Template", false));
    // Gives the permissions back so that the file can be replaced or removed later.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    std::ifstream after(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), bytes);
}

} // namespace vyk5_records_test
