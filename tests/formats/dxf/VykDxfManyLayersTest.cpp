// Drawings of many layers: the work of a read per layer stays flat as the
// layer count grows tenfold. The work is counted as the bytes the read asks
// of the SDK's allocator, which a table that grows by a fixed step and is
// copied at every step makes grow with the square of the layer count.
#include "tests/formats/dxf/VykDxfTestSupport.h"

#include "vyksdk/foundation/platform/VykAlloc.h"

#include <cstdint>

namespace vyk_dxf_test {

// Counts the bytes asked of the SDK's allocator while it lives.
class VykAllocatedBytes
{
public:
    VykAllocatedBytes()
    {
        sPrevious = {VykGetMallocHandler(), VykGetCallocHandler(), VykGetReallocHandler()};
        sCalls = {sPrevious.malloc ? sPrevious.malloc : VykGetDefaultMallocHandler(),
                  sPrevious.calloc ? sPrevious.calloc : VykGetDefaultCallocHandler(),
                  sPrevious.realloc ? sPrevious.realloc : VykGetDefaultReallocHandler()};
        sBytes = 0;
        VykSetMallocHandler(&Malloc);
        VykSetCallocHandler(&Calloc);
        VykSetReallocHandler(&Realloc);
    }
    VykAllocatedBytes(const VykAllocatedBytes&) = delete;
    VykAllocatedBytes& operator=(const VykAllocatedBytes&) = delete;
    ~VykAllocatedBytes()
    {
        VykSetMallocHandler(sPrevious.malloc);
        VykSetCallocHandler(sPrevious.calloc);
        VykSetReallocHandler(sPrevious.realloc);
    }
    uint64_t Bytes() const { return sBytes; }

private:
    struct Hooks
    {
        VykMallocHandler malloc;
        VykCallocHandler calloc;
        VykReallocHandler realloc;
    };
    static void* Malloc(size_t size)
    {
        sBytes += size;
        return sCalls.malloc(size);
    }
    static void* Calloc(size_t count, size_t size)
    {
        sBytes += count * size;
        return sCalls.calloc(count, size);
    }
    static void* Realloc(void* old, size_t size)
    {
        sBytes += size;
        return sCalls.realloc(old, size);
    }

    static inline Hooks sPrevious{};
    static inline Hooks sCalls{};
    static inline uint64_t sBytes = 0;
};

// A LAYER table of that many layers and one triangular 3DFACE on each, the
// layers listed in no order by name.
std::string ManyLayersDrawing(int layers)
{
    auto number = [layers](int i) { return std::to_string(int64_t(i) * 7919 % layers); };
    std::string text = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (int i = 0; i < layers; ++i)
        text += "0\nLAYER\n2\nlayer" + number(i) + "\n62\n" + std::to_string(1 + i % 250) + "\n";
    text += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < layers; ++i) {
        const std::string x = std::to_string(i);
        text += "0\n3DFACE\n8\nlayer" + number(i) + "\n10\n" + x + "\n20\n0\n30\n0\n11\n" + x + ".5\n21\n0\n31\n0\n" +
                "12\n" + x + "\n22\n1\n32\n0\n13\n" + x + "\n23\n1\n33\n0\n";
    }
    return text + "0\nENDSEC\n0\nEOF\n";
}

TEST_F(VykDxfTest, TheWorkPerLayerStaysFlatAsTheLayersGrowTenfold)
{
    constexpr int kFew = 2000;
    constexpr int kMany = 20000;
    double perLayer[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        const int layers = k == 0 ? kFew : kMany;
        Reset();
        const std::string path = mFolder.WriteFile("layers.dxf", ManyLayersDrawing(layers));
        uint64_t bytes = 0;
        bool read = false;
        {
            const VykAllocatedBytes counter;
            read = Import(path);
            bytes = counter.Bytes();
        }
        ASSERT_TRUE(read) << mStatus.GetErrorString();
        ASSERT_EQ(Root()->GetChildCount(), layers);
        perLayer[k] = static_cast<double>(bytes) / layers;
    }
    EXPECT_LT(perLayer[1], 1.5 * perLayer[0]) << perLayer[0] << " bytes per layer for " << kFew << " layers, "
                                               << perLayer[1] << " for " << kMany;
}

} // namespace vyk_dxf_test
