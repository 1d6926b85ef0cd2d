#pragma once
// Suites that run each test twice over: with the vector kernels (where the
// processor has them) and with the portable loops alone.

#include "codec/kernel_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace orvelin::codec_test {

// The kernels are chosen for each test and turned back on after it.
template <class Param>
class WithKernelChoice : public ::testing::TestWithParam<Param> {
protected:
    virtual bool vectorKernels() const = 0;

    void SetUp() override {
        if (vectorKernels() && !codec::vectorKernelsSupported()) GTEST_SKIP() << "no vector kernels here";
        codec::allowVectorKernels(vectorKernels());
    }
    void TearDown() override { codec::allowVectorKernels(true); }
};

inline std::string kernelName(bool vector) { return vector ? "Vector" : "Portable"; }

// Vector kernels on or off, digest parity odd or not.
class KernelsAndParities : public WithKernelChoice<std::tuple<bool, bool>> {
public:
    static std::string name(const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
        return kernelName(std::get<0>(info.param)) + (std::get<1>(info.param) ? "OddDigest" : "EvenDigest");
    }

protected:
    bool vectorKernels() const override { return std::get<0>(GetParam()); }
    bool oddDigest() const { return std::get<1>(GetParam()); }
};

}  // namespace orvelin::codec_test
