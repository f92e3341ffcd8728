// Shared set-up for the property page tests: the name pool, a few data-type
// pages, and a class page with object pages instanced from it.
#pragma once

#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/kernel/VykPropertyHandle.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykType.h"

#include <gtest/gtest.h>

#include <vector>

class VykPropertyPageTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VykNamePool::Create();
        mInt = Keep(VykPropertyHandle::CreateRootPage("Integer", eVykInt));
        mDouble = Keep(VykPropertyHandle::CreateRootPage("Number", eVykDouble));
        mEnum = Keep(VykPropertyHandle::CreateRootPage("Enum", eVykEnum));
        mStringList = Keep(VykPropertyHandle::CreateRootPage("stringlist", eVykEnumM));
        mString = Keep(VykPropertyHandle::CreateRootPage("KString", eVykString));
        mDouble3 = Keep(VykPropertyHandle::CreateRootPage("Vector", eVykDouble3));
    }

    void TearDown() override
    {
        // Object pages first, then class pages, then the data types.
        for (auto it = mPages.rbegin(); it != mPages.rend(); ++it) {
            if (it->IsValid())
                it->Destroy();
        }
        VykNamePool::Destroy();
    }

    // Destroyed at tear-down (later pages first) unless a test destroyed it.
    VykPropertyHandle Keep(VykPropertyHandle root)
    {
        mPages.push_back(root);
        return root;
    }

    // Forget a page the test destroys itself.
    void Forget(const VykPropertyHandle& root)
    {
        for (VykPropertyHandle& page : mPages) {
            if (page == root)
                page = VykPropertyHandle();
        }
    }

    VykPropertyHandle NewObject(const VykPropertyHandle& from) { return Keep(VykPropertyHandle::CreateInstancedPage(from)); }

    static int GetInt(const VykPropertyHandle& property)
    {
        int32_t value = -12345;
        EXPECT_TRUE(property.GetValue(&value, eVykInt));
        return value;
    }

    static bool SetInt(const VykPropertyHandle& property, int32_t value, bool checkInherited = false)
    {
        return property.SetValue(&value, eVykInt, checkInherited);
    }

    VykPropertyHandle mInt, mDouble, mEnum, mStringList, mString, mDouble3;
    std::vector<VykPropertyHandle> mPages;
};
