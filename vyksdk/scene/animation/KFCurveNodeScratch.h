// Working values of a KF curve-node evaluation: on the stack for the
// usual small nodes, on the heap only for large ones.
#pragma once

#include <cstddef>
#include <vector>

class KFCurveNodeScratch
{
public:
    explicit KFCurveNodeScratch(int count)
    {
        if (count > kLocal) {
            mHeap.assign(static_cast<size_t>(count), 0.0);
            mData = mHeap.data();
        } else {
            for (int i = 0; i < count; ++i)
                mLocal[i] = 0.0;
        }
    }
    KFCurveNodeScratch(const KFCurveNodeScratch&) = delete;
    KFCurveNodeScratch& operator=(const KFCurveNodeScratch&) = delete;
    double* Data() { return mData; }
    double& operator[](int i) { return mData[i]; }

private:
    static constexpr int kLocal = 32;
    double mLocal[kLocal]; // written before read: left uninitialised on the hot path
    std::vector<double> mHeap;
    double* mData = mLocal;
};
