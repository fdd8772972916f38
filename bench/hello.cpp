// The floor of the benchmark: the least a C++ program built and linked like the tools costs.
#include <stdio.h>

int main() {
    puts("hello, world");
    return 0;
}
