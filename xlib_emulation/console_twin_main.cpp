// tabrisk.com, gallery.com: the console twins of the GUI programs (see
// console_twin.h). The same source for each; the twin's own name says which
// program it runs.
#include "console_twin.h"

int main() { return x11w::run_twin(); }
