// The curses library keeps a few blocks until the process ends (its terminal descriptions,
// and the pre-screen of a terminal type it could not open): not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libtinfo.so\nleak:libncursesw.so\n";
}
