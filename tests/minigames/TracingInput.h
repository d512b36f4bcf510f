#pragma once
// A child's finger on the letter-tracing stage, for tests: the strokes of the letter on show,
// and a stroke traced along a path one small step a frame.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/Camera.h"
#include "engine/camera/LineDrawing.h"
#include "engine/core/SceneObject.h"
#include "engine/input/ScriptedDevice.h"
#include "minigames/WritingHandler.h"

namespace tracing_test {

// Where a point of the stage (world units) is on the screen.
inline glm::vec2 ScreenOf(glm::vec2 world) {
    return glm::vec2(engine::camera::Camera::Primary()->ScreenFromWorld({world, 0}));
}

// The stroke paths of the letter on show, in teaching order, in world units.
inline std::vector<std::vector<glm::vec2>> StrokesOf(const WritingHandler& h) {
    std::vector<std::vector<glm::vec2>> out;
    engine::SceneObject& letter = *h.letters[std::size_t(WritingHandler::currentLetterIndex)];
    for (std::size_t i = 0; i < letter.transform().ChildCount(); ++i) {
        engine::SceneObject& child = letter.transform().Child(i)->sceneObject();
        if (child.name().rfind("Model", 0) != 0) continue;
        std::vector<glm::vec2> path;
        for (const auto& p : child.Find<engine::camera::LineDrawing>()->Points()) path.emplace_back(p);
        out.push_back(path);
    }
    return out;
}

// Presses at the path's start, moves along it in small steps, one a frame (`frame` steps
// one), and lets go, with two frames after.
template <class Frame>
void Trace(engine::input::ScriptedDevice& device, const std::vector<glm::vec2>& path, Frame frame) {
    std::vector<glm::vec2> steps{path.front()};
    for (std::size_t i = 1; i < path.size(); ++i) {
        const glm::vec2 a = path[i - 1], b = path[i];
        const int n = std::max(1, int(std::ceil(glm::length(b - a) / 0.08f)));
        for (int k = 1; k <= n; ++k) steps.push_back(a + (b - a) * (float(k) / float(n)));
    }
    device.Now().MoveMouse(ScreenOf(steps.front())).PressMouse();
    frame();
    for (std::size_t i = 1; i < steps.size(); ++i) {
        device.Now().MoveMouse(ScreenOf(steps[i]));
        frame();
    }
    device.Now().ReleaseMouse();
    frame();
    frame();
}

}  // namespace tracing_test
