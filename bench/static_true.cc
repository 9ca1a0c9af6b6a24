// A static `true`: the start-up and exit of a static program of this build's
// C library and nothing else (the system's /bin/true is linked dynamically).
int main() {
  return 0;
}
