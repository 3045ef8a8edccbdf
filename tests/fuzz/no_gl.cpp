// The OpenGL functions that the draw steps' callbacks call (panel_background.cpp,
// opaque_image.cpp), for the fuzz build of the software rasteriser, which links no OpenGL. The
// rasteriser tells the steps by their callbacks and never runs one: a call stops the run.
#include <cstdio>
#include <cstdlib>

#include <GL/gl.h>

namespace {

[[noreturn]] void never_called() {
    std::fprintf(stderr, "the rasteriser ran a draw step's OpenGL callback\n");
    std::abort();
}

} // namespace

extern "C" {
void glGetFloatv(GLenum, GLfloat*) {
    never_called();
}
void glGetIntegerv(GLenum, GLint*) {
    never_called();
}
void glEnable(GLenum) {
    never_called();
}
void glDisable(GLenum) {
    never_called();
}
void glClearColor(GLclampf, GLclampf, GLclampf, GLclampf) {
    never_called();
}
void glClear(GLbitfield) {
    never_called();
}
void glScissor(GLint, GLint, GLsizei, GLsizei) {
    never_called();
}
}
