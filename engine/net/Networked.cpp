/*
 * Answers who has this copy of a networked object and who owns it, caches its component list, and
 * has its server or client forget it on destruction.
 */
#include "engine/net/Networked.h"

#include "engine/net/Client.h"
#include "engine/net/NetComponent.h"
#include "engine/net/Server.h"

namespace engine::net {

bool Networked::IsClientCopy() const {
    if (client_) return true;
    return server_ && server_->LocalClient() != nullptr;
}

Link* Networked::Owner() const { return server_ && ownerLink_ ? server_->FindLink(ownerLink_) : nullptr; }

const std::vector<NetComponent*>& Networked::Parts() {
    // Searched once and then kept, so part indexes taken from the list stay put.
    if (!partsFound_) {
        parts_ = sceneObject().FindAll<NetComponent>();
        partsFound_ = true;
    }
    return parts_;
}

void Networked::OnDestroyed() {
    if (server_ && netId_) server_->Forget(*this);
    if (client_ && netId_) client_->Forget(*this);
    server_ = nullptr;
    client_ = nullptr;
}

}  // namespace engine::net
