#pragma once
// The learning service the app's tests sign in to: in this process, on a free port, with a
// database of its own beside the test's data folder.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "service/LearningService.h"

namespace school::test {

// With `mail`, the service writes the mails it sends (reset links) to outbox.jsonl there; with
// `activation`, new accounts wait for their activation link.
inline std::unique_ptr<learning::LearningService> StartTestService(const std::filesystem::path& folder,
                                                                   const std::string& secret, bool mail = false,
                                                                   bool activation = false) {
    std::filesystem::create_directories(folder);
    learning::ServiceOptions options;
    options.db = (folder / "service.db").string();
    if (mail || activation) options.outbox = (folder / "outbox.jsonl").string();
    options.requireActivation = activation;
    options.secret = secret;
    options.fastPasswordHashing = true;
    auto started = learning::LearningService::Start(options);
    EXPECT_TRUE(started) << started.error;
    return started ? std::move(started.service) : nullptr;
}

}  // namespace school::test
