// A level-of-detail group node attribute: the switching thresholds between
// detail levels (distances or percentages), an allowed distance range and a
// display setting per level. It only stores them.
#pragma once

#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykDistance.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykLODGroup : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykLODGroup, VykNodeAttribute)

    VykProperty ThresholdsUsedAsPercentage;
    VykProperty MinMaxDistance;
    VykProperty MinDistance;
    VykProperty MaxDistance;
    VykProperty WorldSpace;
    // Cached child count of "Thresholds"; 0 means "recount when needed".
    int32_t thresholdCount = 0;
    // A compound of "Level<n>" children of data type "Distance".
    VykProperty Thresholds;
    // Cached child count of "DisplayLevels"; 0 means "recount when needed".
    int32_t displayLevelCount = 0;
    // A compound of "Level<n>" children of data type "Enum".
    VykProperty DisplayLevels;

    // Only for the same class: the property values; the counts stay.
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    VykStringList GetTypeFlags() const override;
    int32_t GetAttributeType() const override;

    int32_t GetNumThresholds();
    // The distance forms refuse percentage mode and the percentage forms
    // distance mode. An index may be at most the count: the count appends.
    bool AddThreshold(const VykDistance& distance);
    bool AddThreshold(double percentage);
    bool SetThreshold(int32_t index, const VykDistance& distance);
    bool SetThreshold(int32_t index, double percentage);
    // out is written whenever the threshold exists; the result is true only
    // in the mode of out's kind.
    bool GetThreshold(int32_t index, VykDistance& out);
    bool GetThreshold(int32_t index, double& out);

    int32_t GetNumDisplayLevels();
    bool AddDisplayLevel(int32_t value);
    bool SetDisplayLevel(int32_t index, int32_t value);
    bool GetDisplayLevel(int32_t index, int32_t* out);

protected:
    VykLODGroup(VykManager* manager, const char* name);
    ~VykLODGroup() override;

private:
    static int32_t Recount(const VykProperty& compound, int32_t& count);
    // The child "Level<index>", created when index is the count.
    static VykProperty FindOrAppendLevel(VykProperty& compound, int32_t& count, int32_t index,
                                         VykStandardDataType dataType);
    static VykProperty FindLevel(const VykProperty& compound, int32_t index);
    bool StoreThreshold(int32_t index, const VykDistance& distance);
    bool ReadThreshold(int32_t index, VykDistance& out);
};
