/*
 * Describes the value types a curve node can carry and converts their values to and from text. The
 * standard descriptors are fixed objects whose kind, size and component count come from a table of
 * rows when KFRegisterStandardChannelTypes runs; that call also enters them in a registry sorted
 * by name. Find, GetCount and GetAt run the start-up step before they read the registry, while
 * Register does not. The value methods choose the memory layout by kind: a VykTime for times,
 * otherwise a run of doubles. Tests for particular standard types compare descriptor addresses,
 * not names.
 */
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"

#include "vyksdk/foundation/VykNumberText.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/document/VykStaticInit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kf_curve_node_data_type_detail {

// The first gCount entries are in use and sorted as NameLess orders them, which the binary search
// depends on. The array holds plain pointers, so a registered descriptor has to outlive every
// lookup.
KFCurveNodeDataType* gRegistry[KFCurveNodeDataType::kRegistryCapacity] = {};
int gCount = 0;

// Byte order, so upper case comes before lower case: "IK Reach Rotation" sorts before "Integer".
// Search has to compare in the same way.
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
    // In bytes: three doubles make 24 and a matrix of sixteen makes 128.
    int size;
    // Counts doubles. It is 0 for a time, which is read as a VykTime instead.
    int components;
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

// Takes the count from the array itself, so names must be an array and not a pointer.
#define KF_ROW(names, kind, size, components, base) {names, int(sizeof(names) / sizeof(names[0])), kind, size, components, base}
// The order of the rows is free as far as bases go: they are looked up among the standard
// descriptors, not among the types already registered.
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

// The sum of all name lists: 5 base types, 19 scalars, 5 colour and UV types, 6 vectors, 4
// matrices, 2 directions, 2 quaternions and 4 weights. A new type needs its name in a row, a
// descriptor below and a higher count; a name without a descriptor is skipped at registration.
constexpr int kStandardCount = 47;

const char* const kXYZW[] = {"x", "y", "z", "w"};
const char* const kRGBA[] = {"r", "g", "b", "a"};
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

// Searches the fixed descriptors and not the registry, so it works before registration and cannot
// return a type of the same name registered from elsewhere.
KFCurveNodeDataType* FindStandard(const char* name)
{
    for (KFCurveNodeDataType& type : gStandard) {
        if (std::strcmp(type.GetName(), name) == 0)
            return &type;
    }
    return nullptr;
}

// Appends a formatted piece at *used, cutting it to what the buffer of len
// bytes holds; *used never passes len-1.
void Append(char* text, int32_t len, int32_t* used, const char* format, double value)
{
    if (*used >= len - 1)
        return;
    const int written = VykFormatText(text + *used, size_t(len - *used), format, value);
    // written can exceed the room left: with len 8 and 5 bytes used there is room for 2, so a
    // piece of 4 sets used to 7, the place of the terminator.
    if (written > 0)
        *used = written >= len - 1 - *used ? len - 1 : *used + written;
}

// Copies what fits and terminates the text each time, even for an empty piece. len must be at
// least 1.
void AppendText(char* text, int32_t len, int32_t* used, const char* piece)
{
    for (; *piece && *used < len - 1; ++piece)
        text[(*used)++] = *piece;
    text[*used] = '\0';
}

// The search Register and Find share; no start-up step, as start-up registers.
KFCurveNodeDataType* Search(const char* name)
{
    if (!name)
        return nullptr;
    // An alias, resolved before the search, so a lookup of "Trigger" returns the "Action" type.
    if (std::strcmp(name, "Trigger") == 0)
        name = "Action";
    int low = 0;
    // With an empty registry high is -1, the loop does not run and the result is null.
    int high = gCount - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int order = std::strcmp(gRegistry[middle]->GetName(), name);
        if (order == 0)
            return gRegistry[middle];
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

} // namespace kf_curve_node_data_type_detail

// A null name becomes an empty one. The type starts as its own base until SetKind names another.
KFCurveNodeDataType::KFCurveNodeDataType(const char* name, bool registerType) : mName(name ? name : ""), mBase(this)
{
    if (registerType)
        Register(this);
}

// A null base means the type itself, so mBase is not left null.
void KFCurveNodeDataType::SetKind(KFCurveChannelKind kind, int size, int componentCount,
                                  const KFCurveNodeDataType* base)
{
    mKind = kind;
    mSize = size;
    mComponentCount = componentCount;
    mBase = base ? base : this;
}

// Null means the kind has no component names at all; "?" stands for a time or an index out of
// range. The UV kinds name two components but store three, so index 2 gives "?" there.
const char* KFCurveNodeDataType::GetComponentName(int32_t index) const
{
    using namespace kf_curve_node_data_type_detail;
    const char* const* names = nullptr;
    int count = 0;
    switch (mKind) {
    case KFCurveChannelKind::Base:
    case KFCurveChannelKind::Scalar:
    case KFCurveChannelKind::Matrix: return nullptr;
    case KFCurveChannelKind::Time: return "?";
    case KFCurveChannelKind::VectorXYZ: names = kXYZW; count = 3; break;
    case KFCurveChannelKind::VectorXYZW: names = kXYZW; count = 4; break;
    case KFCurveChannelKind::ColorRGB: names = kRGBA; count = 3; break;
    case KFCurveChannelKind::ColorRGBA: names = kRGBA; count = 4; break;
    case KFCurveChannelKind::TranslationUV:
    case KFCurveChannelKind::ScalingUV: names = kUV; count = 2; break;
    case KFCurveChannelKind::HSB: names = kHSB; count = 3; break;
    }
    if (index < 0 || index >= count)
        return "?";
    return names[index];
}

// The buffer must fit the type: a VykTime for times, otherwise one double for each component. A
// descriptor whose kind is still Base has no layout to fill and gives false.
bool KFCurveNodeDataType::SetDefaultValues(void* values) const
{
    if (mKind == KFCurveChannelKind::Base || !values)
        return false;
    if (mKind == KFCurveChannelKind::Time) {
        *static_cast<VykTime*>(values) = VykTime(0);
        return true;
    }
    double* components = static_cast<double*>(values);
    for (int i = 0; i < mComponentCount; ++i)
        components[i] = 0.0;
    return true;
}

// A single component is read as a bare number, several as a list in braces. On failure the
// components read so far have already been written, so the buffer may be partly changed.
bool KFCurveNodeDataType::ParseValues(const char* text, void* values) const
{
    if (mKind == KFCurveChannelKind::Base || !text || !values)
        return false;
    if (mKind == KFCurveChannelKind::Time) {
        static_cast<VykTime*>(values)->ParseText(text, VykTimeMode::Default, VykTimeProtocol::DefaultProtocol);
        return true;
    }
    double* components = static_cast<double*>(values);
    if (mComponentCount == 1) {
        components[0] = VykTextToDoubleC(text);
        return true;
    }
    if (*text != '{')
        return false;
    const char* at = text + 1;
    for (int i = 0; i < mComponentCount; ++i) {
        double value = 0.0;
        const char* end = VykScanDouble(at, value);
        if (!end)
            return false;
        components[i] = value;
        // A comma must follow each component but the last, which needs the closing brace:
        // "{1,2,3}" fills a vector, while "{1,2}" fails at the brace after the 2. Text behind the
        // closing brace is not looked at.
        const char expected = i + 1 < mComponentCount ? ',' : '}';
        if (*end != expected)
            return false;
        at = end + 1;
    }
    return true;
}

// Writes the form that ParseValues reads, but with two decimals, so 1.239 comes back as 1.24. Text
// that does not fit is cut and the result is still true: {1.00,2.50,3.00} with a len of 8 ends as
// "{1.00,2".
bool KFCurveNodeDataType::FormatValues(char* text, int32_t len, const void* values) const
{
    using namespace kf_curve_node_data_type_detail;
    if (mKind == KFCurveChannelKind::Base || !text || len < 1 || !values)
        return false;
    if (mKind == KFCurveChannelKind::Time) {
        static_cast<const VykTime*>(values)->FormatText(text, size_t(len), 5, VykTimeMode::Default,
                                                         VykTimeProtocol::DefaultProtocol);
        return true;
    }
    const double* components = static_cast<const double*>(values);
    int32_t used = 0;
    text[0] = '\0';
    if (mComponentCount == 1) {
        Append(text, len, &used, "%.2f", components[0]);
        return true;
    }
    for (int i = 0; i < mComponentCount; ++i) {
        AppendText(text, len, &used, i == 0 ? "{" : ",");
        Append(text, len, &used, "%.2f", components[i]);
    }
    AppendText(text, len, &used, "}");
    return true;
}

// Returns the type already registered under the name, or null if there was none, so null is the
// normal answer for a new name. The new type is added even when one is found.
KFCurveNodeDataType* KFCurveNodeDataType::Register(KFCurveNodeDataType* type)
{
    using namespace kf_curve_node_data_type_detail;
    if (!type)
        return nullptr;
    // Searched before the insertion, as afterwards the search could return the new type itself.
    KFCurveNodeDataType* found = Search(type->GetName());
    // A full registry does not take the type, and the return value does not show it.
    if (gCount >= kRegistryCapacity)
        return found;
    // Insertion keeps the array sorted; a duplicate name goes after its equals.
    int at = gCount;
    // Larger names move up one place to make room: adding "Color" to "Bool", "Float" moves "Float"
    // to index 2 and puts "Color" at 1.
    while (at > 0 && NameLess(type, gRegistry[at - 1])) {
        gRegistry[at] = gRegistry[at - 1];
        --at;
    }
    gRegistry[at] = type;
    ++gCount;
    return found;
}

KFCurveNodeDataType* KFCurveNodeDataType::Find(const char* name)
{
    VykRunStaticInit();
    return kf_curve_node_data_type_detail::Search(name);
}

int KFCurveNodeDataType::GetCount()
{
    VykRunStaticInit();
    return kf_curve_node_data_type_detail::gCount;
}

// The index is a position in name order, so it can shift when another type is registered.
KFCurveNodeDataType* KFCurveNodeDataType::GetAt(int index)
{
    VykRunStaticInit();
    if (index < 0 || index >= kf_curve_node_data_type_detail::gCount)
        return nullptr;
    return kf_curve_node_data_type_detail::gRegistry[index];
}

// Compares addresses with the standard descriptors: another type that happens to be called "Bool"
// is not discrete.
bool KFCurveNodeDataType::IsDiscrete(const KFCurveNodeDataType* type)
{
    using namespace kf_curve_node_data_type_detail;
    if (!type)
        return false;
    for (const char* name : {"Bool", "Action", "Integer", "Enum", "Camera Index", "Visibility"}) {
        if (type == FindStandard(name))
            return true;
    }
    return false;
}

// Everything but the standard time type maps to "Number", including null.
KFCurveNodeDataType* KFCurveNodeDataType::GetValueType(const KFCurveNodeDataType* type)
{
    using namespace kf_curve_node_data_type_detail;
    KFCurveNodeDataType* time = FindStandard("Time");
    return type == time ? time : FindStandard("Number");
}

bool KFCurveNodeDataType::CompareValues(const KFCurveNodeDataType* type, const void* a, const void* b,
                                        double tolerance)
{
    using namespace kf_curve_node_data_type_detail;
    if (!type || !a || !b)
        return false;
    // Times and types without components are compared byte by byte, and the tolerance plays no
    // part.
    if (type == FindStandard("Time") || type->GetComponentCount() < 1)
        return std::memcmp(a, b, size_t(type->GetSize())) == 0;
    const double* left = static_cast<const double*>(a);
    const double* right = static_cast<const double*>(b);
    for (int i = 0; i < type->GetComponentCount(); ++i) {
        // The tolerance is absolute and applies to each component alone; a difference equal to it
        // still counts as the same.
        if (std::fabs(left[i] - right[i]) > tolerance)
            return false;
    }
    return true;
}

// Gives the standard descriptors their kinds and registers them. Register accepts repeated names,
// so a second run would enter every type again.
void KFRegisterStandardChannelTypes()
{
    using namespace kf_curve_node_data_type_detail;
    for (const Row& row : kRows) {
        const KFCurveNodeDataType* base = row.base ? FindStandard(row.base) : nullptr;
        for (int i = 0; i < row.count; ++i) {
            KFCurveNodeDataType* type = FindStandard(row.names[i]);
            if (!type)
                continue;
            KFCurveNodeDataType::Register(type);
            type->SetKind(row.kind, row.size, row.components, base);
        }
    }
}

// Only the kinds are reset; nothing is taken out of the registry here, so the types can still be
// found by name.
void KFResetStandardChannelTypes()
{
    for (KFCurveNodeDataType& type : kf_curve_node_data_type_detail::gStandard)
        type.ResetKind();
}
