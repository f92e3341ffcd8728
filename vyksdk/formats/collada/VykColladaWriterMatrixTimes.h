// The times at which the COLLADA writer samples a node's baked matrix: every
// key time of the node's transform curves, and, only inside the spans where
// interpolating the two matrices at its ends would leave the curves (a cubic
// segment, a turning rotation), the frames of the export period. A step gets
// a holding frame after its start and one before its end. The frames
// added inside spans are bounded: beyond the bound the spans are sampled more
// sparsely, and what was cut is reported to the caller.
#pragma once

#include <cstdint>
#include <vector>

class VykAnimCurve;

class VykColladaWriterMatrixTimes
{
public:
    // The most frames one node's spans receive; a document holds at most
    // kMaxDocumentSamples of them over all its nodes, which keeps the export
    // of any scene read (a fuzzed one too) within seconds and a few hundred
    // megabytes of text. Key times do not count: the scene holds them already.
    static constexpr int64_t kMaxNodeSamples = 100000;
    static constexpr int64_t kMaxDocumentSamples = 250000;

    // A keyed transform channel; rotation: a change along a straight segment
    // still turns the matrix, so the span is sampled.
    void AddCurve(VykAnimCurve* curve, bool rotation);
    bool IsEmpty() const { return mCurves.empty(); }

    // The sorted sample times in ticks. period: the frame period in ticks;
    // budget: the frames that may still be added in the document, reduced by
    // those added here. False when frames were left out (the spans are then
    // sampled every stepOut ticks instead of every period).
    bool Plan(int64_t period, int64_t& budget, std::vector<int64_t>& times, int64_t& stepOut) const;

private:
    struct Curve
    {
        VykAnimCurve* curve = nullptr;
        bool rotation = false;
        std::vector<int64_t> times;
    };
    enum SpanNeed : uint8_t { eNone = 0, eHold = 1, eFrames = 2 };
    // What the span [a, b] between two neighbouring key times needs.
    uint8_t SpanNeeds(int64_t a, int64_t b) const;

    std::vector<Curve> mCurves;
};
