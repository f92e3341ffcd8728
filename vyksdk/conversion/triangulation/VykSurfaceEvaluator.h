// Samples patches and NURBS surfaces into grids of points and normals. An
// evaluator is given a grid of control points (U fastest), a basis per
// direction and a number of samples per control interval; it writes the sample
// grid (U fastest) into the caller's buffers and, on request, records which
// control points weigh on each sample in a VykWeightedMapping. Tables that
// depend only on the bases and sample counts are built once and reused for
// further control-point sets of the same counts (blend-shape targets).
//
// A configuration the evaluator cannot sample (fewer control points than the
// order, no basis, a NURBS order outside 1..4, a grid whose point count does
// not fit an int32) reports 0 points and Evaluate writes nothing.
#pragma once

#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>

class VykWeightedMapping;

class VykSurfaceEvaluator
{
public:
    // Patch types and the basis each selects.
    enum PatchType : int32_t { eBezier = 0, eBezierQuadric = 1, eCardinal = 2, eBSpline = 3, eLinear = 4 };

    // Evaluators live in VykMalloc blocks: release them with Destroy only.
    static VykSurfaceEvaluator* CreateEmpty();
    // A type outside 0..4 leaves that direction without a basis.
    static VykSurfaceEvaluator* CreatePatchEvaluator(int32_t uType, int32_t vType);
    static VykSurfaceEvaluator* CreateNurbsEvaluator(int32_t uOrder, int32_t vOrder);
    // Accepts null.
    static void Destroy(VykSurfaceEvaluator* evaluator);

    VykSurfaceEvaluator();
    virtual ~VykSurfaceEvaluator();
    VykSurfaceEvaluator(const VykSurfaceEvaluator&) = delete;
    VykSurfaceEvaluator& operator=(const VykSurfaceEvaluator&) = delete;

    // Rebuilds the tables when a setter or new counts require it, then writes
    // points, normals and, with a mapping, the control-point weights of every
    // sample. Raises std::bad_alloc when the tables cannot be allocated.
    virtual void Evaluate(VykWeightedMapping* mapping);
    virtual void SetUClosed(int32_t closed);
    virtual void SetVClosed(int32_t closed);
    // Stores max(step, 1) and returns it.
    virtual uint32_t SetUStep(uint32_t step);
    virtual uint32_t SetVStep(uint32_t step);
    virtual bool IsUStartCollapsed();
    virtual bool IsUEndCollapsed();
    virtual bool IsVStartCollapsed();
    virtual bool IsVEndCollapsed();
    virtual void SetPointBuffer(VykVector4* points);
    virtual uint32_t GetUPointCount();
    virtual uint32_t GetVPointCount();
    virtual void SetNormalBuffer(VykVector4* normals);
    virtual void SetUCardinalBasis(double tension);
    virtual void SetVCardinalBasis(double tension);
    // points holds uCount x vCount entries; returns 0.
    virtual int32_t SetControlPoints(const VykVector4* points, uint32_t uCount, uint32_t vCount);
    // NURBS arrays: 0 weights, 1 U knots, 2 V knots, 3 and 4 kept unread, 5 scratch
    // of 3 doubles per control point. A patch evaluator ignores them.
    virtual void SetData(int32_t kind, const void* data);
    virtual void BuildUBasisSamples();
    virtual void BuildVBasisSamples();
    virtual void BuildValueTable();
    virtual void BuildUDerivativeTable();
    virtual void BuildVDerivativeTable();
    virtual void BuildWeightTable();
    virtual void EvaluateSurface();
    virtual void BuildMapping(VykWeightedMapping* mapping);
    // For j = 0..15: outIndices[j] = (pointers[j] - base) / componentCount and
    // outWeights[j] = tableEntry[j], times extraFactors[j] when given.
    virtual void GatherWeights(const double* base, const double* const pointers[16], int32_t componentCount,
                               const double* tableEntry, const double* extraFactors, double outWeights[16],
                               int32_t outIndices[16]);
    // Adds every weight that is not 0 (NaN included) as (control point, sample).
    virtual void AddToMapping(VykWeightedMapping* mapping, const double weights[16], const int32_t indices[16],
                              int32_t sampleIndex);

    // Row j of the 16 values is basis function j's coefficients of t^3, t^2, t, 1.
    void SetUBasisMatrix(const double matrix[16]);
    void SetVBasisMatrix(const double matrix[16]);
    void SetUOrder(int32_t order);
    void SetVOrder(int32_t order);
    void SetUBasisStep(int32_t basisStep);
    void SetVBasisStep(int32_t basisStep);
    // Matrix, order, basis step and step 4 of a patch type; other types change nothing.
    void SetUBasis(int32_t type);
    void SetVBasis(int32_t type);

    int32_t GetUClosed() const { return mDir[0].closed; }
    int32_t GetVClosed() const { return mDir[1].closed; }
    uint32_t GetUStep() const { return mDir[0].step; }
    uint32_t GetVStep() const { return mDir[1].step; }

protected:
    // One parametric direction (0 U, 1 V) with everything that belongs to it.
    struct Direction {
        int32_t closed = 0;
        int32_t order = 4;
        uint32_t step = 4;
        int32_t basisStep = 1; // below 1 refuses the direction
        uint32_t pointCount = 0; // cached; 0 = not computed
        double tension = 0.0;
        uint32_t count = 0;      // control points
        VykVector4* derivatives = nullptr;
        bool startCollapsed = false;
        bool endCollapsed = false;
        bool hasBasis = false;
        double basis[4][4] = {};
        double basisDerivative[4][3] = {};
        int32_t sampleSize = 0;
        double* basisSamples = nullptr;      // 4 basis values per sample
        double* derivativeSamples = nullptr; // 4 derivatives per sample
        // Per produced sample: the first control index of its segment or span,
        // and its index in the direction's sample cache.
        int32_t* sampleFirst = nullptr;
        int32_t* sampleLocal = nullptr;
        // NURBS only.
        const double* knots = nullptr;
        uint32_t knotCount = 0; // 0: the length the order and closed flag imply
        int32_t spanCount = 0;
        int32_t* spanStart = nullptr;
    };

    // Caches a direction's point count unless it is known already; count
    // computes it from the configuration (0 when refused).
    uint32_t PointCount(int32_t dir, uint64_t (VykSurfaceEvaluator::*count)(int32_t) const);
    uint64_t PatchCount(int32_t dir) const;
    void SetStepOf(int32_t dir, uint32_t step);
    void SetShapeOf(int32_t dir, int32_t Direction::*field, int32_t value, bool tables);
    void SetBasisMatrixOf(int32_t dir, const double matrix[16]);
    void SetCardinalBasisOf(int32_t dir, double tension);
    void SetBasisOf(int32_t dir, int32_t type);
    bool IsCollapsed(int32_t dir, bool end);
    void UpdateCollapsedBorders();
    void FixCollapsedBorderNormals();
    // Rows (dir 1) or columns (dir 0) of control points wrap around their count.
    int32_t Wrap(int32_t dir, int64_t index) const;
    // The 16 control indices of sample (i, j), element 4k + l for row k, column l.
    void ControlIndices(uint32_t i, uint32_t j, int32_t indices[16]) const;
    // A table of n doubles per entry, released and allocated anew.
    static double* Reallocate(double* block, uint64_t count);
    static int32_t* ReallocateInts(int32_t* block, uint64_t count);
    void BuildPatchSamples(int32_t dir);
    void BuildPatchTable(double*& table, int32_t kind);
    // The table entry of sample (i, j), s = j x uPointCount + i.
    const double* TableEntry(const double* table, uint32_t i, uint32_t j, uint64_t s) const;
    void SumTables(uint32_t i, uint32_t j, uint64_t s, const int32_t indices[16], const double* data, int32_t stride,
                   double sums[3][3]) const;
    void WriteSample(uint64_t s, const double p[3], const double du[3], const double dv[3]);
    // Records each sample's control weights, times controlWeights[index] when given.
    void MapSamples(VykWeightedMapping* mapping, const double* base, int32_t components, const double* controlWeights);

    Direction mDir[2];
    VykVector4* mPoints = nullptr;
    VykVector4* mNormals = nullptr;
    const VykVector4* mControlPoints = nullptr;
    int32_t mTablesDirty = 1;
    int32_t mBordersDirty = 1;
    int32_t mTableSize = 0;
    double* mValueTable = nullptr;
    double* mUDerivativeTable = nullptr;
    double* mVDerivativeTable = nullptr;
    // The point counts the tables and derivative buffers were built for.
    uint32_t mBuiltCount[2] = {0, 0};
    // NURBS tables hold one entry per sample of the grid, patch tables one per
    // sample of a single segment.
    bool mPerSampleTables = false;
};

// Rational B-spline surfaces from knot vectors and weights; spans (non-empty
// knot intervals) take the place of segments.
class VykNurbsSurfaceEvaluator : public VykSurfaceEvaluator
{
public:
    VykNurbsSurfaceEvaluator();
    ~VykNurbsSurfaceEvaluator() override;

    uint32_t GetUPointCount() override;
    uint32_t GetVPointCount() override;
    void SetData(int32_t kind, const void* data) override;
    void BuildUBasisSamples() override;
    void BuildVBasisSamples() override;
    void BuildValueTable() override;
    void BuildUDerivativeTable() override;
    void BuildVDerivativeTable() override;
    void BuildWeightTable() override;
    void EvaluateSurface() override;
    void BuildMapping(VykWeightedMapping* mapping) override;

    // The lengths of the U and V knot vectors; nothing beyond them is read. 0
    // stands for the length the order and closed flag imply (count + order when
    // open, count + 2 order - 1 when closed).
    void SetKnotCounts(uint32_t uKnotCount, uint32_t vKnotCount);

    // Non-empty intervals i with order - 1 <= i < knotCount - order.
    static int32_t CountKnotSpans(const double* knots, uint32_t knotCount, int32_t order);

private:
    uint64_t NurbsCount(int32_t dir) const;
    uint32_t KnotCountOf(int32_t dir) const;
    void BuildSamples(int32_t dir);
    void BuildTable(double*& table, int32_t uKind, int32_t vKind);
    double BasisValue(const double* knots, double x, int32_t i, int32_t p) const;
    double BasisDerivative(const double* knots, double x, int32_t i, int32_t p) const;

    const double* mWeights = nullptr;
    double* mHomogeneous = nullptr;
    double* mWeightTable = nullptr;
    const void* mSpare3 = nullptr;
    const void* mSpare4 = nullptr;
    int32_t mSampleCount = 0;
};
