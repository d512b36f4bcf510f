#pragma once

#include "engine/core/DataObject.h"
#include "world/UserData.h"

namespace Tovak::Quadrel {

// Shared by every scene: the student about to enter the shared world. Only the avatar code
// is used; the connection manager sends it when joining.
class AvatarData : public engine::DataObject {
public:
    using engine::DataObject::DataObject;
    UserData data;
};

}  // namespace Tovak::Quadrel
