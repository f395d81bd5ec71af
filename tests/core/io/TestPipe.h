#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "core/io/AnonymousPipe.h"
#include "core/io/AnonymousPipeInputStream.h"
#include "core/io/AnonymousPipeOutputStream.h"

namespace qk::test {

// A fresh anonymous pipe, both ends owned here. A failed create fails the
// test; created tells a test that must stop then.
struct TestPipe {
    TestPipe() {
        qk::core::InputStream* r = nullptr;
        qk::core::OutputStream* w = nullptr;
        created = qk::core::AnonymousPipe::create(&r, &w);
        EXPECT_TRUE(created);
        in.reset(dynamic_cast<qk::core::AnonymousPipeInputStream*>(r));
        out.reset(dynamic_cast<qk::core::AnonymousPipeOutputStream*>(w));
    }
    bool created = false;
    std::unique_ptr<qk::core::AnonymousPipeInputStream> in;
    std::unique_ptr<qk::core::AnonymousPipeOutputStream> out;
};

} // namespace qk::test
