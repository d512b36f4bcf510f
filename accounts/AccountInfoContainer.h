#pragma once

#include <memory>
#include <utility>

#include "accounts/Kelm_AccountInfo.h"
#include "engine/core/DataObject.h"

namespace pellowen::Action {

// How state machines pass an account record from state to state: an object variable holding
// this container. The container shares the record; it never copies it.
class AccountInfoContainer : public engine::DataObject {
public:
    std::shared_ptr<Kelm_AccountInfo> info;

    static std::shared_ptr<AccountInfoContainer> GetInstance(std::shared_ptr<Kelm_AccountInfo> info) {
        auto container = std::make_shared<AccountInfoContainer>();
        container->info = std::move(info);
        return container;
    }
};

}  // namespace pellowen::Action
