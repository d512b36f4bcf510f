#pragma once
// A sample: one on-screen button, "Load Sprite From URL", that shows the picture at `URL` on
// this object's sprite renderer through LoadImage.

#include <string>

#include "engine/ui/immediate/ImmediatePanel.h"

class LoadImageSample : public engine::ui::ImmediatePanel {
public:
    std::string URL;

protected:
    void OnPanel() override;
};
