#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/ScreenRect.h"

namespace engine::ui {

class UiGraphic;
class StackLayout;
class GridLayout;
class ScreenScaler;
}  // namespace engine::ui
namespace engine::camera {
class Camera;
}
namespace engine::ui {

// Where the UI's work sits in the layout phase: canvases settle, then the event system runs.
// What the events changed settles again at the end of the phase, so that a frame ends with
// current rectangles.
inline constexpr int kLayoutSettleOrder = 0;
inline constexpr int kLayoutEventsOrder = 100;
inline constexpr int kLayoutResettleOrder = 150;

// The root of a UI tree; its object's transform is a ScreenRect. It covers the screen
// (overlay), covers a camera's part of the screen on a plane in front of it (camera), or sits
// in the world where its transform puts it (world). It scales its local units to pixels
// through a ScreenScaler on the same object and settles layout once per frame, in the
// layout phase, when something changed. Camera and world canvases are hit through a camera
// ray (`camera`, or the primary camera for world canvases). Canvases with a higher sortOrder
// are drawn over, and hit before, lower ones.
class Canvas : public Component {
public:
    enum class Mode { ScreenOverlay, ScreenCamera, World };

    Mode mode = Mode::ScreenOverlay;
    Ref<camera::Camera> camera;
    float cameraDistance = 100.0f;  // camera canvases: world units in front of the camera
    int sortOrder() const { return sortOrder_; }
    void SetSortOrder(int order);

    // Settles layout now if anything changed since the last time; cheap otherwise.
    void LayoutNow();
    // Everything is worked out again at the next settle.
    void MarkChanged() { dirty_ = solveAll_ = true; }
    // A value of this element changed: the next settle works out again only what it can move.
    void MarkChanged(ScreenRect& rect);
    // Only the element's place changed: the next settle places it again and carries its
    // subtree along, whose sizes and places within it still hold.
    void MarkMoved(ScreenRect& rect);
    void MarkTreeChanged() { dirty_ = treeDirty_ = solveAll_ = true; }
    bool NeedsLayout() const { return dirty_; }
    float scaleFactor() const { return scaleFactor_; }
    // Graphics in drawing order (back to front), as the renderer walks them.
    std::vector<UiGraphic*> DrawList();
    std::uint64_t layoutCount() const { return layoutCount_; }  // settles done so far

    // Every enabled canvas, front-most first.
    static std::vector<Canvas*> All();
    static void LayoutAll();
    // The camera whose rays hit this canvas (null for overlay canvases).
    camera::Camera* RayCamera() const { return EventCamera(); }
    // Where a screen point falls in the canvas's layout space (screen pixels for overlay and
    // camera canvases, the canvas's own units for world canvases); nothing when a world
    // canvas's plane is not in front of its camera.
    std::optional<glm::vec2> LayoutPoint(glm::vec2 screenPoint) const;

    struct Node;  // settled per element, internal to layout and ray casts

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class UiEvents;
    friend class ScreenRect;
    void Settle();
    void Walk();
    void Solve(std::size_t from, std::size_t to);
    void SolveChanged();
    void Note(ScreenRect& rect, std::uint8_t what);
    void ClearNotes();
    // One element's rectangle from its parent's (settled) one, and the places of its children
    // when it lays them out.
    void Place(std::size_t i);
    void PlaceChildren(std::size_t i);
    void PlaceInStack(Node& n, const StackLayout& stack, glm::vec2 room);
    void PlaceInGrid(Node& n, const GridLayout& grid, glm::vec2 room);
    // An element moved: placed again, and everything below follows it.
    void Replace(std::uint32_t k);
    void ClipFromParent(Node& n) const;
    void WritePose(ScreenRect& rect, bool root);
    camera::Camera* EventCamera() const;
    PixelRect ScreenArea() const;
    // True while settling writes poses into transforms: those are not changes from outside.
    static inline bool settling_ = false;
    // Grows each time a canvas starts or stops running, or goes: what elements remember of
    // their canvas holds until then.
    static inline std::uint64_t changes_ = 0;

    int sortOrder_ = 0;
    bool dirty_ = true;
    bool treeDirty_ = true;
    bool solveAll_ = true;
    // Node indices noted since the last settle, unless solveAll_: changed values, and places
    // alone; marks_ (per node) keeps each from being listed twice.
    std::vector<std::uint32_t> changed_, moved_;
    std::vector<std::uint8_t> marks_;
    std::vector<std::uint32_t> tops_, places_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> solved_;
    float scaleFactor_ = 1.0f;
    PixelRect lastArea_{glm::vec2(-1.0f), glm::vec2(-1.0f)};
    std::uint64_t lastCameraPose_ = 0;
    std::uint64_t layoutCount_ = 0;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> graphics_;  // node indices, drawing order
    std::vector<Node*> kids_;              // scratch for placing children
    std::vector<float> sizes_;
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
    bool usable = true;
    bool hitsPass = false;  // a panel group above lets hits through
    bool clipsBelow = false;  // carries a clip area
    bool clipped = false;     // a clip area above: drawn and hit only inside `clip`
    PixelRect clip;
    glm::vec2 minSize{0}, preferred{0}, flexible{0};
    bool driven = false;
    glm::vec2 drivenMin{0}, drivenSize{0};  // in the parent's rectangle, from its lower-left corner
};

}  // namespace engine::ui
