// Named animation channel types ("Number", "Vector", "Lcl Rotation" ...): what
// a curve node channel holds, how many components it has and what they are
// called. A process-wide registry, kept sorted by name, holds the 47 standard
// types from start-up on.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <cstdint>

// The operations a channel type uses, chosen by its kind.
enum class KFCurveChannelKind : int32_t {
    Base,           // plain: no component names
    Scalar,         // one number: default 0, text "%.2f"
    Time,           // component name "?"
    VectorXYZ,      // X, Y, Z
    VectorXYZW,     // X, Y, Z, W
    Matrix,         // no component names
    ColorRGB,       // R, G, B
    ColorRGBA,      // R, G, B, A
    TranslationUV,  // U, V
    ScalingUV,      // U, V
    HSB,            // H, S, B
};

class KFCurveNodeDataType
{
public:
    static constexpr int kRegistryCapacity = 50;

    // A type of the plain kind, its own base, size 0; not registered.
    constexpr explicit KFCurveNodeDataType(const char* name) : mName(name), mBase(this) {}
    // With registerType, also appends it to the registry (ignored when full).
    KFCurveNodeDataType(const char* name, bool registerType);
    KFCurveNodeDataType(const KFCurveNodeDataType&) = delete;
    KFCurveNodeDataType& operator=(const KFCurveNodeDataType&) = delete;

    const char* GetName() const { return mName; }
    KFCurveChannelKind GetKind() const { return mKind; }
    int GetSize() const { return mSize; }
    int GetComponentCount() const { return mComponentCount; }
    const KFCurveNodeDataType* GetBase() const { return mBase; }
    void SetKind(KFCurveChannelKind kind, int size, int componentCount, const KFCurveNodeDataType* base);
    // Back to the plain kind (what the exit step does).
    void ResetKind() { mKind = KFCurveChannelKind::Base; }

    // The name of a component; "?" past the kind's names and for kinds without any.
    const char* GetComponentName(int index) const;
    // Scalar: 0. Other kinds: every component 0. values holds the components.
    void SetToDefault(double* values) const;
    // Scalar: the number at the start of text (0 when there is none); false
    // for other kinds or a null argument.
    bool Parse(const char* text, double* value) const;
    // Scalar: "%.2f"; empty text for other kinds.
    VykString Format(const double* value) const;

    // Appends to the registry and sorts it by name (byte-wise); false when full.
    static bool Register(KFCurveNodeDataType* type);
    // Bisection search by exact name; "Trigger" gives "Action"; null when absent.
    static const KFCurveNodeDataType* Find(const char* name);
    static int GetCount();
    // Null outside 0..count-1.
    static const KFCurveNodeDataType* Get(int index);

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
