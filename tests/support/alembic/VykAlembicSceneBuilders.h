// The schema builders of the import tests with a scene to import into and
// the scene queries they check with.
#pragma once

#include "tests/support/alembic/VykAlembicSchemaBuilders.h"

#include "components/alembic/archive/VykAlembicArchive.h"
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_alembic_builders {

// The objects of a class connected to the scene.
inline int CountOf(VykScene* scene, const VykClassId& classId)
{
    return scene->GetRootProperty().GetSrcObjectCountByCriteria(VykCriteria::ObjectType(classId));
}

inline std::vector<double> Values(const VykDouble3& v)
{
    return {v[0], v[1], v[2]};
}

// A manager with one scene for a test.
class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override { mManager->Destroy(); }

    // Opens bytes (kept by the test) as an archive and imports it.
    bool Import(VykAlembicArchive& archive, const std::string& bytes, const char* name = "/tmp/test.abc")
    {
        mBytes = bytes;
        return archive.OpenFromMemory(mBytes.data(), mBytes.size(), name) && archive.ImportScene(mScene);
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    std::string mBytes;
};

} // namespace vyk_alembic_builders
