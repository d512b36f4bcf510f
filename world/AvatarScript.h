#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "world/AvatarData.h"

namespace Tovak::Quadrel {

// Keeps the chosen student's avatar code where the connection manager reads it.
class AvatarScript : public engine::Component {
public:
    std::shared_ptr<AvatarData> avatar;

    void SaveAvatar(const std::string& avatarCode);
};

}  // namespace Tovak::Quadrel
