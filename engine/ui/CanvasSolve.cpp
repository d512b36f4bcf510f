// The solver: which part of the flattened tree a change can move, and working that part
// out again top-down.
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/CanvasRules.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/UiGraphic.h"

namespace engine::ui {

using namespace canvas_rules;

void Canvas::Solve(std::size_t from, std::size_t to) {
    // Sizes the content asks for, from the leaves up.
    for (std::size_t i = to; i-- > from;) {
        Node& n = nodes_[i];
        n.minSize = n.preferred = n.flexible = glm::vec2(0.0f);
        n.driven = false;
        // Only a size fitter on the element, or a layout on its parent, reads these: measuring
        // the text of every label in a long list for nobody is most of the work otherwise.
        if (!n.fitter && !(n.parent >= 0 && nodes_[static_cast<std::size_t>(n.parent)].layout)) continue;
        if (n.layout) {
            kids_.clear();
            for (std::uint32_t j = static_cast<std::uint32_t>(i) + 1; j < n.end; j = nodes_[j].end)
                if (Counts(nodes_[j])) kids_.push_back(&nodes_[j]);
            const auto& kids = kids_;
            const Padding& pad = n.layout->padding;
            const glm::vec2 padSize(pad.left + pad.right, pad.top + pad.bottom);
            if (auto* stack = dynamic_cast<StackLayout*>(n.layout)) {
                const int main = stack->vertical() ? 1 : 0, cross = 1 - main;
                for (const Node* k : kids) {
                    const glm::vec2 kp = (main == 1 ? stack->controlChildHeight : stack->controlChildWidth) ? k->preferred : OwnSize(*k);
                    const glm::vec2 km = k->minSize;
                    n.preferred[main] += kp[main];
                    n.minSize[main] += km[main];
                    n.preferred[cross] = std::max(n.preferred[cross], (cross == 0 ? stack->controlChildWidth : stack->controlChildHeight) ? k->preferred[cross] : OwnSize(*k)[cross]);
                    n.minSize[cross] = std::max(n.minSize[cross], km[cross]);
                }
                const float gaps = kids.empty() ? 0.0f : stack->spacing * static_cast<float>(kids.size() - 1);
                n.preferred[main] += gaps;
                n.minSize[main] += gaps;
            } else if (auto* grid = dynamic_cast<GridLayout*>(n.layout)) {
                const int cols = std::max(1, std::min(GridColumns(*grid, kids.size(), n.rect->size_.x - padSize.x), static_cast<int>(std::max<std::size_t>(kids.size(), 1))));
                const int rows = kids.empty() ? 0 : static_cast<int>((kids.size() + static_cast<std::size_t>(cols) - 1) / static_cast<std::size_t>(cols));
                n.preferred.x = static_cast<float>(cols) * grid->cellSize.x + static_cast<float>(cols - 1) * grid->cellSpacing.x;
                n.preferred.y = rows == 0 ? 0.0f : static_cast<float>(rows) * grid->cellSize.y + static_cast<float>(rows - 1) * grid->cellSpacing.y;
                n.minSize = n.preferred;
            }
            n.preferred += padSize;
            n.minSize += padSize;
        } else if (n.graphic) {
            n.preferred = n.graphic->IdealSize(n.rect->size_.x > 0 ? n.rect->size_.x : -1.0f);
        }
        if (const LayoutHints* h = n.hints) {
            if (h->leastWidth >= 0) n.minSize.x = h->leastWidth;
            if (h->leastHeight >= 0) n.minSize.y = h->leastHeight;
            if (h->idealWidth >= 0) n.preferred.x = h->idealWidth;
            if (h->idealHeight >= 0) n.preferred.y = h->idealHeight;
            if (h->growWidth >= 0) n.flexible.x = h->growWidth;
            if (h->growHeight >= 0) n.flexible.y = h->growHeight;
        }
        n.preferred = glm::max(n.preferred, n.minSize);
    }

    // Rectangles, from the root down; a layout group places its children as it is reached.
    for (std::size_t i = from; i < to; ++i) {
        Place(i);
        PlaceChildren(i);
    }
}

void Canvas::SolveChanged() {
    // Each changed element is worked out again with the part of the tree it can move: up
    // through every parent that lays out its children, and all below that.
    auto top = [this](std::uint32_t k) {
        while (nodes_[k].parent >= 0 && nodes_[static_cast<std::size_t>(nodes_[k].parent)].layout)
            k = static_cast<std::uint32_t>(nodes_[k].parent);
        return k;
    };
    tops_.clear();
    places_.clear();
    for (std::uint32_t k : changed_) tops_.push_back(top(k));
    // A place a parent's layout decides, or the root's, is worked out as a change.
    for (std::uint32_t k : moved_) {
        const std::int32_t parent = nodes_[k].parent;
        if (parent < 0 || nodes_[static_cast<std::size_t>(parent)].layout) tops_.push_back(top(k));
        else places_.push_back(k);
    }
    std::sort(tops_.begin(), tops_.end());
    solved_.clear();
    std::uint32_t coveredTo = 0;
    for (std::uint32_t t : tops_) {
        if (t < coveredTo) continue;  // inside a part already worked out
        Solve(t, nodes_[t].end);
        coveredTo = nodes_[t].end;
        solved_.emplace_back(t, coveredTo);
    }
    // Moves last, parents before children, so that each follows its parent's final place.
    std::sort(places_.begin(), places_.end());
    std::size_t at = 0;
    for (std::uint32_t k : places_) {
        while (at < solved_.size() && solved_[at].second <= k) ++at;
        if (at < solved_.size() && solved_[at].first <= k) continue;  // worked out with its part
        Replace(k);
    }
}

}  // namespace engine::ui
