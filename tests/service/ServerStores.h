#pragma once
// The PostgreSQL and Redis servers that scripts/service-stores.sh runs for the tests (ctest
// starts them before the first test that needs them and stops them after the last), and a
// fresh schema and key prefix of their own for each test.

#include <libpq-fe.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace service_test {

struct ServerStores {
    std::string postgres;  // base address of the server's database
    std::string redis;
    std::string unavailable;  // why the tests cannot run; empty when they can
};

inline ServerStores FindServerStores() {
    ServerStores stores;
    const std::filesystem::path dir = SERVICE_STORES_DIR;
    if (std::ifstream missing(dir / "missing"); missing) {
        std::getline(missing, stores.unavailable);
        return stores;
    }
    std::ifstream env(dir / "env");
    for (std::string line; std::getline(env, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (line.substr(0, eq) == "SCHOOL_POSTGRES_URL") stores.postgres = line.substr(eq + 1);
        if (line.substr(0, eq) == "SCHOOL_REDIS_URL") stores.redis = line.substr(eq + 1);
    }
    if (stores.postgres.empty() || stores.redis.empty())
        stores.unavailable = "the PostgreSQL and Redis servers are not running; ctest starts them with the test "
                             "service_stores_start, or run scripts/service-stores.sh start " +
                             dir.string();
    return stores;
}

// Runs one statement on the server; false with the reason in `error`.
inline bool RunOnServer(const std::string& url, const std::string& sql, std::string& error) {
    PGconn* c = PQconnectdb(url.c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    if (!ok) error = PQerrorMessage(c);
    PQfinish(c);
    return ok;
}

// A schema of its own: the service's tables go there, found through the address.
struct TestSchema {
    std::string name;
    std::string url;  // the server's address with the schema first in the search path

    static TestSchema Make(const std::string& server) {
        std::random_device random;
        TestSchema s;
        s.name = "test_" + std::to_string(random()) + "_" + std::to_string(random());
        s.url = server + (server.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + s.name;
        return s;
    }
};

}  // namespace service_test
