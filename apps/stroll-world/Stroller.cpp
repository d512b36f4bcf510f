#include "apps/stroll-world/Stroller.h"

namespace stroll {

using namespace engine;
using namespace engine::net;

Stroller::Stroller() {
    Declare("ReportPose", &Stroller::ReportPose, Delivery::Unreliable);
    Declare("Chat", &Stroller::Chat);
    DeclareCall("Heard", &Stroller::Heard);
}

void Stroller::ShareFields(SharedFields& f) {
    f.Field("userName", userName);
    f.Field("subScene", subScene);
    f.Position("position", position);
    f.Rotation("rotation", rotation);
}

void Stroller::ReportPose(glm::vec3 p, glm::quat q) {
    position = p;
    rotation = q;
    // Where the object stands is what the server's interest by distance reads.
    sceneObject().transform().SetPosition(p);
}

void Stroller::Chat(std::string text) {
    if (text.size() > 200) return;  // a phrase, not a page
    CallAll("Heard", userName + ": " + text);
}

void Stroller::Heard(std::string) { ++chatsHeard; }

}  // namespace stroll
