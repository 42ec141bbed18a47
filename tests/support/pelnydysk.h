#pragma once
// A full disk for the tests: while the object lives, no file of this process
// grows past the given size; a write beyond fails with EFBIG (SIGXFSZ is
// ignored), as a write to a full disk fails.

#include <csignal>
#include <sys/resource.h>

class PelnyDysk {
public:
    explicit PelnyDysk(rlim_t bajty) {
        staryHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &przedtem);
        rlimit r = przedtem;
        r.rlim_cur = bajty;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~PelnyDysk() {
        setrlimit(RLIMIT_FSIZE, &przedtem);
        std::signal(SIGXFSZ, staryHandler);
    }
    PelnyDysk(const PelnyDysk&) = delete;
    PelnyDysk& operator=(const PelnyDysk&) = delete;

private:
    rlimit przedtem{};
    void (*staryHandler)(int) = nullptr;
};
