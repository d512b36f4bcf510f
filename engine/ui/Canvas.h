#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/ScreenRect.h"

namespace engine::ui {

class UiGraphic;
class ScreenScaler;

// The root of a UI tree. It covers the screen (overlay and camera canvases) or sits in
// the world, scales its local units to pixels through a ScreenScaler on the same object,
// and settles layout once per frame when something changed. Canvases with a higher
// sortOrder are drawn over, and hit before, lower ones.
class Canvas : public Component {
public:
    enum class Mode { ScreenOverlay, ScreenCamera, World };

    Mode mode = Mode::ScreenOverlay;
    int sortOrder() const { return sortOrder_; }
    void SetSortOrder(int order);

    // Settles layout now if anything changed since the last time; cheap otherwise.
    void LayoutNow();
    void MarkChanged() { dirty_ = true; }
    bool NeedsLayout() const { return dirty_; }
    float scaleFactor() const { return scaleFactor_; }
    // Graphics in drawing order (back to front), as the renderer walks them.
    std::vector<UiGraphic*> DrawList();
    std::uint64_t layoutCount() const { return layoutCount_; }  // settles done so far

    // Every enabled canvas, front-most first.
    static std::vector<Canvas*> All();
    static void LayoutAll();

    struct Node;  // settled per element, internal to layout and ray casts

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class UiEvents;
    void Settle();

    int sortOrder_ = 0;
    bool dirty_ = true;
    float scaleFactor_ = 1.0f;
    glm::ivec2 lastScreen_{0};
    std::uint64_t layoutCount_ = 0;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> graphics_;  // node indices, drawing order
public:
    Canvas();
    Canvas(const Canvas& other);
    ~Canvas() override;
    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<std::uint32_t>& graphicNodes() const { return graphics_; }
};

struct Canvas::Node {
    ScreenRect* rect = nullptr;
    class UiGraphic* graphic = nullptr;
    class ChildLayout* layout = nullptr;
    class LayoutHints* hints = nullptr;
    class SizeFitter* fitter = nullptr;
    std::int32_t parent = -1;
    std::uint32_t end = 0;  // one past the last node of its subtree
    float opacity = 1.0f;
    bool interactable = true;
    bool hitsPass = false;  // a panel group above lets hits through
    glm::vec2 minSize{0}, preferred{0}, flexible{0};
    bool driven = false;
    glm::vec2 drivenMin{0}, drivenSize{0};  // in the parent's rectangle, from its lower-left corner
};

}  // namespace engine::ui
