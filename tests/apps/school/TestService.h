#pragma once
// The learning service the app's tests sign in to: in this process, on a free port, with a
// database of its own beside the test's data folder.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "service/LearningService.h"

namespace school::test {

inline std::unique_ptr<learning::LearningService> StartTestService(const std::filesystem::path& folder,
                                                                   const std::string& secret) {
    std::filesystem::create_directories(folder);
    learning::ServiceOptions options;
    options.db = (folder / "service.db").string();
    options.secret = secret;
    options.fastPasswordHashing = true;
    auto started = learning::LearningService::Start(options);
    EXPECT_TRUE(started) << started.error;
    return started ? std::move(started.service) : nullptr;
}

}  // namespace school::test
