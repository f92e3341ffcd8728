// Shared by the VYK 7 tests: a fixture that exports and imports through the
// registry's VYK entries, user properties of every base type, and property
// comparison.
#pragma once
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykOptionPaths.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

namespace vyk7_test {

// Every object of the document and its sub-documents.
inline std::vector<VykObject*> AllObjects(VykDocument* document)
{
    // The starting document is not in the result, but a sub-document is listed as an object itself
    // besides having its contents listed.
    std::vector<VykObject*> objects;
    // Documents still to be walked. The vector serves as a stack, so the last sub-document found
    // is walked first and the result has no hierarchical order to rely on. Visited documents are
    // not remembered, so the walk relies on documents nesting without cycles.
    std::vector<VykDocument*> pending{document};
    while (!pending.empty()) {
        VykDocument* current = pending.back();
        pending.pop_back();
        const VykProperty root = current->GetRootProperty();
        for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
            VykObject* object = root.GetSrcObject(i);
            if (object->GetClassId().Is(VykDocument::ClassId))
                pending.push_back(static_cast<VykDocument*>(object));
            objects.push_back(object);
        }
    }
    return objects;
}

// Each test gets its own manager and one settings object, which Export, Import and ImportWith all
// share. An option that a test changes therefore stays in force for its later reads and writes
// until it is set again.
class NativeVyk7 : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        // The manager has to come first: the settings, exporters, importers and scenes are all
        // created on it.
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        mManager->SetIOSettings(mSettings);
        // An encrypted file is written only with a password, which reading
        // it back then needs; binary and ASCII files carry none unless a
        // test turns it on.
        mSettings->SetString(kVykExportVykPassword, kPassword);
        mSettings->SetString(kVykImportVykPassword, kPassword);
    }
    // The settings get no Destroy call of their own, having been created on this manager. After
    // this call both member pointers are stale.
    void TearDown() override { mManager->Destroy(); }

    // Exports the document with the writer entry (0 binary, 1 ASCII, 2
    // encrypted); the exporter's result.
    bool Export(VykDocument* document, const std::string& path, int format, const char* version = nullptr)
    {
        VykExporter* exporter = VykExporter::Create(mManager, "");
        // This is EXPECT and not ASSERT because the function returns a bool, while a fatal
        // assertion returns without a value. A failed Initialize is recorded and the code still
        // goes on to Export.
        EXPECT_TRUE(exporter->Initialize(path.c_str(), format, mSettings));
        // The target version is set between Initialize and Export, so that it applies to this one
        // write. With a null version the exporter keeps its own default target.
        if (version)
            exporter->SetFileExportVersion(version);
        const bool written = exporter->Export(document, false);
        exporter->Destroy();
        return written;
    }

    // Imports into the scene; the importer's status code (-1: not opened).
    int Import(VykScene* scene, const std::string& path)
    {
        VykImporter* importer = VykImporter::Create(mManager, "");
        // Stays -1 unless one of the branches below replaces it, so a caller that compares the
        // result with 0 does not take an unopened file for a good import.
        int code = -1;
        // A successful import gives 0 whatever the status holds, and a failed one gives the status
        // code. If Initialize fails without setting a code, the result is -1 rather than 0, which
        // would read as success. The status is read before Destroy because it belongs to the
        // importer.
        if (importer->Initialize(path.c_str(), -1, mSettings))
            code = importer->Import(scene, false) ? 0 : importer->GetStatus().GetCode();
        else
            code = importer->GetStatus().GetCode() == 0 ? -1 : importer->GetStatus().GetCode();
        importer->Destroy();
        return code;
    }

    // The status code and message of an import, with the relaxed check set as asked.
    int ImportWith(VykScene* scene, const std::string& path, bool relaxed, std::string* message = nullptr)
    {
        // The option is set before Initialize, as the importer receives the settings there.
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|RelaxedVykCheck", relaxed);
        VykImporter* importer = VykImporter::Create(mManager, "");
        int code = -1;
        if (importer->Initialize(path.c_str(), -1, mSettings)) {
            // Unlike Import, the result is dropped and the status code is reported either way, so
            // a code left by an import that succeeded also reaches the caller. If the file cannot
            // be initialized, the result is -1 and message is left untouched.
            importer->Import(scene, false);
            code = importer->GetStatus().GetCode();
            if (message)
                *message = importer->GetStatus().GetErrorString();
        }
        importer->Destroy();
        // Sets the option to false rather than to its earlier value. A test that turned it on by
        // itself has to do so again after this call.
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|RelaxedVykCheck", false);
        return code;
    }

    // One password serves both export and import, so a file written with it can be read back by
    // the same fixture.
    static constexpr const char* kPassword = "secret";
    VykManager* mManager = nullptr;
    VykIOSettings* mSettings = nullptr;
};

// A value per base type that differs from a fresh property's default.
struct UserValue
{
    // The name also picks the value in AddUserProperties. An entry whose name has no branch there
    // falls through to the plain number 3.0.
    const char* name;
    VykStandardDataType type;
    // Sets the animatable flag and also decides whether the property is given limits.
    bool animatable;
};

// Blob appears twice, under names that select an empty value and one of 5000 bytes, so both
// extremes of length are covered.
inline const UserValue kUserValues[] = {
    {"uChar", VykStandardDataType::Byte, true},       {"uUChar", VykStandardDataType::UByte, true},
    {"uShort", VykStandardDataType::Short, true},     {"uUShort", VykStandardDataType::UShort, true},
    {"uUInt", VykStandardDataType::UInteger, true},   {"uInt64", VykStandardDataType::LongLong, false},
    {"uUInt64", VykStandardDataType::ULongLong, true}, {"uHalf", VykStandardDataType::HalfFloat, true},
    {"uBool", VykStandardDataType::Bool, true},       {"uInt", VykStandardDataType::Integer, true},
    {"uFloat", VykStandardDataType::Float, true},     {"uDouble", VykStandardDataType::Number, true},
    {"uVec2", VykStandardDataType::Vector2, false},   {"uVec3", VykStandardDataType::Vector, false},
    {"uVec4", VykStandardDataType::Vector4, false},   {"uMatrix", VykStandardDataType::Matrix, false},
    {"uEnum", VykStandardDataType::Enum, false},      {"uString", VykStandardDataType::KString, false},
    {"uTime", VykStandardDataType::Time, false},      {"uBlob0", VykStandardDataType::Blob, false},
    {"uBlob5000", VykStandardDataType::Blob, false},  {"uDistance", VykStandardDataType::Distance, false},
    {"uDateTime", VykStandardDataType::DateTime, false},
};

// The fatal assertion inside leaves only this function, so after a failure the calling test goes
// on with the properties added so far.
inline void AddUserProperties(VykObject* object)
{
    for (const UserValue& value : kUserValues) {
        VykProperty property =
            VykProperty::CreateOnObject(object, VykGetStandardDataType(value.type), value.name, "");
        ASSERT_TRUE(property.IsValid()) << value.name;
        property.ModifyFlag(eVykPropertyUserDefined, true);
        property.ModifyFlag(eVykPropertyAnimatable, value.animatable);
        const std::string name = value.name;
        if (name == "uEnum") {
            property.AddEnumValue("zero");
            property.AddEnumValue("one");
            property.AddEnumValue("two");
            // The names have to be added first so that the index has something to point at. Index
            // 2 is "two", the last of them, and differs from the first entry.
            property.SetInt(2);
        } else if (name == "uString") {
            property.Set(VykString("a text with spaces"));
        } else if (name == "uTime") {
            property.Set(VykTime(123456789));
        } else if (name == "uBlob0") {
            property.Set(VykBlob());
        } else if (name == "uBlob5000") {
            std::vector<uint8_t> bytes(5000);
            // Byte i is (7i + 1) modulo 256: byte 0 is 1, byte 36 is 253 and byte 37 wraps to 4.
            // As 7 and 256 share no factor, the pattern repeats only after 256 bytes, so shifted
            // or dropped bytes show up in a comparison.
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<uint8_t>(i * 7 + 1);
            property.Set(VykBlob(bytes.data(), static_cast<int>(bytes.size())));
        } else if (name == "uDistance") {
            property.Set(VykDistance(2.5f, "cm"));
        } else if (name == "uDateTime") {
            property.Set(VykDateTime(24, 12, 2025, 18, 30, 15, 250));
        } else if (name == "uMatrix") {
            VykDouble4x4 matrix;
            // Each cell gets its own value, from 0.5 to 15.5. Swapped rows and columns would be
            // noticed, since [1][2] is 6.5 and [2][1] is 9.5.
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    matrix[r][c] = r * 4 + c + 0.5;
            property.Set(matrix);
        } else if (name == "uVec2" || name == "uVec3" || name == "uVec4") {
            // All three vector sizes are handed the same four doubles, and Set is told the type of
            // the source. The shorter vectors depend on its conversion to their own type.
            const VykDouble4 values(1.25, -2.5, 3.75, 4.0);
            property.Set(&values, eVykDouble4, false);
        } else {
            // The integer, floating-point and bool entries all arrive here. The value is passed as
            // a double and converted to the type of the property.
            const double number = 3.0;
            property.Set(&number, eVykDouble, false);
        }
        // The limits enclose the 3.0 set above, so the stored value lies within its own range.
        if (value.animatable)
            property.SetLimits(-1.0, 100.0);
    }
}

// Doubles of the two properties agree within a relative tolerance (ASCII
// files keep 15 significant digits).
inline bool DoublesNear(const VykProperty& a, const VykProperty& b, double tolerance)
{
    // The scale is at least 1, so values below 1 are compared by absolute difference and zero
    // causes no trouble. With a tolerance of 1e-9, numbers near 2000 may differ by about 2e-6.
    const auto near = [tolerance](double x, double y) {
        return std::abs(x - y) <= tolerance * std::max({1.0, std::abs(x), std::abs(y)});
    };
    // The type of a alone picks the comparison, and b is read as that type. Types other than the
    // three double kinds, single floats included, go to CompareValue without the tolerance.
    switch (a.GetPropertyType()) {
    case eVykDouble:
        return near(a.GetDouble(), b.GetDouble());
    case eVykDouble3: {
        const VykDouble3 x = a.GetDouble3();
        const VykDouble3 y = b.GetDouble3();
        return near(x[0], y[0]) && near(x[1], y[1]) && near(x[2], y[2]);
    }
    case eVykDouble4: {
        const VykDouble4 x = a.GetDouble4();
        const VykDouble4 y = b.GetDouble4();
        return near(x[0], y[0]) && near(x[1], y[1]) && near(x[2], y[2]) && near(x[3], y[3]);
    }
    default:
        return a.CompareValue(b);
    }
}

// Every property of expected has a same-named property on actual with an
// equal value (doubles within a relative tolerance when one is given) and the
// same saved flags; a mismatch names the property.
inline void ExpectSameProperties(VykObject* expected, VykObject* actual, double tolerance = 0.0)
{
    const VykProperty expectedRoot = expected->GetRootProperty();
    const VykProperty actualRoot = actual->GetRootProperty();
    int compared = 0;
    // The walk follows expected only, so extra properties on actual go unnoticed. A caller that
    // wants equality both ways has to call again with the objects swapped.
    for (VykProperty p = expectedRoot.GetFirstDescendent(); p.IsValid(); p = expectedRoot.GetNextDescendent(p)) {
        if (p.GetFlag(eVykPropertyNotSavable) || p.GetPropertyType() == eVykReference)
            continue;
        // Compounds, actions and events hold no value of their own.
        const std::string typeName = p.GetPropertyDataType().GetName();
        if (typeName == "Compound" || typeName == "Action" || typeName == "event")
            continue;
        const VykString name = p.GetHierarchicalName();
        // The lookup uses the full hierarchical name, so a child of a compound is matched within
        // its own parent and not with a namesake elsewhere.
        const VykProperty q = actualRoot.FindHierarchical(name.Buffer());
        ASSERT_TRUE(q.IsValid()) << name.Buffer();
        EXPECT_TRUE(tolerance > 0.0 ? DoublesNear(q, p, tolerance) : q.CompareValue(p)) << name.Buffer();
        // The mask leaves bits 0, 3 and 15 and above out of the comparison, so differences in
        // those do not count.
        EXPECT_EQ(q.GetFlags() & 0x7ff6u, p.GetFlags() & 0x7ff6u) << name.Buffer();
        // Limits are compared only on animatable user properties that support them and are neither
        // bool nor float. The comparison is exact even when a tolerance was given.
        if (p.GetFlag(eVykPropertyUserDefined) && p.GetFlag(eVykPropertyAnimatable) && p.SupportsLimits() &&
            p.GetPropertyType() != eVykBool && p.GetPropertyType() != eVykFloat) {
            EXPECT_EQ(q.GetMinLimit(), p.GetMinLimit()) << name.Buffer();
            EXPECT_EQ(q.GetMaxLimit(), p.GetMaxLimit()) << name.Buffer();
        }
        if (p.GetPropertyType() == eVykEnum) {
            // A fatal check, because the loop below indexes both lists by the count of p and must
            // not run past the end of a shorter one.
            ASSERT_EQ(q.GetEnumCount(), p.GetEnumCount()) << name.Buffer();
            for (int i = 0; i < p.GetEnumCount(); ++i)
                EXPECT_STREQ(q.GetEnumValue(i), p.GetEnumValue(i)) << name.Buffer();
        }
        ++compared;
    }
    // Guards against an empty pass: if the filters above skipped everything, no mismatch could
    // have been found.
    EXPECT_GT(compared, 0);
}

} // namespace vyk7_test
