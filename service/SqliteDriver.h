#pragma once
// The store driver for SQLite files: connections opened read-write (a file that cannot be
// written is refused rather than opened read-only), foreign keys on, waits on a busy file
// bounded.

#include <string>

#include "service/StoreDriver.h"

namespace learning {

class SqliteDriver final : public StoreDriver {
public:
    explicit SqliteDriver(std::string path) : path_(std::move(path)) {}
    Dialect Speaks() const override { return Dialect::Sqlite; }
    std::unique_ptr<StoreConnection> Connect(std::string& error) const override;

private:
    std::string path_;
};

}  // namespace learning
