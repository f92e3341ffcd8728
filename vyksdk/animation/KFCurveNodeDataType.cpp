/*
 * Keeps a process-wide array of pointers to channel types, sorted by name, and finds entries by
 * bisection. The standard descriptors start out with just a name; registration walks a table of
 * rows, enters each descriptor and gives it its kind, size, component count and base. The kind
 * then decides component names and text conversion. Lookups run the static initialisation first,
 * so they can be called from other start-up code.
 */
#include "vyksdk/animation/KFCurveNodeDataType.h"

#include "vyksdk/foundation/VykNumberText.h"
#include "vyksdk/objectmodel/VykStaticInit.h"

#include <cstdio>
#include <cstring>

namespace kf_curve_node_data_type_detail {

// Holds pointers without owning them. The first gCount slots are filled and sorted by name; the 47
// standard types leave three of the 50 free.
KFCurveNodeDataType* gRegistry[KFCurveNodeDataType::kRegistryCapacity] = {};
int gCount = 0;

// Uses the same byte-wise comparison as Find. The two must agree, or bisection would miss entries.
bool NameLess(const KFCurveNodeDataType* a, const KFCurveNodeDataType* b)
{
    return std::strcmp(a->GetName(), b->GetName()) < 0;
}

// One row of the standard table: the names, what they share and their base
// (null: each is its own base).
struct Row
{
    const char* const* names;
    int count;
    KFCurveChannelKind kind;
    int size;
    int components;
    // Given by name and resolved through FindStandard, so it must be one of the standard names.
    const char* base;
};

const char* const kNumber[] = {"Number"};
const char* const kTime[] = {"Time"};
const char* const kVector[] = {"Vector"};
const char* const kVector4[] = {"Vector4"};
const char* const kMatrix[] = {"Matrix"};
const char* const kScalars[] = {"Real",         "Integer",        "Float",          "Action",   "Intensity",
                                "Cone angle",   "Fog",            "Shape",          "FieldOfView",
                                "FieldOfViewX", "FieldOfViewY",   "OpticalCenterX", "OpticalCenterY",
                                "Roll",         "Camera Index",   "TimeWarp",       "Visibility",
                                "Bool",         "Enum"};
const char* const kColor[] = {"Color"};
const char* const kColorAlpha[] = {"ColorAndAlpha"};
const char* const kTranslationUV[] = {"Translation UV"};
const char* const kScalingUV[] = {"Scaling UV"};
const char* const kHsb[] = {"HSB"};
const char* const kVectors[] = {"Translation", "Scaling", "Rotation", "Lcl Translation", "Lcl Scaling", "Lcl Rotation"};
const char* const kMatrices[] = {"Matrix Translation", "Matrix Scaling", "Matrix Rotation", "Matrix Transformation"};
const char* const kDirections[] = {"Orientation", "Look at"};
const char* const kQuaternions[] = {"Quaternion", "Lcl Quaternion"};
const char* const kWeights[] = {"Occlusion", "Weight", "IK Reach Translation", "IK Reach Rotation"};

// Counts the names with sizeof, so it needs a real array; a pointer would give a wrong count.
#define KF_ROW(names, kind, size, components, base) {names, int(sizeof(names) / sizeof(names[0])), kind, size, components, base}
// Sizes are eight bytes per component, such as 24 for three and 128 for sixteen. Time is the
// exception, with size 8 and no components. The UV kinds count three components but have just two
// names, so their index 2 is called "?".
const Row kRows[] = {
    KF_ROW(kNumber, KFCurveChannelKind::Scalar, 8, 1, nullptr),
    KF_ROW(kTime, KFCurveChannelKind::Time, 8, 0, nullptr),
    KF_ROW(kVector, KFCurveChannelKind::VectorXYZ, 24, 3, nullptr),
    KF_ROW(kVector4, KFCurveChannelKind::VectorXYZW, 32, 4, nullptr),
    KF_ROW(kMatrix, KFCurveChannelKind::Matrix, 128, 16, nullptr),
    KF_ROW(kScalars, KFCurveChannelKind::Scalar, 8, 1, "Number"),
    KF_ROW(kColor, KFCurveChannelKind::ColorRGB, 24, 3, "Vector"),
    KF_ROW(kColorAlpha, KFCurveChannelKind::ColorRGBA, 32, 4, "Vector4"),
    KF_ROW(kTranslationUV, KFCurveChannelKind::TranslationUV, 24, 3, "Vector"),
    KF_ROW(kScalingUV, KFCurveChannelKind::ScalingUV, 24, 3, "Vector"),
    KF_ROW(kHsb, KFCurveChannelKind::HSB, 24, 3, "Vector"),
    KF_ROW(kVectors, KFCurveChannelKind::VectorXYZ, 24, 3, "Vector"),
    KF_ROW(kMatrices, KFCurveChannelKind::Matrix, 128, 16, "Matrix"),
    KF_ROW(kDirections, KFCurveChannelKind::VectorXYZ, 24, 3, "Vector"),
    KF_ROW(kQuaternions, KFCurveChannelKind::VectorXYZW, 32, 4, "Vector4"),
    KF_ROW(kWeights, KFCurveChannelKind::Scalar, 8, 1, "Number"),
};
#undef KF_ROW

// Must equal the number of names across the rows: 5 base types, 19 scalars, 5 colour and UV types,
// 6 vectors, 4 matrices, 2 directions, 2 quaternions and 4 weights. A new type needs an entry both
// in a row and in gStandard.
constexpr int kStandardCount = 47;

const char* const kXYZW[] = {"X", "Y", "Z", "W"};
const char* const kRGBA[] = {"R", "G", "B", "A"};
const char* const kUV[] = {"U", "V"};
const char* const kHSB[] = {"H", "S", "B"};

// The standard descriptors, named in table order (constant-initialised, so
// they exist before any start-up code runs).
constinit KFCurveNodeDataType gStandard[kStandardCount] = {
    KFCurveNodeDataType("Number"), KFCurveNodeDataType("Time"), KFCurveNodeDataType("Vector"),
    KFCurveNodeDataType("Vector4"), KFCurveNodeDataType("Matrix"), KFCurveNodeDataType("Real"),
    KFCurveNodeDataType("Integer"), KFCurveNodeDataType("Float"), KFCurveNodeDataType("Action"),
    KFCurveNodeDataType("Intensity"), KFCurveNodeDataType("Cone angle"), KFCurveNodeDataType("Fog"),
    KFCurveNodeDataType("Shape"), KFCurveNodeDataType("FieldOfView"), KFCurveNodeDataType("FieldOfViewX"),
    KFCurveNodeDataType("FieldOfViewY"), KFCurveNodeDataType("OpticalCenterX"), KFCurveNodeDataType("OpticalCenterY"),
    KFCurveNodeDataType("Roll"), KFCurveNodeDataType("Camera Index"), KFCurveNodeDataType("TimeWarp"),
    KFCurveNodeDataType("Visibility"), KFCurveNodeDataType("Bool"), KFCurveNodeDataType("Enum"),
    KFCurveNodeDataType("Color"), KFCurveNodeDataType("ColorAndAlpha"), KFCurveNodeDataType("Translation UV"),
    KFCurveNodeDataType("Scaling UV"), KFCurveNodeDataType("HSB"), KFCurveNodeDataType("Translation"),
    KFCurveNodeDataType("Scaling"), KFCurveNodeDataType("Rotation"), KFCurveNodeDataType("Lcl Translation"),
    KFCurveNodeDataType("Lcl Scaling"), KFCurveNodeDataType("Lcl Rotation"), KFCurveNodeDataType("Matrix Translation"),
    KFCurveNodeDataType("Matrix Scaling"), KFCurveNodeDataType("Matrix Rotation"),
    KFCurveNodeDataType("Matrix Transformation"), KFCurveNodeDataType("Orientation"), KFCurveNodeDataType("Look at"),
    KFCurveNodeDataType("Quaternion"), KFCurveNodeDataType("Lcl Quaternion"), KFCurveNodeDataType("Occlusion"),
    KFCurveNodeDataType("Weight"), KFCurveNodeDataType("IK Reach Translation"),
    KFCurveNodeDataType("IK Reach Rotation"),
};

// Searches the descriptors rather than the registry, so it works before anything has been
// registered.
KFCurveNodeDataType* FindStandard(const char* name)
{
    for (KFCurveNodeDataType& type : gStandard) {
        if (std::strcmp(type.GetName(), name) == 0)
            return &type;
    }
    return nullptr;
}

} // namespace kf_curve_node_data_type_detail

// Keeps the pointer to the name without copying it, so the text must outlive the type. A null name
// becomes empty text because the registry compares names with strcmp. A type registered here must
// itself stay alive as long as the registry is used.
KFCurveNodeDataType::KFCurveNodeDataType(const char* name, bool registerType) : mName(name ? name : ""), mBase(this)
{
    if (registerType)
        Register(this);
}

// The registry order depends on the name alone, so the kind may change after registration.
void KFCurveNodeDataType::SetKind(KFCurveChannelKind kind, int size, int componentCount,
                                  const KFCurveNodeDataType* base)
{
    mKind = kind;
    mSize = size;
    mComponentCount = componentCount;
    mBase = base ? base : this;
}

const char* KFCurveNodeDataType::GetComponentName(int index) const
{
    using namespace kf_curve_node_data_type_detail;
    // The limit comes from the kind, not from mComponentCount. VectorXYZ shares its array with
    // VectorXYZW but stops at 3, so its index 3 gives "?" and not "W".
    const char* const* names = nullptr;
    int count = 0;
    switch (mKind) {
    case KFCurveChannelKind::VectorXYZ: names = kXYZW; count = 3; break;
    case KFCurveChannelKind::VectorXYZW: names = kXYZW; count = 4; break;
    case KFCurveChannelKind::ColorRGB: names = kRGBA; count = 3; break;
    case KFCurveChannelKind::ColorRGBA: names = kRGBA; count = 4; break;
    case KFCurveChannelKind::TranslationUV:
    case KFCurveChannelKind::ScalingUV: names = kUV; count = 2; break;
    case KFCurveChannelKind::HSB: names = kHSB; count = 3; break;
    default: break;
    }
    if (index < 0 || index >= count)
        return "?";
    return names[index];
}

void KFCurveNodeDataType::SetToDefault(double* values) const
{
    if (!values)
        return;
    // A scalar gets one value whatever its component count. Time has zero components, so nothing
    // is written for it.
    const int count = mKind == KFCurveChannelKind::Scalar ? 1 : mComponentCount;
    for (int i = 0; i < count; ++i)
        values[i] = 0.0;
}

bool KFCurveNodeDataType::Parse(const char* text, double* value) const
{
    // On failure the caller's value is left untouched.
    if (mKind != KFCurveChannelKind::Scalar || !text || !value)
        return false;
    *value = VykTextToDoubleC(text);
    return true;
}

VykString KFCurveNodeDataType::Format(const double* value) const
{
    if (mKind != KFCurveChannelKind::Scalar || !value)
        return VykString();
    char text[64];
    // Two decimals are kept, so 0.125 does not survive a round trip through Format and Parse.
    VykFormatText(text, sizeof text, "%.2f", *value);
    return VykString(text);
}

bool KFCurveNodeDataType::Register(KFCurveNodeDataType* type)
{
    using namespace kf_curve_node_data_type_detail;
    if (!type || gCount >= kRegistryCapacity)
        return false;
    // Insertion keeps the array sorted; a duplicate name goes after its equals.
    int at = gCount;
    // Shifts larger names up one slot until the place is found: adding "Bool" to "Action", "Color"
    // moves "Color" to slot 2 and leaves slot 1 free. The strict comparison stops at an equal
    // name.
    while (at > 0 && NameLess(type, gRegistry[at - 1])) {
        gRegistry[at] = gRegistry[at - 1];
        --at;
    }
    gRegistry[at] = type;
    ++gCount;
    return true;
}

const KFCurveNodeDataType* KFCurveNodeDataType::Find(const char* name)
{
    // Comes before gCount is read, so that the start-up registration has had its chance to fill
    // the registry.
    VykRunStaticInit();
    using namespace kf_curve_node_data_type_detail;
    if (!name)
        return nullptr;
    // The alias is replaced before the search, so a type registered under the name "Trigger"
    // itself cannot be found here.
    if (std::strcmp(name, "Trigger") == 0)
        name = "Action";
    int low = 0;
    // With an empty registry this is -1, so the loop does not run and the result is null.
    int high = gCount - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = std::strcmp(gRegistry[middle]->GetName(), name);
        // Among duplicate names this returns whichever one the bisection meets first, not
        // necessarily the oldest.
        if (order == 0)
            return gRegistry[middle];
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

int KFCurveNodeDataType::GetCount()
{
    VykRunStaticInit();
    return kf_curve_node_data_type_detail::gCount;
}

// The index is a position in name order, so registering another type can shift the types behind
// it. Do not keep an index across registrations.
const KFCurveNodeDataType* KFCurveNodeDataType::Get(int index)
{
    VykRunStaticInit();
    if (index < 0 || index >= kf_curve_node_data_type_detail::gCount)
        return nullptr;
    return kf_curve_node_data_type_detail::gRegistry[index];
}

// Intended to run once: Register does not look for duplicates, so a second run would enter names
// again until the three spare slots were used up.
void KFRegisterStandardChannelTypes()
{
    using namespace kf_curve_node_data_type_detail;
    for (const Row& row : kRows) {
        // The base is a pointer to a static descriptor, so it is valid even if that descriptor has
        // not been registered or given its kind yet.
        const KFCurveNodeDataType* base = row.base ? FindStandard(row.base) : nullptr;
        for (int i = 0; i < row.count; ++i) {
            KFCurveNodeDataType* type = FindStandard(row.names[i]);
            // A row name without a descriptor is skipped, and the rest of the row still goes in.
            if (!type)
                continue;
            KFCurveNodeDataType::Register(type);
            // Runs whatever Register returned, so a standard type gets its kind even when the
            // registry is full.
            type->SetKind(row.kind, row.size, row.components, base);
        }
    }
}

void KFResetStandardChannelTypes()
{
    // Just the kind is reset; size, component count and base stay. A reset "Vector" therefore
    // names its components "?", yet SetToDefault still clears three values.
    for (KFCurveNodeDataType& type : kf_curve_node_data_type_detail::gStandard)
        type.ResetKind();
}
