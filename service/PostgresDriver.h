#pragma once
// The store driver for a PostgreSQL server (libpq): statements prepared under names of their
// own, values sent as text (the server takes their types from the statement), connect,
// statement and lock-wait timeouts so that a server that does not answer fails a request
// within seconds instead of holding its thread.

#include <string>

#include "service/StoreDriver.h"

namespace learning {

class PostgresDriver final : public StoreDriver {
public:
    explicit PostgresDriver(std::string url) : url_(std::move(url)) {}
    Dialect Speaks() const override { return Dialect::Postgres; }
    std::unique_ptr<StoreConnection> Connect(std::string& error) const override;

    // `?` and `?N` placeholders as `$N`; quoted texts and names are left as they are.
    static std::string Numbered(const std::string& sql);

private:
    std::string url_;
};

}  // namespace learning
