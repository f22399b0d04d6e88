// The least a console program does: start, write one line, end. whole_run.sh
// builds it with the same compiler as taxweight to compare start-up time and
// peak memory with a short taxweight run.
#include <cstdio>

int main() {
  std::fputs(" End of Program\r\n", stdout);
  return 0;
}
