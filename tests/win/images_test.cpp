#include "canvas_fixture.h"
