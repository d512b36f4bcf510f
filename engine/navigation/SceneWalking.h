#pragma once
// The walking state of one scene, kept in its per-scene slot: the installed walk mesh and
// the Detour crowd that steers the scene's walkers on it. Walkers join when they start
// running and leave when they stop or are destroyed; the crowd is made when a mesh is
// installed and grows as walkers join.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Systems.h"
#include "engine/navigation/WalkMesh.h"

class dtCrowd;
struct dtCrowdAgentParams;

namespace engine {
class Scene;
}

namespace engine::navigation {

class Walker;

class SceneWalking {
public:
    // After the components' OnFrame (which set goals and speeds), before routines resume.
    static constexpr int kSystemOrder = SystemOrder::kComponentCallbacks + 50;
    // Precedence is told apart in this many steps, one avoidance setting each.
    static constexpr int kPrecedenceSteps = 8;

    explicit SceneWalking(Scene& scene);
    ~SceneWalking();
    SceneWalking(const SceneWalking&) = delete;
    SceneWalking& operator=(const SceneWalking&) = delete;

    WalkMesh* mesh() const { return mesh_.get(); }
    void SetMesh(std::shared_ptr<WalkMesh> mesh);
    std::size_t WalkerCount() const { return members_.size(); }
    int Capacity() const { return capacity_; }
    dtCrowd* crowd() const { return crowd_; }

    // One frame of walking: `seconds` of scaled time.
    void Update(float seconds);

    // The walker side of Walker's operations.
    void Join(Walker& walker);
    void Leave(Walker& walker);
    bool Send(Walker& walker, const glm::vec3& goal);
    void Halt(Walker& walker);
    bool Place(Walker& walker, const glm::vec3& point);
    float DistanceLeft(const Walker& walker) const;

private:
    struct Member {
        Ref<Walker> walker;
        int agent = -1;
    };

    bool MakeCrowd(int capacity);
    void FreeCrowd();
    // Puts every walker back into a new crowd of this size (a new mesh, or more walkers).
    void Rebuild(int capacity);
    bool AddAgent(Walker& walker, const glm::vec3& onMesh);
    void RemoveAgent(Walker& walker);
    void RemoveMember(int index);
    void Resume(Walker& walker);
    void Fill(const Walker& walker, dtCrowdAgentParams& params) const;
    void ReadBack(Walker& walker, float seconds);

    Scene& scene_;
    std::shared_ptr<WalkMesh> mesh_;
    dtCrowd* crowd_ = nullptr;
    int capacity_ = 0;
    uint32_t costVersion_ = 0;
    std::vector<Member> members_;
    SystemId system_ = 0;
};

}  // namespace engine::navigation
