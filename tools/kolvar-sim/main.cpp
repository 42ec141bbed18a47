#include <cstdio>

int main() {
    std::fputs("kolvar-sim: not built yet\n", stderr);
    return 1;
}
