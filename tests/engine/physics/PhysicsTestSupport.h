/*
 * Shared fixture and helpers for the physics tests: they build named static or moving objects in
 * one call and record the events those objects hear as text. A test points a Listener at its own
 * list of strings, steps the world and compares the list, either whole or through Changes.
 */
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/physics/Body.h"
#include "engine/physics/PhysicsEvents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Shapes.h"
#include "tests/support/Harness.h"

namespace engine::physics::test {

// Writes down what its object hears, as "began:other", "ended:other", ...
class Listener : public Component, public PhysicsEvents {
public:
    // Borrowed from the test, so the list must outlive the last event; null records nothing.
    std::vector<std::string>* heard = nullptr;
    std::function<void(Hull&)> onBegan;
    // The entry is written before the handler runs, so it is there even if the handler destroys an
    // object.
    void OnOverlapBegan(Hull& other) override { Note("began", other); if (onBegan) onBegan(other); }
    void OnOverlapContinues(Hull& other) override { Note("continues", other); }
    void OnOverlapEnded(Hull& other) override { Note("ended", other); }
    void OnContactBegan(const Contact& c) override { Note("touched", *c.other); lastContact = c; }
    void OnContactEnded(const Contact& c) override { Note("parted", *c.other); }
    Contact lastContact;

private:
    void Note(const char* what, Hull& other) {
        if (heard) heard->push_back(sceneObject().name() + " " + what + ":" + other.sceneObject().name());
    }
};

class PhysicsTest : public engine::test::EngineTest {
protected:

    template <class H = BoxHull>
    H& Static(const char* name, glm::vec3 at) {
        Ref<SceneObject> o = SceneObject::Create(name);
        o->transform().SetPosition(at);
        return o->Add<H>();
    }
    BoxHull& Floor(float top = 0.0f) {
        // The box is 1 thick, so its centre lies half a unit below the top: top = -2 puts it at y
        // = -2.5.
        auto& floor = Static("floor", {0, top - 0.5f, 0});
        floor.SetSize({40, 1, 40});
        return floor;
    }
    template <class H = BoxHull>
    Body& Moving(const char* name, glm::vec3 at, H** hull = nullptr) {
        Ref<SceneObject> o = SceneObject::Create(name);
        o->transform().SetPosition(at);
        H& h = o->Add<H>();
        if (hull) *hull = &h;
        // The hull is added first, so it already exists when the body is made.
        return o->Add<Body>();
    }
public:
    // Entries that are not "continues", which come once per step.
    static std::vector<std::string> Changes(const std::vector<std::string>& heard) {
        std::vector<std::string> out;
        for (const auto& h : heard)
            if (h.find(" continues:") == std::string::npos) out.push_back(h);
        return out;
    }
};

}  // namespace engine::physics::test
