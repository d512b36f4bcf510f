#pragma once
// The login screen: a canvas with the login, registration and recovery panels, their text
// inputs, buttons and message lines, the generated registration rows and the country
// drop-down, in the product's look.

#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

class LoginScreen {
public:
    // A new root object carrying the Kelm_CanvasUI; `hostUrl` is the learning service.
    static engine::Ref<engine::SceneObject> Build(std::optional<std::string> hostUrl = std::nullopt);

    static constexpr float kWidth = 1280, kHeight = 720;
};
