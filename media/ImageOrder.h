#pragma once
// An ordered list of picture addresses, shared by the state machines that edit and read it.

#include <string>
#include <vector>

#include "engine/core/DataObject.h"

namespace Tovak::Quadrel {

class ImageOrder : public engine::DataObject {
public:
    std::vector<std::string> urls;
};

}  // namespace Tovak::Quadrel
