// Stand-ins for the Xlib screen macros, and the child-process registry.
#pragma once
#include <X11/Xlib.h>
