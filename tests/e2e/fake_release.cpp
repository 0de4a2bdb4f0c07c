// Stands in for a newer release in the update test: started by the old
// program's restart, it notes that it ran and with which arguments.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* mark = std::getenv("WELM_RELEASE_MARK");
  if (!mark) return 1;
  std::FILE* file = std::fopen(mark, "w");
  if (!file) return 1;
  std::fputs("started", file);
  for (int i = 1; i < argc; ++i) std::fprintf(file, " %s", argv[i]);
  std::fclose(file);
  return 0;
}
