// The software rasteriser built a second time with its portable arithmetic, under the name
// talvane::gui::portable, so that a test can check it against the SSE2 build.
#define TALVANE_SOFT_PORTABLE
#include "gui/platform/soft_rasterizer.cpp"
