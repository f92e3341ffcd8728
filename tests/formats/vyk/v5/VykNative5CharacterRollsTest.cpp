// The four roll values of a character in the VYK 5 layout, which keeps them
// in the version-0 sense (100 - value): a record written by another writer
// reads in the current sense. (The trip through our own files is one of the
// trips every version makes, in vykcommon.)
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include "tests/formats/vyk/v5/VykCharacterTestScene.h"
#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <iterator>

namespace vyk5_character_rolls_test {

using vyk_character_test::kRollNames;

// The values the four rolls read as, in the order of kRollNames.
constexpr double kRollValues[] = {30.0, 12.5, 85.0, 0.0};

class Native5CharacterRolls : public vyk5_test::Native5
{
};

TEST_F(Native5CharacterRolls, ARecordOfAnotherWriterReadsInTheCurrentSense)
{
    // Rows as another writer keeps them: 100 - value for the four rolls.
    const std::pair<const char*, double> rows[] = {
        {"LeftLegRoll", 70.0}, {"RightLegRoll", 87.5}, {"LeftForeArmRoll", 15.0}, {"RightForeArmRoll", 100.0},
        {"ChestReduction", 40.0}, // no roll: as it stands
    };
    const std::string path = PathOf("other.vyk");
    vyk5_test::WriteCrafted(path, 5800, [&rows](VykFieldIO& io) {
        vyk5_test::Model(io, "Model::Hips", [](VykFieldIO&) {});
        io.BeginWriteField("CHARACTER");
        io.BeginWriteBlock();
        io.WriteStringField("CONSTRAINT", "Character::Hero");
        io.BeginWriteField("FILTERSET");
        io.BeginWriteBlock();
        for (const auto& [name, value] : rows) {
            io.BeginWriteField("PARAM");
            io.BeginWriteBlock();
            io.WriteStringField("NAME", name);
            io.WriteIntField("MODE", 0);
            io.WriteDoubleField("MIN", 0.0);
            io.WriteDoubleField("MAX", 100.0);
            io.WriteDoubleField("VALUE0", value);
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
    });
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    ASSERT_EQ(read->GetCharacterCount(), 1);
    VykCharacter* hero = read->GetCharacter(0);
    EXPECT_STREQ(hero->GetName(), "Hero");
    for (size_t i = 0; i < std::size(kRollNames); ++i)
        EXPECT_DOUBLE_EQ(hero->FindProperty(kRollNames[i]).GetDouble(), kRollValues[i]) << kRollNames[i];
    EXPECT_DOUBLE_EQ(hero->FindProperty("ChestReduction").GetDouble(), 40.0);
    EXPECT_EQ(hero->GetVersion(), VykCharacter::kCurrentVersion);
}

} // namespace vyk5_character_rolls_test
