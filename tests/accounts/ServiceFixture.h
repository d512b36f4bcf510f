/*
 * Gives each test a learning service inside the test process and points the account code at its
 * base address. SetUp prepares the base fixture before StartService, and a test may call
 * StartService again to continue against a service with other options. TearDown goes the other
 * way: service, folder, then base fixture.
 */
#pragma once
// The reference learning service in-process, on a free port with a database of its own.

#include <filesystem>
#include <memory>
#include <string>

#include "AccountsFixture.h"
#include "accounts/Kelm_Credentials.h"
#include "service/LearningService.h"

namespace accounts_test {

class ServiceTest : public AccountsTest {
protected:
    void SetUp() override {
        AccountsTest::SetUp();
        StartService(false);
    }
    void TearDown() override {
        service_.reset();
        std::filesystem::remove_all(serviceDir_);
        AccountsTest::TearDown();
    }

    void StartService(bool requireActivation) {
        // The name of the folder stays the same within a test, so a second call must stop the old
        // service before its database is deleted and an empty one begun.
        service_.reset();
        serviceDir_ = std::filesystem::temp_directory_path() /
                      ("accounts-service-" + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(serviceDir_);
        std::filesystem::create_directories(serviceDir_);
        learning::ServiceOptions options;
        options.db = (serviceDir_ / "service.db").string();
        options.outbox = (serviceDir_ / "outbox.txt").string();
        options.secret = "accounts test secret";
        options.requireActivation = requireActivation;
        options.fastPasswordHashing = true;
        auto started = learning::LearningService::Start(options);
        ASSERT_TRUE(started) << started.error;
        service_ = std::move(started.service);
        Kelm_Credentials::SetPhpScriptsLocation(service_->BaseUrl());
    }

    std::unique_ptr<learning::LearningService> service_;
    std::filesystem::path serviceDir_;
};

}  // namespace accounts_test
