#pragma once
// A test whose real component (CUPS, PostgreSQL, ser2net, a tmpfs) could not
// be started: on a developer's machine it skips with the reason; under CI
// (CI=true) it fails with it, so a broken start never passes as a skip.
//
//   if (!server.ok())
//       KV_COMPONENT_MISSING(server.why());

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace kvtest {

inline bool underCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

} // namespace kvtest

// Returns from the calling function (SetUp or a test body), as GTEST_SKIP does.
#define KV_COMPONENT_MISSING(reason)                                                               \
    do {                                                                                           \
        if (::kvtest::underCi())                                                                   \
            GTEST_FAIL() << "cannot start under CI: " << (reason);                                 \
        GTEST_SKIP() << (reason);                                                                  \
    } while (0)
