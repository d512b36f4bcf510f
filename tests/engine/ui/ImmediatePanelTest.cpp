/*
 * Drives an immediate-mode form with scripted pointer and keyboard input and checks what reaches
 * its fields. The fixture installs the scripted device before it creates the panel. While drawing,
 * the panel records where its controls landed, so a test first steps two frames and then aims at
 * those centres, converted to the input layer's upward y.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedDevice.h"
#include "engine/ui/immediate/ImmediatePanel.h"
#include "engine/ui/immediate/ImmediateUi.h"
#include "tests/support/Harness.h"

namespace engine::ui {
namespace {

// A small account-style panel: a label, a button, a text field and a secret field.
class FormPanel final : public ImmediatePanel {
public:
    int clicks = 0;
    std::string name;
    std::string secret;
    glm::vec2 buttonCentre{0}, nameCentre{0}, secretCentre{0};

protected:
    void OnPanel() override {
        // Dear ImGui reports the rectangle of the last submitted item, so centre() must directly
        // follow the control it measures.
        auto centre = [] {
            const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            return glm::vec2((a.x + b.x) / 2, (a.y + b.y) / 2);
        };
        if (immediate::BeginWindow("Account", {10, 10})) {
            immediate::Label("Account Id: 7");
            if (immediate::Button("Download Account Info", 200)) ++clicks;
            buttonCentre = centre();
            immediate::TextField("Name", name);
            nameCentre = centre();
            immediate::SecretField("New Password", secret);
            secretCentre = centre();
        }
        // Stands outside the if because Dear ImGui pairs End with Begin even when Begin returned
        // false.
        immediate::EndWindow();
    }
};

class ImmediatePanelTest : public test::EngineTest {
protected:
    ImmediatePanelTest() : device(std::make_shared<input::ScriptedDevice>()) {
        input::Input::UseDevice(device);
        panel = &SceneObject::Create("panel")->Add<FormPanel>();
    }
    ~ImmediatePanelTest() override { ImmediateUi::Shutdown(); }
    // The panel layer counts from the top, the input layer from the bottom.
    glm::vec2 Screen(glm::vec2 topDown) const {
        return {topDown.x, static_cast<float>(input::Input::ScreenSize().y) - topDown.y};
    }
    std::shared_ptr<input::ScriptedDevice> device;
    FormPanel* panel = nullptr;
};

TEST_F(ImmediatePanelTest, ButtonClickedThroughTheScriptedPointerCountsOnce) {
    StepFrames(2);
    ASSERT_NE(ImmediateUi::DrawData(), nullptr);
    EXPECT_GT(ImmediateUi::DrawData()->TotalVtxCount, 0);
    // The pointer arrives ahead of the press, so the button can be hovered before it is clicked.
    device->Now().MoveMouse(Screen(panel->buttonCentre)).Then().Click(Screen(panel->buttonCentre));
    StepFrames(4);
    EXPECT_EQ(panel->clicks, 1);
}

TEST_F(ImmediatePanelTest, TypedTextGoesIntoTheFocusedField) {
    StepFrames(2);
    // Each click moves the focus, and the gaps let it settle before the keys arrive. The 10 frames
    // outlast the script.
    device->Now().Click(Screen(panel->nameCentre)).Then(2).Type("Ada").Then(2).Click(Screen(panel->secretCentre)).Then(2).Type("pw1");
    StepFrames(10);
    EXPECT_EQ(panel->name, "Ada");
    EXPECT_EQ(panel->secret, "pw1");
    EXPECT_EQ(panel->clicks, 0);
}

TEST_F(ImmediatePanelTest, DisabledPanelLeavesNoDrawListsBehind) {
    StepFrames(2);
    ASSERT_NE(ImmediateUi::DrawData(), nullptr);
    panel->SetEnabled(false);
    Step();
    // Null here, rather than the last frame's lists, means nothing stale can be drawn.
    EXPECT_EQ(ImmediateUi::DrawData(), nullptr);
}

}  // namespace
}  // namespace engine::ui
