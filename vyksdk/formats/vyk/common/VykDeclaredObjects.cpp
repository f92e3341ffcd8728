#include "vyksdk/formats/vyk/common/VykDeclaredObjects.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykString.h"

namespace {

// Types whose declared objects need not be records of "Objects".
bool HeldOutsideObjects(const VykString& type)
{
    return type == "GlobalSettings" || type == "PluginParameters";
}

// Whether the "Definitions" block being read declares an object of a type
// that "Objects" holds.
bool DeclaresObjects(VykFieldIO& io)
{
    const int32_t types = io.GetFieldInstanceCount("ObjectType");
    bool declared = false;
    for (int32_t i = 0; i < types && !declared; ++i) {
        if (!io.BeginReadFieldInstance("ObjectType", i))
            continue;
        const VykString type = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        if (!HeldOutsideObjects(type) && io.BeginReadBlock()) {
            declared = io.ReadIntField("Count", 0) > 0;
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    return declared;
}

} // namespace

bool VykLacksDeclaredObjects(VykFieldIO& io)
{
    io.RewindFields();
    bool lacking = false;
    if (io.GetFieldInstanceCount("Objects") == 0 && io.BeginReadField("Definitions")) {
        if (io.BeginReadBlock()) {
            lacking = DeclaresObjects(io);
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    io.RewindFields();
    return lacking;
}
