// Named animation channel types ("Number", "Vector", "Lcl Rotation" ...): what
// a curve node channel holds, how many components it has, what they are called
// and how a value is cleared, read from text and written as text. A
// process-wide registry, kept sorted by name, holds the 47 standard types from
// start-up on.
#pragma once

#include <cstdint>

// The family a standard type belongs to; it chooses the text form and the
// component names.
enum class KFCurveChannelKind : int32_t {
    Base,           // plain: every operation refuses, no component names
    Scalar,         // one number: text "%.2f", no component names
    Time,           // one VykTime: time text, component name "?"
    VectorXYZ,      // x, y, z
    VectorXYZW,     // x, y, z, w
    Matrix,         // sixteen numbers, no component names
    ColorRGB,       // r, g, b
    ColorRGBA,      // r, g, b, a
    TranslationUV,  // U, V (three components)
    ScalingUV,      // U, V (three components)
    HSB,            // H, S, B
};

class KFCurveNodeDataType
{
public:
    static constexpr int kRegistryCapacity = 50;

    // A type of the plain kind, its own base, size 0; not registered.
    constexpr explicit KFCurveNodeDataType(const char* name) : mName(name ? name : ""), mBase(this) {}
    // With registerType, also adds it to the registry (refused when full).
    KFCurveNodeDataType(const char* name, bool registerType);
    KFCurveNodeDataType(const KFCurveNodeDataType&) = delete;
    KFCurveNodeDataType& operator=(const KFCurveNodeDataType&) = delete;
    // Types live as long as the process: the destructor stays trivial, so the
    // standard types are still whole when the exit step resets them.

    const char* GetName() const { return mName; }
    int GetSize() const { return mSize; }
    int GetComponentCount() const { return mComponentCount; }
    const KFCurveNodeDataType* GetBaseType() const { return mBase; }
    KFCurveChannelKind GetKind() const { return mKind; }
    void SetKind(KFCurveChannelKind kind, int size, int componentCount, const KFCurveNodeDataType* base);
    // Back to the plain kind (what the exit step does).
    void ResetKind() { mKind = KFCurveChannelKind::Base; }

    // Zero in every component (the time 0 for "Time"); false, nothing written,
    // for the plain kind.
    virtual bool SetDefaultValues(void* values) const;
    // One component: atof of the text, always true. n components: "{v1,...,vn}",
    // false when a number is missing or not followed directly by "," ("}" after
    // the last); values read before the failure stay written. "Time": a time
    // text, always true.
    virtual bool ParseValues(const char* text, void* values) const;
    // The text form with two decimals, cut to len-1 characters and terminated;
    // false, nothing written, for a len below 1 or the plain kind.
    virtual bool FormatValues(char* text, int32_t len, const void* values) const;
    // Lower-case "x", "y", "z", "w" / "r", "g", "b", "a"; "U", "V" and "H", "S",
    // "B" for the UV and HSB types; "?" past them and for every index of "Time";
    // null for types without component names.
    virtual const char* GetComponentName(int32_t index) const;

    // Looks the name up first ("Trigger" finds "Action"), then adds the type and
    // sorts the registry by name (byte-wise); a name already there is added a
    // second time. Returns what the lookup found. Refused, the registry
    // unchanged, when it already holds kRegistryCapacity types.
    static KFCurveNodeDataType* Register(KFCurveNodeDataType* type);
    // Bisection search by exact name; "Trigger" gives "Action"; null when absent.
    static KFCurveNodeDataType* Find(const char* name);
    static int GetCount();
    // The type at index in name order; null outside 0..count-1.
    static KFCurveNodeDataType* GetAt(int index);
    // True for the standard "Bool", "Action", "Integer", "Enum", "Camera Index"
    // and "Visibility" types.
    static bool IsDiscrete(const KFCurveNodeDataType* type);
    // "Time" for the "Time" type, "Number" for every other.
    static KFCurveNodeDataType* GetValueType(const KFCurveNodeDataType* type);
    // Components differing by at most tolerance (a NaN difference passes); for
    // "Time" and types without components, the bytes of the value are equal.
    static bool CompareValues(const KFCurveNodeDataType* type, const void* a, const void* b, double tolerance);

private:
    const char* mName;
    const KFCurveNodeDataType* mBase;
    KFCurveChannelKind mKind = KFCurveChannelKind::Base;
    int32_t mSize = 0;
    int32_t mComponentCount = 0;
};

// Registers the 47 standard channel types; start-up runs it once.
void KFRegisterStandardChannelTypes();
// Resets the standard types to the plain kind; the registry keeps them.
void KFResetStandardChannelTypes();
