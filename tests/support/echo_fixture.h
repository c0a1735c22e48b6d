#pragma once
// A test fixture with a network namespace of its own (see EchoNamespace); skips with the reason
// when namespaces cannot be made here. Derived fixtures finish the set-up in prepare().

#include <gtest/gtest.h>

#include <memory>

#include "support/echo_namespace.h"

namespace vemo::test {

template <class Base = ::testing::Test>
class WithEchoNamespace : public Base {
  protected:
    void SetUp() override {
        const QString why = EchoNamespace::unavailableReason();
        if (!why.isEmpty()) GTEST_SKIP() << why.toStdString();
        ns_ = std::make_unique<EchoNamespace>();
        ASSERT_EQ(ns_->error().toStdString(), "");
        prepare();
    }
    virtual void prepare() {}

    void startResponder(const QStringList& rules) {
        ASSERT_TRUE(ns_->startResponder(rules)) << ns_->error().toStdString();
    }

    std::unique_ptr<EchoNamespace> ns_;
};

}  // namespace vemo::test
