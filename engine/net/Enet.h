#pragma once
// ENet is initialised once per process, on first use, and left to the process's end.
namespace engine::net::detail {
bool EnetReady();
}
