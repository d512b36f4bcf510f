#pragma once

#include <memory>
#include <string>
#include <utility>

namespace engine {

// Data the engine manages outside any scene, shared by reference (std::shared_ptr) between
// scenes, state machines and code; lives as long as someone holds it.
class DataObject {
public:
    explicit DataObject(std::string name = {}) : name_(std::move(name)) {}
    virtual ~DataObject() = default;
    DataObject(const DataObject&) = default;
    DataObject& operator=(const DataObject&) = default;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    template <class T, class... Args>
    static std::shared_ptr<T> Create(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

private:
    std::string name_;
};

}  // namespace engine
